// Aiming down the sights of every shipped gun and every scope: both points of the shown
// sight's line land on the screen's centre at 1280 x 720, standing and on the move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Layers.h"
#include "content/Content.h"
#include "content/GunRecords.h"
#include "content/WeaponTemplates.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "weapons/GunScript.h"

namespace game {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr float kTolerance = 3;  // pixels

/// The sight points of the sights shown under `t`.
void ShownSightPoints(sc::Transform& t, std::vector<sc::Transform*>& out) {
    // Only children are tested, not `t` itself. An inactive child is skipped with everything
    // beneath it, so the points of a sight that is switched off are not collected even if they are
    // active themselves.
    for (sc::Transform* c : t.children()) {
        if (!c->gameObject().activeSelf()) continue;
        if (c->gameObject().name == "SightRear" || c->gameObject().name == "SightFront") out.push_back(c);
        ShownSightPoints(*c, out);
    }
}

// One running game with a floor and a player who holds the chosen gun. The constructor cannot use
// a fatal assertion, so when the body is not created it returns early and leaves `gun` null for
// the test to check.
struct Aimed {
    sc::Runtime rt;
    GunScript* gun = nullptr;

    Aimed(int gunIndex, int scope) {
        rt.log().SetSink(nullptr);
        content::RegisterPlayerTemplate(rt);
        content::RegisterWeaponTemplates(rt);
        rt.RegisterScene(0, "Test", [](sc::Scene& s) {
            layers::Setup(s);
            sc::GameObject& floor = s.CreateObject("Floor");
            floor.layer = layers::Ground;
            // The box is 1 high and centred half a unit down, so its top lies at height 0.
            floor.transform().localPosition = {0, -0.5f, 0};
            floor.AddComponent<sc::BoxCollider>().size = {100, 1, 100};
        });
        rt.LoadScene(0);
        sc::Screen::Of(rt).SetResolution(1280, 720);
        // The choice of gun and scope is stored before the body is created, so that it is in place
        // when the body's components first run.
        Set(rt.prefs(), keys::CurrentGun, gunIndex);
        Set(rt.prefs(), keys::CurrentScope, scope);
        Set(rt.prefs(), keys::SensX, 20.0f);  // a settings screen's middle: 2 degrees a unit
        Set(rt.prefs(), keys::SensY, 20.0f);
        sc::GameObject* body = rt.scene().Instantiate(content::kPlayerTemplate, {0, 1, 0});
        if (!body) return;
        Run(1);  // the gun drawn
        gun = body->GetComponentInChildren<GunScript>();
    }
    // The cast cuts the count to whole frames, so the time played can fall short of `seconds` by
    // up to one frame.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) rt.Frame(kDt);
    }
    sc::ScriptedInput& script() { return sc::ScriptedInput::Of(sc::Input::Of(rt)); }
};

TEST(Sights, EveryGunAndScopeLinesUpWithTheScreenCentreWhenAimedStandingStrafingAndTurning) {
    // The number of guns must be known before any player is built, so the records are read through
    // a runtime of their own.
    sc::Runtime records;
    records.log().SetSink(nullptr);
    const std::shared_ptr<const content::GunRecords> guns = content::Guns(records);
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(guns->guns.empty());
    for (int i = 0; i < static_cast<int>(guns->guns.size()); ++i) {
        const content::GunRecord& record = guns->guns[static_cast<size_t>(i)];
        // A gun whose record allows scopes is tried with the settings 0 to 3, any other gun with 0
        // alone.
        for (int scope = 0; scope < (record.scope ? 4 : 1); ++scope) {
            SCOPED_TRACE(record.key + " scope " + std::to_string(scope));
            Aimed a(i, scope);
            ASSERT_NE(a.gun, nullptr);
            a.script().PressButton("Fire2");
            a.Run(a.gun->ADStime + 0.2f);
            ASSERT_TRUE(a.gun->Aiming);
            std::vector<sc::Transform*> points;
            ShownSightPoints(a.gun->transform(), points);
            // Two points fix a line: a single point on the centre would not show that the sight is
            // tilted.
            ASSERT_EQ(points.size(), 2u) << "one sight shown, its rear and front points";
            const sc::Camera& cam = *a.gun->cam;
            struct Moment { const char* what; const char* axis; float value; };
            for (const Moment& m : {Moment{"standing", "Horizontal", 0}, Moment{"strafing", "Horizontal", 1},
                                    Moment{"turning", "Mouse X", 2}}) {
                SCOPED_TRACE(m.what);
                a.script().SetAxis(m.axis, m.value);
                a.Run(0.5f);
                for (sc::Transform* p : points) {
                    // Measured while the axis is still held, so the sight must stay lined up
                    // during the movement and not just after it.
                    const sc::Vec3 s = cam.WorldToScreenPoint(p->position());
                    EXPECT_GT(s.z, 0) << "before the eye";
                    // Half of 1280, so 637 to 643 passes; the height passes from 357 to 363.
                    EXPECT_NEAR(s.x, 640, kTolerance) << p->gameObject().name;
                    EXPECT_NEAR(s.y, 360, kTolerance) << p->gameObject().name;
                }
                a.script().SetAxis(m.axis, 0);
            }
        }
    }
}

}  // namespace
}  // namespace game
