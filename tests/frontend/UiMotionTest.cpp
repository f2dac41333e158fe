// The bob of an interface element and the sway of the view's objects under the body.
#include <gtest/gtest.h>

#include <cmath>

#include "TestMath.h"
#include "common/BodyMotion.h"
#include "frontend/UiMotion.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace game {
namespace {

// A fixed frame time in seconds, so that the expected motion can be worked out from the number of
// frames.
constexpr float kDt = 0.02f;

// Gives the sway a velocity that the test sets directly, in place of a moving body.
struct Body : sc::Component, BodyMotion {
    SC_COMPONENT(Body)
public:
    sc::Vec3 v;
    sc::Vec3 RelativeVelocity() const override { return v; }
    static void Reflect(sc::TypeBuilder<Body>&) {}
};

TEST(UiMotion, UIMoveBobsAboutWhereItStarted) {
    sc::Runtime rt;
    sc::GameObject& o = rt.scene().CreateObject("Arrow");
    o.transform().localPosition = {3, 4, 5};
    auto& bob = o.AddComponent<UIMove>();
    bob.YMove = 2;
    rt.Run(10, kDt);
    // Ten frames of 0.02 s at 10 rad/s make 2 rad, so y is expected at 4 + 2 * sin(2), about 5.82.
    const float angle = 10 * kDt * 10;  // Speed 10 rad/s
    EXPECT_NEAR(bob.angle, angle, 1e-4f);
    sc::test::ExpectVec(o.transform().localPosition, {3, 4 + std::sin(angle) * 2, 5});
}

TEST(UiMotion, TheSwayLagsAgainstLookAndMotionAndSettlesBackAtRest) {
    sc::Runtime rt;
    sc::Input& input = rt.AddService<sc::Input>(rt);
    sc::ScriptedInput& script = sc::ScriptedInput::Of(input);
    sc::GameObject& player = rt.scene().CreateObject("Player");
    auto& body = player.AddComponent<Body>();
    sc::GameObject& gun = rt.scene().CreateObject("Gun", &player.transform());
    gun.transform().localPosition = {0.3f, -0.2f, 0.5f};
    auto& sway = gun.AddComponent<WDragRotation>();
    // One frame lets the sway find the body and start from the gun's resting position before
    // anything moves.
    rt.Run(1, kDt);
    ASSERT_TRUE(sway.fpscontroller) << "found among the ancestors";

    body.v = {5, 0, 10};
    script.SetAxis("Mouse X", 1);
    // Two seconds of steady input let the lag build up; only its direction and a minimum of 0.1
    // are checked.
    rt.Run(100, kDt);
    const sc::Vec3 p = gun.transform().localPosition;
    EXPECT_LT(p.x, 0.3f - 0.1f) << "pushed left against motion and look";
    EXPECT_LT(p.z, 0.5f - 0.1f) << "pushed back against forward motion";

    body.v = {};
    script.SetAxis("Mouse X", 0);
    // Six seconds at rest must bring the gun back to within a thousandth of where it began.
    rt.Run(300, kDt);
    sc::test::ExpectVec(gun.transform().localPosition, {0.3f, -0.2f, 0.5f}, 1e-3f);
}

}  // namespace
}  // namespace game
