// A bot's body on the device that holds it: it reads its own input and the person's body
// the device's; it leaves the camera, the audio listener, the HUD and the local player's
// place to the person, and shows its model and its name tag like another operator.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/BodyInput.h"
#include "common/LocalPlayer.h"
#include "platform/audio/AudioListener.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registry.h"
#include "player/PlayerGFX.h"
#include "tests/bots/BotFixture.h"

namespace game::test {
namespace {

using BotBody = BotMission;

TEST_F(BotBody, LeavesTheScreenTheEarsTheHudAndTheLocalPlayersPlaceToThePerson) {
    Open(0);
    Player& me = *person();
    AddBots(2);
    for (sc::GameObject* b : bots) {
        SCOPED_TRACE(b->name);
        EXPECT_TRUE(IsBot(*b));
        Player& bot = BotPlayer(*b);
        EXPECT_TRUE(bot.gameObject().activeInHierarchy()) << "the bot's controller runs on the host";
        EXPECT_EQ(bot.hpText.get(), nullptr);
        EXPECT_EQ(bot.canvasAnims.get(), nullptr);
        auto& gfx = *b->GetComponent<PlayerGFX>();
        EXPECT_TRUE(gfx.GFXMesh && gfx.GFXMesh->activeSelf()) << "its model is shown to the person here";
        ASSERT_TRUE(gfx.nametag && gfx.nametag->activeSelf());
    }
    EXPECT_EQ(person(), &me) << "the mission controller's player is still the person";
    const auto& locals = sc::Registry<LocalPlayer>::Of(scene()).items();
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(dynamic_cast<Player*>(locals.front()), &me);

    int drawing = 0;
    for (const sc::Camera* c : scene().FindObjectsOfType<sc::Camera>())
        if (c->enabled() && c->gameObject().GetComponentInParent<Player>()) {
            ++drawing;
            EXPECT_EQ(c, me.cam.get());
        }
    EXPECT_EQ(drawing, 1) << "one first-person camera draws: the person's";
    ASSERT_NE(sc::AudioListener::First(scene()), nullptr);
    EXPECT_EQ(&sc::AudioListener::First(scene())->gameObject(), &me.cam->gameObject());
    EXPECT_EQ(scene().FindWithTag("MainCamera"), &me.cam->gameObject()) << "name tags turn to the person's camera";

    // The HUD keeps the person's health whatever happens to a bot's.
    static_cast<LocalPlayer&>(BotPlayer(*bots[0])).SetHealth(7);
    Step(60);  // the name tags are written a second after the start
    ASSERT_NE(me.hpText.get(), nullptr);
    EXPECT_EQ(me.hpText->text, std::to_string(me.health));
    EXPECT_EQ(bots[0]->GetComponent<PlayerGFX>()->nametag->GetComponent<sc::TextMesh>()->text, "BOT 1");
    EXPECT_EQ(bots[1]->GetComponent<PlayerGFX>()->nametag->GetComponent<sc::TextMesh>()->text, "BOT 2");
}

// The device's stick moves the person's body and no bot's; a bot's own input moves its body
// and not the person's.
TEST_F(BotBody, EachBodyFollowsItsOwnInput) {
    Open(0);
    AddBots(1);
    sc::GameObject& bot = *bots[0];
    Brain(bot).SetEnabled(false);  // the test writes the bot's input itself
    sc::Input& own = *bot.GetComponent<BodyInput>()->own;
    auto& ownStick = *own.FindSource<sc::ScriptedInput>();
    sc::Transform& mine = person()->body().transform();
    auto walkFor = [&](float seconds, bool device) {
        const sc::Vec3 a = mine.position(), b = bot.transform().position();
        (device ? input() : ownStick).SetAxis("Vertical", 1);
        StepUntil([] { return false; }, seconds, [&] { own.Step(kFrame); });
        (device ? input() : ownStick).SetAxis("Vertical", 0);
        Step(30, kFrame);
        return std::pair{(mine.position() - a).magnitude(), (bot.transform().position() - b).magnitude()};
    };
    const auto [personMoved, botStill] = walkFor(1, true);
    EXPECT_GT(personMoved, 1.0f);
    EXPECT_LT(botStill, 0.2f);
    const auto [personStill, botMoved] = walkFor(1, false);
    EXPECT_LT(personStill, 0.2f);
    EXPECT_GT(botMoved, 1.0f);
}

// Released, the body is the person's here again: no brain, the device's stick, the camera
// and the mission controller's player; made a bot again, it leaves them once more.
TEST_F(BotBody, AReleasedBodyIsThePersonsAndABotAgainWhenMadeOne) {
    Open(0);
    AddBots(1);
    sc::GameObject& body = *bots[0];
    Player& p = BotPlayer(body);
    ReleaseBot(body);
    EXPECT_FALSE(IsBot(body));
    EXPECT_FALSE(Brain(body).enabled());
    EXPECT_EQ(person(), &p) << "the mission controller plays it with the person's class";
    EXPECT_TRUE(p.cam->enabled());
    const sc::Vec3 from = body.transform().position();
    input().SetAxis("Vertical", 1);
    Step(60);
    input().SetAxis("Vertical", 0);
    EXPECT_GT((body.transform().position() - from).magnitude(), 1.0f) << "the device's stick moves it";

    MakeBot(body, BotSkill{.reactionSeconds = 0.1f, .spreadDegrees = 0});
    EXPECT_TRUE(IsBot(body));
    EXPECT_EQ(Brain(body).skill.reactionSeconds, 0.1f);
    EXPECT_FALSE(p.cam->enabled());
    const auto& locals = sc::Registry<LocalPlayer>::Of(scene()).items();
    EXPECT_EQ(std::count(locals.begin(), locals.end(), static_cast<LocalPlayer*>(&p)), 0);
}

}  // namespace
}  // namespace game::test
