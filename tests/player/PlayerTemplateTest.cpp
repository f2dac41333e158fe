// The player template: what it builds from the shipped data, what the player's creation
// does with it, its registration with the mission controller, and bad data files.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "content/GunRecords.h"
#include "mission/ClassTable.h"
#include "mission/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/camshake/CameraShaker.h"
#include "platform/net/NetView.h"
#include "platform/physics/SpringJoint.h"
#include "platform/render/Camera.h"
#include "player/PlayerGFX.h"
#include "tests/player/GadgetAccess.h"
#include "tests/player/MovementFixture.h"

namespace game::test {
namespace {

using PlayerTemplate = PlayerWorld;

// Two copies are built at different moments to show both states: the first has run three frames
// and has its controller on, the second is looked at before any frame.
TEST_F(PlayerTemplate, TheShippedDataBuildsABodyWhoseControllerOnlyItsOwnerRuns) {
    sc::GameObject* copy = scene().Instantiate(content::kPlayerTemplate, {0, 1, 0});
    ASSERT_NE(copy, nullptr);
    // The controller is switched on while frames run, not by Instantiate itself, so these frames
    // must come before the checks on the first copy.
    rt.Run(3, kDt);
    // Warnings count as problems as well as errors, so a field that is merely complained about in
    // the shipped data fails here.
    EXPECT_EQ(rt.log().problems(), 0) << "the shipped player.json is complete and valid";

    EXPECT_TRUE(copy->CompareTag("Player"));
    EXPECT_EQ(copy->layer, layers::Player);
    ASSERT_NE(copy->GetComponent<sc::Rigidbody>(), nullptr);
    EXPECT_NE(copy->GetComponent<sc::CapsuleCollider>(), nullptr);
    EXPECT_NE(copy->GetComponent<sc::NetView>(), nullptr);
    EXPECT_NE(copy->GetComponent<PlayerGFX>(), nullptr);
    // Built, the controller is off; with no room service the body is the local player's,
    // so its presentation switches the controller on.
    sc::GameObject* fresh = scene().Instantiate(content::kPlayerTemplate, {5, 1, 0});
    // The lookup skips inactive objects, so null means that the controller object is still off. It
    // has to be asked before the next frame, which would switch the controller on.
    EXPECT_EQ(fresh->GetComponentInChildren<Player>(), nullptr);
    EXPECT_TRUE(fresh->GetComponent<sc::Rigidbody>()->isKinematic) << "a copy moves only where the network puts it";
    rt.Frame(kDt);
    EXPECT_NE(copy->GetComponentInChildren<Player>(), nullptr);
    EXPECT_NE(sc::Camera::main(scene()), nullptr);
}

// Checks the wiring that the movement and gadget code relies on. A sensor on another layer, or one
// that is solid instead of a trigger, would push against the world rather than report it.
TEST_F(PlayerTemplate, EverySensorIsATriggerOfTheBodyOnTheSensorLayer) {
    Spawn();
    rt.Frame(kDt);
    // `name` only labels a failure through SCOPED_TRACE. `tag` is the filter the sensor must carry
    // in ObjectTagName.
    struct Case { const char* name; DetectObstruction* sensor; const char* tag; };
    const Case cases[] = {
        {"DetectGround", fpc->DetectGround, ""},
        {"vault_obs", player->vault_obs.get(), ""},
        {"forward_obs", player->forward_obs.get(), ""},
        {"rappel_up_detect", player->rappel_up_detect.get(), ""},
        {"Wall_Above", player->Wall_Above.get(), ""},
        {"Rappel_ForwardDetect", player->Rappel_ForwardDetect.get(), ""},
        {"Rappel_ForwardDetectGFX", player->Rappel_ForwardDetectGFX.get(), ""},
        {"Rappel_GroundDetect", player->Rappel_GroundDetect.get(), ""},
        {"flash_detect", player->flash_detect.get(), "Flashbang"},
        {"flash_lamp_detect", player->flash_lamp_detect.get(), "LampTrap"},
        {"detectRevive", player->detectRevive.get(), "DownedPlayer"},
        {"KnifeDetect", player->KnifeDetect.get(), "enemy"},
        {"MinicamDetect", Gadget<DroneLaunch>(*player).pickUpReach.get(), "Minicam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fatal form stops the test at a missing sensor, because the lines below dereference
        // it.
        ASSERT_NE(c.sensor, nullptr);
        auto* box = c.sensor->GetComponent<sc::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        EXPECT_EQ(c.sensor->gameObject().layer, layers::Sensor);
        // The collider must belong to the player's own rigidbody: a sensor with a body of its own,
        // or with none, would not be part of the body that moves.
        EXPECT_EQ(box->attachedRigidbody(), &Body());
        EXPECT_EQ(c.sensor->ObjectTagName, c.tag);
    }
    EXPECT_TRUE(Gadget<DroneLaunch>(*player).pickUpReach->CheckPV);
    // Compares addresses, not settings: two equal but separate sensors would fail.
    EXPECT_EQ(Gadget<MinicamThrow>(*player).pickUpReach.get(), Gadget<DroneLaunch>(*player).pickUpReach.get())
        << "either device's key picks up both kinds";
    // The gadgets' own parts of the body: the models in the hand, hidden until a press, and
    // the points the devices leave the hand from.
    const sc::GameObject* heldModels[] = {Gadget<GrenadeThrow>(*player).heldModel.get(),
                                          Gadget<FlashbangThrow>(*player).heldModel.get(),
                                          Gadget<EMPThrow>(*player).heldModel.get()};
    // The loop reads the object's own active flag, so a model that is hidden only because a parent
    // is inactive does not pass.
    for (const sc::GameObject* held : heldModels) {
        ASSERT_NE(held, nullptr);
        EXPECT_FALSE(held->activeSelf());
    }
    ASSERT_NE(Gadget<DroneLaunch>(*player).launchPoint.get(), nullptr);
    EXPECT_EQ(Gadget<DroneLaunch>(*player).launchPoint->name, "dronelaunch");
    // The thrown camera leaves from the flashbang's launch point, while the drone has a point of
    // its own.
    EXPECT_EQ(Gadget<MinicamThrow>(*player).launchPoint.get(), player->flashbanglaunch.get());
    EXPECT_TRUE(player->KnifeDetect->DetectEnemy) << "the tag rules ran when the controller woke";
    // The ledge probe is kept out of the table above because the rows there must be attached to
    // the player's rigidbody and this one must not be.
    ASSERT_NE(player->springObjDetection, nullptr);
    EXPECT_EQ(player->springObjDetection->GetComponent<sc::BoxCollider>()->attachedRigidbody(), nullptr)
        << "the ledge probe travels with the detached rope anchor";
}

// Animator states and parameters are found by name at run time, so a renamed entry in the data
// would still compile. This test is where such a mismatch shows.
TEST_F(PlayerTemplate, TheRigsAndTheCameraAreLinkedWithTheirParametersAndStates) {
    Spawn();
    rt.Frame(kDt);
    ASSERT_NE(player->cam, nullptr);
    EXPECT_EQ(sc::Camera::main(scene()), player->cam);
    // The shaker has to sit on the camera's own object; ids are compared, so a shaker on the pivot
    // above it would fail.
    EXPECT_EQ(player->camshake->gameObject().id(), player->cam->gameObject().id());
    EXPECT_EQ(player->cc, body->GetComponent<sc::CapsuleCollider>());
    EXPECT_EQ(player->rb, &Body());
    EXPECT_EQ(player->rbfps, fpc);
    EXPECT_EQ(fpc->cam, player->CamRotation);
    EXPECT_TRUE(player->cam->transform().IsChildOf(*fpc->cam)) << "the pivot pitches the camera";
    for (sc::Animator* rig : {player->LeanCamera.get(), player->LeanWeapon.get()}) {
        ASSERT_NE(rig, nullptr);
        // FindParameter answers with an index, and 0 is a valid one, hence the comparison with 0
        // rather than a truth test.
        EXPECT_GE(rig->FindParameter("Lean"), 0);
    }
    for (const char* state : {"Lean", "Vault", "Die"}) EXPECT_TRUE(player->LeanCamera->HasState(0, state)) << state;
    for (const char* state : {"knife", "knife2"}) EXPECT_TRUE(player->KnifeAnim->HasState(0, state)) << state;
    ASSERT_NE(player->GFXAnim, nullptr);
    // Layers 0, 1 and 2 are addressed by index: in PresentationTest a vault takes layer 1 down to
    // weight 0 while layer 2 stays at 1.
    EXPECT_GE(player->GFXAnim->layerCount(), 3);
    EXPECT_EQ(rt.log().problems(), 0);
}

TEST_F(PlayerTemplate, CreationDetachesTheHookPartsSlackensTheRopeHidesTheRigsAndResetsTheClock) {
    // Leaves the clock as slow motion would: 0.3 of normal speed with the physics step scaled
    // alike, 0.02 * 0.3 = 0.006. It is set before Spawn so that the values read below can only
    // come from the player's creation.
    rt.time().timeScale = 0.3f;
    rt.time().fixedDeltaTime = 0.006f;
    Spawn();
    rt.Frame(kDt);
    EXPECT_EQ(rt.time().timeScale, 1);
    EXPECT_EQ(rt.time().fixedDeltaTime, 0.02f);
    EXPECT_EQ(rt.time().targetFrameRate, 60);
    EXPECT_EQ(player->default_speed, 300);

    ASSERT_NE(player->springObject, nullptr);
    ASSERT_NE(player->HookTemplate, nullptr);
    EXPECT_EQ(player->springObject->transform().parent(), nullptr);
    EXPECT_EQ(player->HookTemplate->transform().parent(), nullptr);
    EXPECT_FALSE(player->HookTemplate->activeSelf());
    // The rope's working strength and damping are held on the player while the joint itself reads
    // 0, so arming the hook has values to restore.
    EXPECT_EQ(player->initialspring, 60);
    EXPECT_EQ(player->initialdamp, 6);
    EXPECT_EQ(player->hookspring->spring, 0) << "slack until the hook arms it";
    EXPECT_EQ(player->hookspring->connectedObject(), player->springObject);

    EXPECT_FALSE(player->Gadgets->activeSelf());
    for (const auto& g : player->GadgetsInAnimation) EXPECT_FALSE(g->activeSelf()) << g->name;
    EXPECT_FALSE(player->thirdperson_GFX->activeSelf());

    // The detached parts go with the body.
    const sc::ObjectId anchor = player->springObject->id(), head = player->HookTemplate->id();
    // The anchor and the hook head have no parent any more, so destroying the body does not reach
    // them through the hierarchy; the player has to remove them itself. Their ids were taken
    // beforehand, since the pointers must not be used once the objects are freed, whereas looking
    // up an id of a dead object gives null.
    scene().Destroy(*body);
    rt.Frame(kDt);
    EXPECT_EQ(scene().Get(anchor), nullptr);
    EXPECT_EQ(scene().Get(head), nullptr);
}

// The controller is complete before the player spawns: its classes, its wall mask and the stored
// class choice are what the player picks up when it starts.
TEST_F(PlayerTemplate, ThePlayerRegistersWithTheMissionControllerTakesItsLoadoutAndMaskAndLeavesIt) {
    sc::GameObject& o = scene().CreateObject("Manager");
    Manager& manager = o.AddComponent<Manager>();
    manager.Menu = true;  // no map to show in this scene
    manager.classes = content::LoadClasses(rt);
    // Fatal because classes[1] is read below, which needs at least two entries.
    ASSERT_GE(manager.classes.size(), 2u);
    manager.WallFloorSpawnableLayer = sc::LayerMask::Layer(layers::Ground);
    // Picks the second class rather than the first, so a player that ignored the stored choice
    // would most likely show another health.
    Set(rt.prefs(), keys::CurrentClass, 1);

    Spawn();
    rt.Frame(kDt);
    EXPECT_EQ(manager.player, player);
    EXPECT_EQ(player->health, manager.classes[1].Health);
    EXPECT_EQ(player->WallsFloors, sc::LayerMask::Layer(layers::Ground));

    // Destruction takes effect during the following frame, so the registration is read only after
    // one has run.
    scene().Destroy(*body);
    rt.Frame(kDt);
    EXPECT_EQ(manager.player, nullptr) << "a removed player is not left behind in the controller";
}

TEST_F(PlayerTemplate, PlaceBodyTurnsTheBodyForGoodAndTheLookContinuesFromThere) {
    // Stored before Spawn so that the player starts with it. At 30, one unit of mouse movement
    // turns the look by 3 degrees.
    Set(rt.prefs(), keys::SensX, 30.0f);
    // Placed high up with gravity off, so neither a floor nor a fall disturbs the turn being
    // measured.
    Spawn({0, 500, 0});
    Body().useGravity = false;
    rt.Frame(kDt);
    player->PlaceBody({5, 500, 5}, sc::Quat::Euler(0, 90, 0));
    script.SetAxis("Mouse X", 1);
    rt.Frame(kDt);
    // 90 degrees from PlaceBody plus 3 from one unit of mouse gives 93. A look that kept its own
    // old yaw would overwrite the 90 on this frame.
    EXPECT_NEAR(body->transform().eulerAngles().y, 93, 1e-3f);
}

TEST_F(PlayerTemplate, APlacedBodyStartsAtRestWhereItWasPut) {
    Spawn({0, 500, 0});
    Body().useGravity = false;
    script.SetAxis("Vertical", 1);  // walking when the seat takes it
    Run(0.5f);
    // Makes sure that there is speed to lose; with a body already at rest the zero check below
    // would prove nothing.
    ASSERT_GT(Body().velocity().magnitude(), 0.5f);
    script.SetAxis("Vertical", 0);
    player->PlaceBody({20, 500, 20}, sc::Quat::identity());
    // Read before any frame runs: PlaceBody must clear the velocity itself, not leave it to drag
    // or to the next movement step.
    EXPECT_EQ(Body().velocity(), sc::Vec3::zero());
    rt.Frame(kDt);
    EXPECT_LT(sc::Vec3::Distance(body->transform().position(), {20, 500, 20}), 0.01f) << "no slide in the seat";

    // Seated in the middle of a vault: the vault ends there.
    player->Vaulting = true;
    // Puts the vault halfway between (0, 500, 0) and (0, 500, 2). If it carried on after
    // PlaceBody, the body would be pulled back there, some 55 units from its seat at (40, 500,
    // 40).
    player->t_vault = 0.5f;
    player->playerpos = {0, 500, 0};
    player->currentposref = {0, 500, 2};
    player->PlaceBody({40, 500, 40}, sc::Quat::identity());
    // Half a second is longer than the vault_time of 0.4, so a vault left running would have had
    // time to drag the body away.
    Run(0.5f);
    EXPECT_FALSE(player->Vaulting);
    const sc::Vec3 at = body->transform().position();
    // Height is zeroed on both sides, so only a horizontal pull can fail this check.
    EXPECT_LT(sc::Vec3::Distance({at.x, 0, at.z}, {40, 0, 40}), 0.01f) << "the vault does not carry on";
}

// ---- bad data ----

class BadPlayerData : public ::testing::Test {
protected:
    // The process id keeps concurrent runs of this suite (other build trees) apart.
    std::string dir_ = ::testing::TempDir() + "player-data-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                       std::to_string(::getpid());

    /// Registers and builds the template from the shipped player.json with `patch` merged
    /// into it (a patch that is not JSON replaces the whole file).
    void Build(sc::Runtime& rt, const std::string& patch) {
        std::stringstream shipped;
        shipped << std::ifstream(std::string(SC_DATA_DIR) + "/player.json").rdbuf();
        nlohmann::json doc = nlohmann::json::parse(shipped.str());
        // With exceptions turned off, text that is not JSON comes back as a discarded value
        // instead of throwing, which lets one argument serve both as a patch and as a broken file.
        const nlohmann::json change = nlohmann::json::parse(patch, nullptr, false);
        // Build runs once per table row in the same directory: an existing directory is accepted
        // here, and the copy below overwrites the file of the previous row.
        std::filesystem::create_directories(dir_);
        // The shipped gadgets, whose actions read their numbers from the player data too.
        std::filesystem::copy_file(std::string(SC_DATA_DIR) + "/gadgets.json", dir_ + "/gadgets.json",
                                   std::filesystem::copy_options::overwrite_existing);
        if (change.is_discarded()) {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the template reads it.
            std::ofstream(dir_ + "/player.json") << patch;
        } else {
            // Objects merge key by key, but an array is replaced as a whole, so a patch for a size
            // or a point has to give its complete list.
            doc.merge_patch(change);
            std::ofstream(dir_ + "/player.json") << doc.dump();
        }
        // Has to precede RegisterPlayerTemplate, which would otherwise read the shipped directory.
        rt.config().Set("paths.data", dir_);
        rt.RegisterScene(0, "Test", [](sc::Scene& s) { layers::Setup(s); });
        rt.LoadScene(0);
        // Capture begins before registration, so complaints made while the data is read are in the
        // log that the tests search.
        rt.log().StartCapture();
        content::RegisterPlayerTemplate(rt);
        body_ = rt.scene().Instantiate(content::kPlayerTemplate, {0, 500, 0});
        ASSERT_NE(body_, nullptr);
        // The controller object is built inactive. It is switched on here so that the tests can
        // find the Player with a lookup that skips inactive objects.
        body_->transform().Find("Controller")->gameObject().SetActive(true);
        rt.Run(3, kDt);
    }
    sc::GameObject* body_ = nullptr;
};

// Runs the same value checks after each row, whichever entry was bad. They therefore show two
// things: the refused entry fell back to its default, and it did not disturb its neighbours.
TEST_F(BadPlayerData, EachBadEntryIsLoggedWithItsPlaceAndTheDefaultIsKept) {
    // `logged` is a fragment to search for, often cut before the limits: "must be in (0" pins an
    // excluded lower bound of 0 and leaves the upper one open.
    struct Case { const char* file; const char* logged; };
    const Case cases[] = {
        {"not json at all", "player.json: not a JSON object"},
        {R"({"fields": {"Player": {"vault_time": -1}}})", "fields.Player.vault_time: must be above"},
        {R"({"fields": {"Player": {"dragGround": -3}}})", "fields.Player.dragGround: must be at least"},
        {R"({"fields": {"Player": {"AimingSpeedDivisor": 0}}})", "fields.Player.AimingSpeedDivisor: must be in (0"},
        {R"({"fields": {"Player": {"warp": 3}}})", "fields.Player.warp: is not a field of Player"},
        {R"({"fields": {"GrenadeThrow": {"fuse": 90}}})", "fields.GrenadeThrow.fuse: must be"},
        {R"({"fields": {"CapsuleCollider": {"height": "tall"}}})", "fields.CapsuleCollider.height: is not a valid float"},
        {R"({"fields": {"AdrenalineShot": {"slowmoKey": "Banana"}}})", "is not a valid KeyCode"},
        {R"({"fields": {"Ghost": {"speed": 1}}})", "fields.Ghost: is not a configurable part"},
        {R"({"sensors": {"vault_obs": {"size": [0, 1, 1]}}})", "sensors.vault_obs.size: must be [x, y, z], each in (0"},
        {R"({"points": {"vaultposref": [0, 1]}})", "points.vaultposref: must be [x, y, z]"},
        {R"({"animators": {"LeanCamera": {"layers": 5}}})", "LeanCamera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new runtime per row keeps the log, the paths and the registered template of one row
        // from satisfying the next.
        sc::Runtime rt;
        Build(rt, c.file);
        EXPECT_TRUE(rt.log().Contains(c.logged, sc::LogLevel::Error));
        Player* player = body_->GetComponentInChildren<Player>();
        ASSERT_NE(player, nullptr);
        // These numbers hold for the row that replaces the whole file as well as for the patched
        // ones, so the built-in defaults and the shipped data must agree on them.
        EXPECT_EQ(player->vault_time, 0.4f);
        EXPECT_EQ(player->dragGround, 5);
        EXPECT_EQ(player->AimingSpeedDivisor, 3);
        EXPECT_EQ(Gadget<GrenadeThrow>(*player).fuse, 3.0f);
        EXPECT_EQ(Gadget<AdrenalineShot>(*player).slowmoKey, sc::KeyCode::None);
        EXPECT_EQ(player->cc->height, 2);
        // Only the sign is checked: the refused patch asked for a width of 0, which would leave a
        // sensor without volume.
        EXPECT_GT(player->vault_obs->GetComponent<sc::BoxCollider>()->size.x, 0);
    }
    std::filesystem::remove_all(dir_);
}

// A gadget's numbers sit under its action's type name: the built player's action reads them,
// and the slow-motion key, a key code, takes its text form.
TEST_F(BadPlayerData, AGadgetsNumbersUnderItsTypeNameReachItsAction) {
    sc::Runtime rt;
    // Changes a few entries of two actions and leaves the others out, so the merge is tested along
    // with the lookup by type name.
    Build(rt, R"({"fields": {"GrenadeThrow": {"fuse": 4}, "AdrenalineShot": {"slowmoKey": "3", "healLow": 55}}})");
    EXPECT_FALSE(rt.log().Contains("player.json", sc::LogLevel::Error));
    Player* player = body_->GetComponentInChildren<Player>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Gadget<GrenadeThrow>(*player).fuse, 4.0f);
    EXPECT_EQ(Gadget<GrenadeThrow>(*player).cook, 0.5f) << "the entries not given keep the shipped value";
    EXPECT_EQ(Gadget<AdrenalineShot>(*player).slowmoKey, sc::KeyCode::Alpha3);
    EXPECT_EQ(Gadget<AdrenalineShot>(*player).healLow, 55);
    std::filesystem::remove_all(dir_);
}

// The one text form of a layer mask, as the player's wall mask (and a map's placement mask)
// read it from data and scripts.
TEST(LayerMaskField, ReadsTheBitsAsAWholeNumberAndRefusesAnythingElse) {
    // `bits` matters only in rows with `ok`. The accepted range ends at 4294967295, all 32 bits
    // set; 4294967296 is one past it and is refused, while -1 is taken as another way to write all
    // bits.
    struct Case { const char* text; bool ok; uint32_t bits; };
    const Case cases[] = {
        {"256", true, 256u},          {"0", true, 0u},       {"4294967295", true, 0xFFFFFFFFu},
        {"-1", true, 0xFFFFFFFFu},    {"4294967296", false, 0}, {"12abc", false, 0},
        {"", false, 0},               {" 256", false, 0},    {"1.5", false, 0},
    };
    sc::Runtime rt;
    Player& p = rt.scene().CreateObject("P").AddComponent<Player>();
    const sc::FieldInfo* f = Player::StaticType().FindField("WallsFloors");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->NeedsRange());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 7 differs from the accepted values in the table, so a refused text that wrote something,
        // or an accepted one that wrote nothing, shows up.
        p.WallsFloors = sc::LayerMask(7);
        EXPECT_EQ(f->set(p, c.text), c.ok);
        EXPECT_EQ(p.WallsFloors.value, c.ok ? c.bits : 7u) << "a refused text changes nothing";
        if (c.ok) {
            // The text read back is the unsigned number, not the input: "-1" returns as
            // "4294967295".
            EXPECT_EQ(f->get(p), std::to_string(c.bits));
        }
    }
}

}  // namespace
}  // namespace game::test
