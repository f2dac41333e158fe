// Bodies and guns as a player sees them in a real window (Xvfb and Mesa's software
// renderer without a display), checked in the pixels: each kind of gun draws its own
// silhouette, the gun is back where it rests within the rest time after a quarter turn of
// real mouse motion, and a guard that died a second ago lies lower than a live one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "client/Client.h"
#include "client/gl/GlOutput.h"
#include "content/BodyPose.h"
#include "content/GunRecords.h"
#include "enemies/EnemyHealth.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "tests/client/GameWindow.h"
#include "weapons/GunScript.h"
#include "weapons/WeaponManager.h"

namespace strikecell {
namespace {

using namespace test;

/// The pixels an object covers: set where hiding it changes the frame.
struct Mask {
    std::vector<bool> on;
    int count = 0, top = 1 << 30, bottom = -1;
};

class BodiesWindow : public GameWindowTest<> {
protected:
    static constexpr int kW = 320, kH = 180;

    void SetUp() override {
        OpenDevice(kW, kH, false, GameDevice());
        if (HasFatalFailure() || IsSkipped()) return;
        game::Set(rt->prefs(), game::keys::Width, kW);
        game::Set(rt->prefs(), game::keys::Height, kH);
        game::Set(rt->prefs(), game::keys::GFXSetting, 2);
        game::Set(rt->prefs(), game::keys::Offline, 1);
        game::Set(rt->prefs(), game::keys::SensX, 20.0f);  // 2 degrees per unit of look
        rt->LoadScene(1);
        for (int i = 0; i < 120 && !Local(); ++i) Frames(1);
    }
    game::Player* Local() const {
        game::Manager* m = rt->scene().FindObjectOfType<game::Manager>();
        return m ? dynamic_cast<game::Player*>(m->player.component()) : nullptr;
    }
    /// What `show` drawing adds to the frame, with the frame settled for `settle` frames.
    Mask MaskOf(const std::function<void(bool)>& show) {
        show(true);
        Frames(1);
        const std::vector<uint8_t> with = px;
        show(false);
        Frames(1);
        show(true);
        Mask m;
        m.on.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
                const int d = std::abs(int(with[i]) - int(px[i])) + std::abs(int(with[i + 1]) - int(px[i + 1])) +
                              std::abs(int(with[i + 2]) - int(px[i + 2]));
                if (d <= 12) continue;
                m.on[size_t(y) * size_t(w) + size_t(x)] = true;
                ++m.count;
                m.top = std::min(m.top, y);
                m.bottom = std::max(m.bottom, y);
            }
        return m;
    }
    /// The gun's model hidden as a whole (a sniper shows its renderers again by itself).
    Mask GunMask(game::GunScript& gun) {
        sc::Transform* model = gun.transform().Find("Model");
        EXPECT_NE(model, nullptr);
        if (!model) return {};
        return MaskOf([&](bool on) { model->gameObject().SetActive(on); });
    }
    /// Pixels set in one mask and not the other, over those set in either.
    static float Apart(const Mask& a, const Mask& b) {
        int both = 0, either = 0;
        for (size_t i = 0; i < a.on.size(); ++i) {
            both += a.on[i] && b.on[i];
            either += a.on[i] || b.on[i];
        }
        return either ? 1 - float(both) / float(either) : 0;
    }
    void Turn(int pixels, int frames) {
        for (int f = 0; f < frames; ++f) {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = SDL_GetWindowID(window->sdl());
            e.motion.xrel = pixels / frames;
            e.motion.x = kW / 2;
            e.motion.y = kH / 2;
            SDL_PushEvent(&e);
            Frames(1);
        }
    }
};

TEST_F(BodiesWindow, EachKindOfGunDrawsItsOwnSilhouette) {
    if (!window) return;
    ASSERT_NE(Local(), nullptr);
    sc::Runtime records;
    records.log().SetSink(nullptr);
    const auto guns = game::content::Guns(records);
    auto* manager = rt->scene().FindObjectOfType<game::WeaponManager>();
    ASSERT_NE(manager, nullptr);
    std::vector<std::pair<std::string, Mask>> masks;
    for (game::content::GunForm form : {game::content::GunForm::Rifle, game::content::GunForm::Shotgun,
                                        game::content::GunForm::Pistol, game::content::GunForm::Sniper}) {
        int index = -1;
        for (size_t i = 0; i < guns->guns.size() && index < 0; ++i)
            if (guns->guns[i].form == form) index = int(i);
        ASSERT_GE(index, 0) << "a shipped gun of form " << game::content::ToString(form);
        game::Set(rt->prefs(), game::keys::CurrentGun, index);
        manager->SetWeapon();
        Frames(20);
        auto* gun = dynamic_cast<game::GunScript*>(Local()->currentGunScript.component());
        ASSERT_NE(gun, nullptr);
        Mask m = GunMask(*gun);
        EXPECT_GT(m.count, w * h / 100) << game::content::ToString(form) << " is drawn";
        masks.emplace_back(game::content::ToString(form), std::move(m));
    }
    for (size_t i = 0; i < masks.size(); ++i)
        for (size_t j = i + 1; j < masks.size(); ++j)
            EXPECT_GT(Apart(masks[i].second, masks[j].second), 0.25f) << masks[i].first << " and " << masks[j].first;
}

TEST_F(BodiesWindow, AfterAQuarterTurnOfTheMouseTheGunIsBackAtRestWithinTheRestTime) {
    if (!window) return;
    ASSERT_NE(Local(), nullptr);
    Frames(30);
    auto* gun = dynamic_cast<game::GunScript*>(Local()->currentGunScript.component());
    auto* sway = rt->scene().FindObjectOfType<game::GunSway>();
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(sway, nullptr);
    const Mask rest = GunMask(*gun);
    ASSERT_GT(rest.count, w * h / 100);
    // 450 pixels of motion at 0.1 units a pixel and 2 degrees a unit: 90 degrees, in 6 frames.
    const float yaw = Local()->body().transform().eulerAngles().y;
    Turn(450, 6);
    const float turned = std::fmod(Local()->body().transform().eulerAngles().y - yaw + 360, 360);
    EXPECT_NEAR(turned, 90, 3);
    const Mask swung = GunMask(*gun);
    EXPECT_GT(Apart(rest, swung), 0.1f) << "the gun lags behind the turn";
    Frames(int(sway->restTime * 60));
    const Mask back = GunMask(*gun);
    EXPECT_LT(Apart(rest, back), 0.05f) << "and is back where it rests";
}

TEST_F(BodiesWindow, AGuardDeadForASecondLiesLowerThanALiveOne) {
    if (!window) return;
    ASSERT_NE(Local(), nullptr);
    const sc::Transform& eye = Local()->cam->transform();
    const sc::Vec3 ahead = sc::Vec3(eye.forward().x, 0, eye.forward().z).normalized();
    const sc::Vec3 right = sc::Vec3(ahead.z, 0, -ahead.x);
    const sc::Vec3 feet = Local()->body().transform().position() - sc::Vec3{0, 1, 0};
    auto* net = rt->GetService<sc::NetClient>();
    ASSERT_NE(net, nullptr);
    const sc::Quat facing = sc::Quat::LookRotation(-ahead, {0, 1, 0});
    sc::GameObject* live = net->NetSpawnRoomObject("Spawnables/Enemy", feet + ahead * 4 - right * 1.2f, facing, 0);
    sc::GameObject* dead = net->NetSpawnRoomObject("Spawnables/Enemy", feet + ahead * 4 + right * 1.2f, facing, 0);
    ASSERT_TRUE(live && dead);
    Frames(10);
    ASSERT_TRUE(live->activeInHierarchy() && dead->activeInHierarchy());
    auto& health = *dead->GetComponent<game::EnemyHealth>();
    health.GetDamage(health.Health);
    Frames(60);
    ASSERT_TRUE(health.Dead);
    auto model = [](sc::GameObject* g) { return &g->GetComponentInChildren<game::content::BodyPose>(true)->gameObject(); };
    const Mask standing = MaskOf([&](bool on) { model(live)->SetActive(on); });
    const Mask lying = MaskOf([&](bool on) { model(dead)->SetActive(on); });
    ASSERT_GT(standing.count, 20);
    ASSERT_GT(lying.count, 20);
    // Both stand on the same floor at the same distance: the live one's height on screen is
    // a guard's, and nothing of the dead one rises above its chest.
    EXPECT_GT(lying.top, standing.top + (standing.bottom - standing.top) / 3)
        << "the dead guard's highest pixel is below the live one's chest";
}

}  // namespace
}  // namespace strikecell
