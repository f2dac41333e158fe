/*
 * Runs the mission controller of one or several simulated devices frame by frame and checks what
 * it decides: the map a room plays, when the mission starts, how it ends, what it pays, and which
 * loadout and screens a player gets. A typical case adds a device, joins a room or goes offline,
 * picks a map through SetMap or ChangeMap, steps some frames and reads the controller's fields,
 * board texts and stored preferences. Peers in a room agree through the "roomIndex" property and
 * through messages, so frames must pass between an act of the host and a check on a client.
 * Preferences have to be stored before the call that reads them.
 */
#include "MissionFixture.h"

#include <set>

#include "frontend/StoredKeys.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/RenderSettings.h"
#include "tests/player/GadgetAccess.h"

namespace game::test {
namespace {

using sc::KeyCode;

// ---- map choice and hand-over ----

TEST_F(Peers, TheHostsMapReachesAClientThatJoinsLater) {
    // The host publishes and two frames pass before the second device exists. The late joiner
    // therefore has to take 3 from the room's kept state, not from a message sent while it was
    // present.
    Device& host = AddDevice(1);
    Set(host.prefs(), keys::CurrentLevelIndex, 3);
    Join(host);
    host.manager->SetMap();
    Step(2);

    Device& late = AddDevice(2);
    Set(late.prefs(), keys::CurrentLevelIndex, 5);  // a client's own choice is never read
    Join(late);
    ASSERT_FALSE(late.net->IsHost());
    late.manager->SetMap();
    // No frame runs between the client's SetMap and these checks: a room index that is already
    // known must be applied within the call, without waiting.
    EXPECT_EQ(late.manager->levelindex, 3);
    EXPECT_EQ(late.manager->levelholder, late.manager->levels[3]);
    EXPECT_TRUE(late.manager->levels[3]->gameObject().activeSelf());
    EXPECT_FALSE(late.manager->levels[5]->gameObject().activeSelf());
    EXPECT_EQ(late.manager->mapText->text, "Map: Map3");
}

// Here the client asks first, so there is no index to follow. It has to remember that it waits,
// leave levelholder null, and apply the index by itself once it arrives, as SetMap is not called
// on it again. The 25 kills belong to map 6 and show that the map's objective came along with its
// index.
TEST_F(Peers, AClientWaitsForTheRoomIndexInsteadOfReadingADefault) {
    Device& host = AddDevice(1);
    Device& client = AddDevice(2);
    Set(host.prefs(), keys::CurrentLevelIndex, 6);
    Join(host);
    Join(client);
    client.manager->SetMap();  // the host has not published yet
    EXPECT_TRUE(client.manager->waitingForRoomIndex);
    EXPECT_EQ(client.manager->levelholder, nullptr);
    host.manager->SetMap();
    Step(3);
    EXPECT_FALSE(client.manager->waitingForRoomIndex);
    EXPECT_EQ(client.manager->levelindex, 6);
    EXPECT_EQ(client.manager->EnemiesKilledNeeded, 25);
}

TEST_F(Peers, QuickPlayIgnoresTheStoredMapAndClientsFollowTheDraw) {
    // Gathers the different maps drawn over twelve seeds. If quick play read the stored index,
    // each host would add the same 3 and the set would end with one entry.
    std::set<int> drawn;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        Device& host = AddDevice(seed);
        Set(host.prefs(), keys::CurrentLevelIndex, 3);
        Set(host.prefs(), keys::QuickPlay, 1);
        // Each round has its own version string, so the client meets this round's host and not a
        // room still open from an earlier seed.
        Join(host, "1.1quick" + std::to_string(seed));
        host.manager->SetMap();
        Step(2);
        Device& client = AddDevice(seed + 100);
        Set(client.prefs(), keys::QuickPlay, 1);
        Join(client, "1.1quick" + std::to_string(seed));
        client.manager->SetMap();
        EXPECT_EQ(client.manager->levelindex, host.manager->levelindex);
        ASSERT_TRUE(host.net->GetRoomProperty("roomIndex"));
        EXPECT_EQ(std::get<int>(*host.net->GetRoomProperty("roomIndex")), host.manager->levelindex);
        drawn.insert(host.manager->levelindex);
    }
    EXPECT_GT(drawn.size(), 3u);  // not the stored 3, and not one fixed value
}

// 42 is outside the nine maps, 0 to 8. The client must neither load something for it nor give up:
// it goes on waiting until a usable index comes.
TEST_F(Peers, AnInvalidRoomIndexIsRefusedAndTheClientKeepsWaiting) {
    Device& host = AddDevice(1);
    Device& client = AddDevice(2);
    Join(host);
    Join(client);
    host.net->SetRoomProperty("roomIndex", sc::Value(42));
    Step(3);
    client.rt->log().StartCapture();
    client.manager->SetMap();
    EXPECT_TRUE(client.manager->waitingForRoomIndex);
    Step(10);
    // Counts the captured log lines that name the property. The bad value stays in the room for
    // ten more frames, so a refusal logged on each look would push the count well above 1.
    int refusals = 0;
    for (const auto& e : client.rt->log().captured()) refusals += e.text.find("roomIndex") != std::string::npos;
    EXPECT_EQ(refusals, 1) << "refused once, not once a frame";
    // A refused value must not end the waiting, so the later, valid 2 still has to get through.
    host.net->SetRoomProperty("roomIndex", sc::Value(2));
    Step(3);
    EXPECT_EQ(client.manager->levelindex, 2);
}

// A host has nobody to wait for, so an index out of range falls back to map 0. What it publishes
// must be that 0 and not the stored 12, or the clients would be told of a map that the host does
// not play.
TEST_F(Peers, AHostWithAStoredMapThatDoesNotExistPlaysAndPublishesMapZero) {
    Device& host = AddDevice(1);
    Set(host.prefs(), keys::CurrentLevelIndex, 12);
    Join(host);
    host.rt->log().StartCapture();
    host.manager->SetMap();
    EXPECT_TRUE(host.rt->log().Contains("CurrentLevelIndex", sc::LogLevel::Error));
    EXPECT_EQ(host.manager->levelholder, host.manager->levels[0]);
    Step(2);
    EXPECT_EQ(std::get<int>(*host.net->GetRoomProperty("roomIndex")), 0);
}

// ---- the map table and the boards ----

TEST_F(Peers, ChangeMapSetsObjectiveVehicleAndSkyForEveryIndex) {
    // The expected outcome of one map. Either bags or kills is zero in each row, because a map is
    // won by intel or by elimination; an empty sky means that no skybox is set.
    struct Row { const char* mode; int bags; int kills; bool heli; const char* sky; };
    const Row rows[9] = {
        {"Collect Intel", 5, 0, false, ""},     {"Eliminate hostiles", 0, 20, false, "Sunset"},
        {"Collect Intel", 5, 0, false, ""},     {"Eliminate hostiles", 0, 20, false, ""},
        {"Eliminate hostiles", 0, 20, false, ""}, {"Collect Intel", 5, 0, false, ""},
        {"Eliminate hostiles", 0, 25, false, "Night"}, {"Eliminate hostiles", 0, 30, true, ""},
        {"Collect Intel", 5, 0, false, ""},
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE("map " + std::to_string(i));
        // A new device for each index, so that a sky or vehicle left by the previous map cannot
        // make a row pass.
        Device& d = AddDevice();
        GoOffline(d);
        d.manager->ChangeMap(i);
        Manager& m = *d.manager;
        EXPECT_EQ(m.modeText->text, rows[i].mode);
        // One of the two numbers is zero, so their sum is the target of whichever mode is on: map
        // 6 compares 0 + 25 with EnemiesKilledNeeded, map 0 compares 5 + 0 with BagsNeeded.
        EXPECT_EQ(m.IntelMode ? m.BagsNeeded : m.EnemiesKilledNeeded, rows[i].bags + rows[i].kills);
        // A map has one vehicle or the other, never both; index 7 alone has the helicopter.
        EXPECT_EQ(m.HelicopterGO->activeSelf(), rows[i].heli);
        EXPECT_EQ(m.TruckGO->activeSelf(), !rows[i].heli);
        auto& sky = d.scene().system<sc::RenderSettings>().skybox;
        EXPECT_EQ(sky ? sky->name : std::string(), rows[i].sky);
    }
}

// The connection decides before the preferences do: the first device has a server stored, yet its
// room board must still read Offline.
TEST_F(Peers, BoardsReadOfflineOrTheCodeAndTheRegion) {
    Device& off = AddDevice();
    Set(off.prefs(), keys::Server, 1);
    GoOffline(off);
    off.manager->ChangeMap(0);
    Step();
    EXPECT_EQ(off.manager->playersReadytext->text, "Step here to start");
    EXPECT_EQ(off.manager->roomcodeText->text, "Offline");

    struct Case { int server; const char* board; };
    // 7 matches no region, and the board must then show a question mark.
    const Case cases[] = {{0, "Server: Asia"}, {1, "Server: US"}, {2, "Server: EU"}, {7, "Server: ?"}};
    for (const auto& c : cases) {
        Device& d = AddDevice();
        Set(d.prefs(), keys::Server, c.server);
        Set(d.prefs(), keys::Code, "12345");
        Join(d, "1.1board" + std::to_string(c.server));
        d.manager->ChangeMap(0);
        EXPECT_EQ(d.manager->serverText->text, c.board);
        EXPECT_EQ(d.manager->roomcodeText->text, "Code: 12345");
    }

    Device& never = AddDevice();  // not connected at all
    never.manager->ChangeMap(0);
    EXPECT_EQ(never.manager->roomcodeText->text, "Offline");
    EXPECT_EQ(never.manager->serverText->text, "Offline");
}

// ---- lobby and start ----

TEST_F(Peers, ABodyInTheHostsStartZoneStartsTheMissionOnEveryPeerHostFirst) {
    auto [host, client] = HostAndClient();
    Step(5);
    EXPECT_EQ(host.manager->playersReadytext->text, "2/4 players");
    hub.SetLatency(0.05);  // so that the order of arrival shows
    Body(host.scene(), {0, 1, -4});  // as the host sees a body: one of two peers, no gate
    bool sawHostAhead = false;
    // Gives the start up to 60 frames to reach the client. The flag latches if the host was ahead
    // in at least one frame; a latency of 0.05 s is about three frames at 60 a second, enough to
    // show the gap.
    for (int i = 0; i < 60 && !client.manager->gameStart; ++i) {
        Step();
        sawHostAhead |= host.manager->gameStart && !client.manager->gameStart;
        if (host.manager->starting) {
            EXPECT_EQ(host.manager->playersReadytext->text, "Starting...");
        }
    }
    EXPECT_TRUE(sawHostAhead);
    EXPECT_TRUE(client.manager->starting);
    EXPECT_TRUE(client.manager->gameStart);
    // The start also closes the room, so nobody can join a mission that is already running.
    EXPECT_FALSE(host.net->IsRoomOpen());
    // Each local player was moved to a seat, facing yaw 90.
    for (Device* d : {&host, &client}) {
        sc::Vec3 p = d->player->transform().position();
        // Which peer gets which seat is left open, so either x is accepted for both.
        EXPECT_TRUE(p.x == 100.0f || p.x == 103.0f) << p.x;
        EXPECT_NEAR(d->player->transform().eulerAngles().y, 90.0f, 1e-3f);
    }
}

TEST_F(Peers, ASingleOnlinePlayerStartsTheMissionAndClientsCannotStartIt) {
    Device& host = AddDevice(1);
    Join(host);
    host.manager->SetMap();
    Step(2);
    EXPECT_EQ(host.manager->playersReadytext->text, "1/4 players");
    Body(host.scene(), {0, 1, -4});
    Step(6);
    EXPECT_TRUE(host.manager->gameStart);

    // Another version string keeps this pair out of the first host's room. "other" joins first and
    // becomes the host; the body then stands in the client's scene alone, and neither side may
    // start.
    Device& other = AddDevice(3);
    Join(other, "1.1other");
    Device& client = AddDevice(4);
    Join(client, "1.1other");
    Body(client.scene(), {0, 1, -4});  // a body in a client's copy of the zone starts nothing
    Step(10);
    EXPECT_FALSE(client.manager->starting);
    EXPECT_FALSE(other.manager->starting);
}

// ---- outcome and reward ----

struct RewardCase { bool success; int kills; int bags; int earned; const char* finishText; };

// A kill pays 10 and a bag 20 whatever the outcome, and success adds 200: 7 × 10 + 1 × 20 = 90 on
// failure and 290 on success. The store must grow from 1000 to 1090 or 1290.
TEST_F(Peers, TheRewardPaysKillsAndBagsAlwaysAndTheBonusOnSuccess) {
    const RewardCase cases[] = {
        {false, 7, 1, 90, "Mission Fail"},
        {true, 7, 1, 290, "Mission Complete"},
    };
    for (const auto& c : cases) {
        Device& d = AddDevice();
        GoOffline(d);
        Set(d.prefs(), keys::Money, 1000);
        Manager& m = *d.manager;
        m.ChangeMap(1);  // elimination: 20 kills
        m.EnemiesKilled = c.kills;
        m.BagsCollected = c.bags;
        // Seven kills are short of the 20 needed, so success is set by hand and MissionFinish
        // called directly, which shows the screen at once. Failure takes the real path, where the
        // outcome is decided first and the screen follows later.
        if (c.success) {
            m.GameEnd = true;
            m.LevelComplete = true;
            m.MissionFinish();
        } else {
            m.MissionFailedRPC();
            Step(2);
            EXPECT_TRUE(m.GameEnd);
            EXPECT_FALSE(m.LevelFinishScreen->activeSelf());  // shown 2 s later
            // 120 frames are 2 s at 60 a second and come on top of the two already stepped, so the
            // delay has run out.
            Step(120);
        }
        EXPECT_TRUE(m.LevelFinishScreen->activeSelf());
        EXPECT_EQ(m.moneyEarned, c.earned);
        EXPECT_EQ(m.MoneyEarned->text, std::to_string(c.earned) + " M earned");
        EXPECT_EQ(m.LevelFinishText->text, c.finishText);
        EXPECT_EQ(m.Kills->text, "7 Enemies Killed : 70 M");
        EXPECT_EQ(m.Intel_Collected->text, "1 Bags Collected : 20 M");
        EXPECT_EQ(Get(d.prefs(), keys::Money), 1000 + c.earned);
        EXPECT_EQ(Get(d.prefs(), keys::PlayedGame), 1);
    }
}

// The screen shows 2 × 290 = 580, but just another 290 may go into the store, as the first 290 is
// already there. Adding the doubled sum would leave 870.
TEST_F(Peers, DoubleMoneyShowsTwiceAndStoresTheEarningsOnceMore) {
    Device& d = AddDevice();
    GoOffline(d);
    Manager& m = *d.manager;
    m.moneyEarned = 290;
    Set(d.prefs(), keys::Money, 290);  // MissionFinish already paid
    m.DoubleMoney();
    EXPECT_EQ(m.MoneyEarned->text, "580 M earned");
    EXPECT_EQ(Get(d.prefs(), keys::Money), 580);
    EXPECT_FALSE(m.AdMoney->activeSelf());
}

TEST_F(Peers, EachPeerPaysOnlyIntoItsOwnStore) {
    auto [host, client] = HostAndClient();
    Step(3);
    for (Device* d : {&host, &client}) d->manager->BagsCollected = 5;
    // A little over 2.3 s, enough for the outcome to be decided and the finish to pay. Each store
    // then holds 5 × 20 + 200 = 300; 600 would mean that a peer was also paid for the other one.
    Step(140);
    EXPECT_EQ(Get(host.prefs(), keys::Money), 5 * 20 + 200);
    EXPECT_EQ(Get(client.prefs(), keys::Money), 5 * 20 + 200);
}

// Whichever outcome is decided first is final. The first half downs the only body after the
// objective is met; the second meets the objective after the only body went down.
TEST_F(Peers, SuccessStaysSuccessAndAnEarlyFailureStaysFailure) {
    Device& host = AddDevice(1);
    Join(host);
    host.manager->SetMap();  // map 0: intel
    Step(2);
    Manager& m = *host.manager;
    sc::GameObject& body = Body(host.scene(), {50, 1, 50});
    m.BagsCollected = 5;
    Step();
    ASSERT_TRUE(m.LevelComplete);
    body.GetComponent<PlayerGFX>()->Downed = true;
    m.GotDowned();  // every body down after the objective: still a success
    Step(3);
    EXPECT_TRUE(m.LevelComplete);

    Device& other = AddDevice(2);
    // Its own version string makes this device the host of a new room instead of a client in the
    // first one.
    Join(other, "1.1fail");
    other.manager->SetMap();
    Step(2);
    Manager& f = *other.manager;
    Body(other.scene(), {50, 1, 50}).GetComponent<PlayerGFX>()->Downed = true;
    f.GotDowned();
    Step(3);
    EXPECT_TRUE(f.GameEnd);
    EXPECT_FALSE(f.LevelComplete);
    // The objective is reached too late here: the failure already stands and must not turn into a
    // success.
    f.BagsCollected = 5;
    Step(3);
    EXPECT_FALSE(f.LevelComplete);
}

// Each report makes the host look at the bodies again instead of adding to a counter. With a
// counter, the doubled report for one body would reach 2 of 2 and fail the mission while the other
// still stands.
TEST_F(Peers, EveryGotDownedRecountsTheBodiesOnTheHost) {
    Device& host = AddDevice(1);
    Join(host);
    host.manager->SetMap();
    Step(2);
    Manager& m = *host.manager;
    auto* a = Body(host.scene(), {50, 1, 50}).GetComponent<PlayerGFX>();
    auto* b = Body(host.scene(), {60, 1, 60}).GetComponent<PlayerGFX>();
    a->Downed = true;
    m.GotDownedRPC();
    m.GotDownedRPC();  // the same downed body reported twice
    Step(2);
    EXPECT_FALSE(m.GameEnd);
    b->Downed = true;
    m.GotDownedRPC();
    Step(2);
    EXPECT_TRUE(m.GameEnd);
    EXPECT_FALSE(m.LevelComplete);
}

// ---- class loadout ----

struct LoadoutCase {
    int cls;
    const char* name;
    // Pairs a function that finds a gadget's action from the player with the key it must answer
    // to. Gadgets may share a key: class 3 expects both the flashbang and the breach charge on
    // Alpha2.
    std::vector<std::pair<GadgetAction& (*)(const sc::Component&), KeyCode>> keys;
    const char* icon1;
    const char* icon2;
    // Expected button texts: pieces left for a thrown or placed gadget, hit points for the shield,
    // and nothing for an empty slot.
    const char* stock1;
    const char* stock2;
};

TEST_F(Peers, TheLoadoutFillsThePlayerAndAssignsTheTwoAbilityKeys) {
    const LoadoutCase cases[] = {
        {1, "EMP alone", {{&ActionOf<EMPThrow>, KeyCode::Alpha1}}, "EMP", "ability_empty", "3", ""},
        {2, "drone and shield",
         {{&ActionOf<DroneLaunch>, KeyCode::Alpha1}, {&ActionOf<RiotShieldCarry>, KeyCode::Alpha2}},
         "Drone", "RiotShield", "1", "100"},
        {3, "three gadgets",
         {{&ActionOf<GrenadeThrow>, KeyCode::Alpha1}, {&ActionOf<FlashbangThrow>, KeyCode::Alpha2},
          {&ActionOf<BreachPlacing>, KeyCode::Alpha2}},
         "Grenade", "BreachCharge", "1", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device& d = AddDevice();
        GoOffline(d);
        Set(d.prefs(), keys::CurrentClass, c.cls);
        d.manager->UpdateAbilities();
        for (auto [gadget, key] : c.keys) EXPECT_EQ(gadget(*d.player).Key(), key);
        EXPECT_EQ(d.manager->Ability1->sprite, c.icon1);
        EXPECT_EQ(d.manager->Ability2->sprite, c.icon2);
        // The icons are right straight after UpdateAbilities, but the stock texts are read after a
        // frame, since they are refreshed from what the gadgets have left.
        d.rt->Frame(1.0f / 60);
        EXPECT_EQ(d.manager->Ability1Stock->text, c.stock1);
        EXPECT_EQ(d.manager->Ability2Stock->text, c.stock2);
        EXPECT_EQ(Get(d.prefs(), keys::CurrentGun), d.manager->classes[static_cast<size_t>(c.cls)].GunIndex);
        // None of the three loadouts lists the noise maker, so the player must be left without
        // one.
        EXPECT_EQ(Gadget<NoiseMakerThrow>(*d.player).amount, 0);
    }
    // Class 2 again, to read the amounts themselves. This device is in no room, so filling the
    // loadout must not depend on a connection.
    Device& d = AddDevice();
    Set(d.prefs(), keys::CurrentClass, 2);
    d.manager->UpdateAbilities();
    EXPECT_EQ(Gadget<DroneLaunch>(*d.player).amount, 1.0f);
    EXPECT_EQ(Gadget<RiotShieldCarry>(*d.player).hp, 100.0f);
    EXPECT_EQ(d.player->health, 100);
    // The button follows what is spent, rounding what is left of the shield up.
    Gadget<RiotShieldCarry>(*d.player).hp = 37.5f;
    d.rt->Frame(1.0f / 60);
    // Rounding up turns 37.5 into 38 and keeps a nearly spent shield from reading 0: 0.4 left
    // would show as 1.
    EXPECT_EQ(d.manager->Ability2Stock->text, "38");

    // No class has the index 99, so it must be logged and gun 0 stored, rather than used to index
    // the class list.
    Device& bad = AddDevice();
    Set(bad.prefs(), keys::CurrentClass, 99);
    bad.rt->log().StartCapture();
    bad.manager->UpdateAbilities();
    EXPECT_TRUE(bad.rt->log().Contains("CurrentClass", sc::LogLevel::Error));
    EXPECT_EQ(Get(bad.prefs(), keys::CurrentGun), 0);
}

TEST_F(Peers, ALocalPlayerDestroyedIsGoneForTheController) {
    Device& d = AddDevice();
    GoOffline(d);
    d.scene().Destroy(d.player->gameObject());
    d.rt->Frame(1.0f / 60);  // the player is freed at the end of this frame
    // The controller's reference has to turn empty along with the player, because both the loadout
    // and the start below test it before using the body.
    EXPECT_FALSE(d.manager->player);
    Set(d.prefs(), keys::CurrentClass, 1);
    d.manager->UpdateAbilities();
    EXPECT_EQ(d.manager->Ability1->sprite, "ability_empty") << "no player, no loadout";
    d.manager->MovetoLevelStart();
    // The mission must start even with nobody to seat.
    EXPECT_TRUE(d.manager->gameStart);
}

TEST_F(Peers, RestartLeavesTheRoomSoThatTheOldMissionCannotReachTheNewScene) {
    Device& host = AddDevice(1);
    Device& client = AddDevice(2);
    Join(host);
    Join(client);
    Step(3);
    client.manager->starting = true;  // something of the old scene's mission
    // No frame passes before the checks, so the room must be left within this call. A peer still
    // in it would receive the map that the old host publishes below and load it into the new
    // scene.
    client.manager->RestartNow();  // outside a frame: the scene is rebuilt at once
    EXPECT_FALSE(client.net->InRoom());
    EXPECT_EQ(client.scene().buildIndex(), 1) << "a restart, not a return to the menu";
    EXPECT_FALSE(client.manager->starting);
    host.manager->SetMap();  // old room traffic: the restarted peer is no longer there
    Step(5);
    EXPECT_EQ(host.net->RoomPlayerCount(), 1);
    EXPECT_EQ(client.scene().buildIndex(), 1);
    EXPECT_EQ(client.manager->levelholder, nullptr) << "the old room's map never reached the new scene";
}

// The panel made here is active from the start, so the first Pause hides it and the second shows
// it again.
TEST_F(Peers, PauseTogglesAndMainMenuLeavesTheRoom) {
    Device& d = AddDevice();
    Join(d);
    Manager& m = *d.manager;
    sc::GameObject& panel = d.scene().CreateObject("PausePanel");
    m.pause = &panel;
    m.Pause();
    EXPECT_FALSE(panel.activeSelf());
    m.Pause();
    EXPECT_TRUE(panel.activeSelf());
    // MainMenu loads the scene with build index 0, which therefore needs a builder; an empty one
    // will do.
    d.rt->RegisterScene(0, "MenuScene", [](sc::Scene&) {});
    m.MainMenu();
    Step(2);
    EXPECT_EQ(d.scene().buildIndex(), 0);
    EXPECT_FALSE(d.net->IsConnected());
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// ---- the screens, the back key and the outcome ----

TEST_F(Peers, TheProgressLineStopsAtItsTarget) {
    // Counts may run past the target, as when several enemies fall at once, but the line stops
    // there: 7 of 5 reads 5/5 and 23 of 20 reads 20/20. The 4/5 row shows that lower counts pass
    // unchanged.
    struct Case { int map; int have; const char* shown; };
    const Case cases[] = {{0, 4, "Intel 4/5"}, {0, 7, "Intel 5/5"}, {1, 23, "Enemies 20/20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Device& d = AddDevice();
        GoOffline(d);
        Manager& m = *d.manager;
        m.ChangeMap(c.map);
        m.gameStart = true;
        (c.map == 0 ? m.BagsCollected : m.EnemiesKilled) = c.have;
        Step();
        EXPECT_EQ(m.ProgressBar->text, c.shown);
    }
}

TEST_F(Peers, EscapePausesWhereTheBackKeyPausesAndTheOfflineClockStops) {
    // The role decides whether Escape opens the pause at all; being offline decides whether the
    // clock then stops.
    struct Case { const char* name; sc::BackKeyRole role; bool offline; };
    const Case cases[] = {
        {"a phone's back key leaves the pause alone", sc::BackKeyRole::Quit, true},
        {"a desktop alone", sc::BackKeyRole::PauseAndBack, true},
        {"a desktop in a room", sc::BackKeyRole::PauseAndBack, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device& d = AddDevice();
        if (c.offline) GoOffline(d);
        else Join(d);
        sc::Application::Of(*d.rt).SetBackKeyRole(c.role);
        Manager& m = *d.manager;
        auto& in = sc::Input::Of(*d.rt);
        auto& keys = sc::ScriptedInput::Of(in);
        in.SetCursorLocked(true);  // as the look asks in a mission
        keys.PressKey(KeyCode::Escape);
        Step(3);
        const bool pauses = c.role == sc::BackKeyRole::PauseAndBack;
        EXPECT_EQ(m.pause->activeSelf(), pauses);
        EXPECT_EQ(in.cursorLocked(), !pauses) << "a screen frees the pointer";
        const double before = d.rt->time().time();
        // Pressed after the pause is open, so a false reading below comes from the screen holding
        // input back, not from the keys being up.
        keys.HoldKey(KeyCode::W);
        keys.HoldButton("Fire1");
        Step(30);
        if (pauses) {
            // A stopped clock adds exactly nothing, so the two times can be compared for equality
            // even as doubles.
            EXPECT_EQ(d.rt->time().time() == before, c.offline) << "alone the world stops; in a room it goes on";
            EXPECT_FALSE(in.GetKey(KeyCode::W));
            EXPECT_FALSE(in.GetButton("Fire1")) << "clicks go to the screen";
            EXPECT_FALSE(in.GetKeyUp(KeyCode::Escape)) << "the press that opened the screen is the screen's";
        }
        keys.ReleaseKey(KeyCode::W);
        keys.ReleaseButton("Fire1");
        // On a desktop this second press closes the pause; on a phone it does nothing again. Both
        // must end the same way: no panel, a locked pointer and a clock that has moved on.
        keys.PressKey(KeyCode::Escape);
        Step(3);
        EXPECT_FALSE(m.pause->activeSelf());
        EXPECT_TRUE(in.cursorLocked());
        EXPECT_GT(d.rt->time().time(), before);
        EXPECT_FLOAT_EQ(d.rt->time().timeScale, 1.0f);
        // The next case starts with no devices left over. d, m, in and keys must not be used after
        // this.
        devices.clear();
    }
}

// The time scale belongs to the runtime and outlives a scene change, so loading the menu does not
// restore it by itself. Leaving has to undo the pause, or the menu would stand still at scale 0.
TEST_F(Peers, AnOfflinePauseLeftForTheMenuDoesNotStopTheMenusClock) {
    Device& d = AddDevice();
    GoOffline(d);
    d.rt->RegisterScene(0, "MenuScene", [](sc::Scene&) {});
    d.manager->Pause();
    ASSERT_EQ(d.rt->time().timeScale, 0.0f);
    d.manager->MainMenu();
    Step(2);
    EXPECT_EQ(d.scene().buildIndex(), 0);
    EXPECT_FLOAT_EQ(d.rt->time().timeScale, 1.0f);
    EXPECT_FALSE(sc::Input::Of(*d.rt).screenShown());
}

TEST_F(Peers, OnceTheOutcomeIsDecidedGuardsStandDownAndTheFinishScreenTakesTheControls) {
    for (bool success : {true, false}) {
        SCOPED_TRACE(success ? "Mission Complete" : "Mission Fail");
        Device& d = AddDevice();
        GoOffline(d);
        Manager& m = *d.manager;
        m.ChangeMap(0);
        m.MovetoLevelStart();
        Step();
        // The same controller seen through its MissionProgress base, which is where GameStarted is
        // asked.
        const MissionProgress& guards = m;
        ASSERT_TRUE(guards.GameStarted());
        auto& in = sc::Input::Of(*d.rt);
        in.SetCursorLocked(true);
        m.pause->SetActive(true);  // a pause open when the finish comes
        m.Pause();
        if (success) m.BagsCollected = 5;
        else m.MissionFailedRPC();
        Step();
        // One frame after the decision, while the finish screen is still about two seconds away:
        // guards must stop at the outcome, not at the screen.
        EXPECT_FALSE(guards.GameStarted()) << "guards act no more once the mission is decided";
        Step(130);
        ASSERT_TRUE(m.LevelFinishScreen->activeSelf());
        EXPECT_FALSE(m.pause->activeSelf()) << "one screen at a time";
        EXPECT_TRUE(in.screenShown());
        EXPECT_FALSE(in.cursorLocked());
        EXPECT_FALSE(m.GunHud->activeSelf()) << "no crosshair over the results";
        EXPECT_FALSE(m.PauseButton->activeSelf());
        // A bullet in flight, a blast or a trap that lands now hurts nobody.
        ASSERT_NE(d.player, nullptr);
        d.player->gameObject().SetActive(true);  // started in the mission, as a spawned body is
        Step();
        const int health = d.player->health;
        // 500 is far above the 100 health of a loadout, so a hit that got through would change the
        // health and down the player.
        d.player->TakeDamage(500);
        EXPECT_EQ(d.player->health, health);
        EXPECT_FALSE(d.player->Downed);
        devices.clear();
    }
}

TEST_F(Peers, ANewHostFinishesAStartThatItsPredecessorBeganAndLeft) {
    Device& host = AddDevice(1);
    Device& a = AddDevice(2);
    Device& b = AddDevice(3);
    for (Device* d : {&host, &a, &b}) Join(*d);
    for (Device* d : {&host, &a, &b}) d->manager->SetMap();
    Step(3);
    Body(host.scene(), {0, 1, -4});
    // The host sees the body, sends "readyUp", and is gone before its start goes out.
    for (int i = 0; i < 10 && !host.manager->starting; ++i) host.rt->Frame(1.0f / 60.0f);
    // The loop above frames the host's runtime alone and stops as soon as "starting" is set, which
    // leaves the start half done. Without that state the takeover below would not be tested.
    ASSERT_TRUE(host.manager->starting);
    host.net->Disconnect();
    // The host's reference is not to be used after this; a and b still are.
    devices.erase(devices.begin());
    // Time for the remaining peers to see the host go, for one of them to take over, and for its
    // start to reach the other.
    Step(10);
    for (Device* d : {&a, &b}) {
        EXPECT_TRUE(d->manager->starting);
        EXPECT_TRUE(d->manager->gameStart) << "the mission starts for the peers left";
    }
}

TEST_F(Peers, ASecondStartDoesNotSeatThePlayerAgain) {
    Device& d = AddDevice();
    GoOffline(d);
    d.manager->MovetoLevelStart();
    const sc::Vec3 seated = d.player->transform().position();
    // Stands for a player that has walked off since the start. The seats are at x 100 or 103, so
    // it is now at least 50 m from its own, and a second start must leave that distance as it is.
    d.player->transform().SetPosition({50, 1, 50});
    d.manager->MovetoLevelStart();
    EXPECT_GT((d.player->transform().position() - seated).magnitude(), 1.0f) << "the player stays where it went";
}

}  // namespace
}  // namespace game::test
