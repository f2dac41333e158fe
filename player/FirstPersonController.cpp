#include "player/FirstPersonController.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "common/BodyInput.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "common/DetectObstruction.h"
#include "player/Player.h"

namespace game {
namespace {

using FPC = FirstPersonController;

// The text forms of the settings' values, as data files write them for any field.
bool ParseText(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParseText(const std::string& s, bool& out) {
    if (s == "true" || s == "1" || s == "True") out = true;
    else if (s == "false" || s == "0" || s == "False") out = false;
    else return false;
    return true;
}

std::string FormatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string FormatText(bool v) { return v ? "true" : "false"; }

// A field of a member struct, listed under a dotted name ("movementSettings.ForwardSpeed").
// `at` maps the component to the member, for const and non-const components alike; a number
// carries its range.
template <class T, class At>
void NestedField(sc::TypeBuilder<FPC>& t, std::string name, At at, std::optional<sc::Range> range = {}) {
    t.field(
        std::move(name), std::is_same_v<T, bool> ? "bool" : "float",
        [at](const FPC& c) { return FormatText(at(c)); },
        [at](FPC& c, const std::string& text) {
            T v{};
            if (!ParseText(text, v)) return false;
            at(c) = v;
            return true;
        });
    if (range) t.range(*range);
}

}  // namespace

void FirstPersonController::Reflect(sc::TypeBuilder<FirstPersonController>& t) {
    const sc::Range speed{0, 100}, pitch{-90, 90};
    t.field("relativeMovementUpdate", &FPC::relativeMovementUpdate).unranged("measured from the body every frame")
        .field("relativeTransform", &FPC::relativeTransform).unranged("measured from the body every 0.1 s")
        .field("m_IsGrounded", &FPC::m_IsGrounded)
        .field("canrotate", &FPC::canrotate)
        .field("rotatecamonly", &FPC::rotatecamonly)
        .field("CanMove", &FPC::CanMove)
        .field("def_sensX", &FPC::def_sensX, speed)
        .field("def_sensY", &FPC::def_sensY, speed)
        .field("lastpos", &FPC::lastpos).unranged("a position anywhere in a map")
        .field("aimedSensitivity", &FPC::aimedSensitivity, sc::Range{0, 1})
        .field("driveFactor", &FPC::driveFactor, sc::Range{0, 100})
        .method("LastPos", &FPC::LastPos)
        .method("UpdatePos", &FPC::UpdatePos)
        .method("GroundCheck", &FPC::GroundCheck);
    NestedField<float>(t, "movementSettings.ForwardSpeed", [](auto& c) -> auto& { return c.movementSettings.ForwardSpeed; }, speed);
    NestedField<float>(t, "movementSettings.BackwardSpeed", [](auto& c) -> auto& { return c.movementSettings.BackwardSpeed; }, speed);
    NestedField<float>(t, "movementSettings.StrafeSpeed", [](auto& c) -> auto& { return c.movementSettings.StrafeSpeed; }, speed);
    NestedField<bool>(t, "advancedSettings.airControl", [](auto& c) -> auto& { return c.advancedSettings.airControl; });
    NestedField<float>(t, "mouseLook.XSensitivity", [](auto& c) -> auto& { return c.mouseLook.XSensitivity; }, speed);
    NestedField<float>(t, "mouseLook.YSensitivity", [](auto& c) -> auto& { return c.mouseLook.YSensitivity; }, speed);
    NestedField<bool>(t, "mouseLook.clampVerticalRotation", [](auto& c) -> auto& { return c.mouseLook.clampVerticalRotation; });
    NestedField<float>(t, "mouseLook.MinimumX", [](auto& c) -> auto& { return c.mouseLook.MinimumX; }, pitch);
    NestedField<float>(t, "mouseLook.MaximumX", [](auto& c) -> auto& { return c.mouseLook.MaximumX; }, pitch);
    NestedField<bool>(t, "mouseLook.lockCursor", [](auto& c) -> auto& { return c.mouseLook.lockCursor; });
}

void FirstPersonController::Awake() {
    m_RigidBody = GetComponentInParent<sc::Rigidbody>();
    m_Capsule = m_RigidBody ? m_RigidBody->GetComponent<sc::CapsuleCollider>() : nullptr;
    if (!m_RigidBody || !cam) {
        runtime().log().Warning("FirstPersonController on \"" + gameObject().path() +
                                "\": needs a Rigidbody on its object or above and a camera transform "
                                "(cam); it will not drive or look");
    }
    if (!player) player = GetComponent<Player>();

    // Samples fall between measurements: one taken at 0.1 s is measured at 0.15 s, before the next
    // sample at 0.2 s overwrites lastpos.
    LastPos();
    ScheduleCallRepeating("LastPos", 0.1f, 0.1f);

    // The targets must start from the current rotations, or the first LookRotation would turn the
    // view away from where it was placed.
    if (m_RigidBody && cam) mouseLook.Init(m_RigidBody->transform(), *cam);

    const sc::Prefs& prefs = runtime().prefs();
    // A stored value of 20 becomes a sensitivity of 2.
    def_sensX = Get(prefs, keys::SensX) / 10.0f;
    def_sensY = Get(prefs, keys::SensY) / 10.0f;
}

void FirstPersonController::Update() {
    mouseLook.XSensitivity = def_sensX;
    mouseLook.YSensitivity = def_sensY;
    if (player && player->GunAiming()) {
        mouseLook.XSensitivity = def_sensX * aimedSensitivity;
        mouseLook.YSensitivity = def_sensY * aimedSensitivity;
    }

    GroundCheck();
    if (!m_RigidBody) return;

    relativeMovementUpdate = m_RigidBody->transform().InverseTransformDirection(m_RigidBody->velocity());

    sc::Vec2 in = GetInput();
    if (in.sqrMagnitude() > 1) in = in.normalized();

    if (!CanMove || !m_IsGrounded || !player || player->OnRappel) return;

    // Each axis drives at its own rate, scaled by the deflection of the normalised stick;
    // a deflection within the 0.1 dead zone drives nothing on that axis.
    const sc::Input& input = InputOf(*this);
    const float vertical = input.GetAxisRaw("Vertical");
    const float horizontal = input.GetAxisRaw("Horizontal");
    const float k = runtime().time().deltaTime() * player->currentSpeed * driveFactor;
    const MovementSettings& s = movementSettings;
    if (vertical > 0.1f) m_RigidBody->AddRelativeForce({0, 0, std::fabs(in.y) * k * s.ForwardSpeed});
    if (vertical < -0.1f) m_RigidBody->AddRelativeForce({0, 0, -std::fabs(in.y) * k * s.BackwardSpeed});
    if (horizontal > 0.1f) m_RigidBody->AddRelativeForce({std::fabs(in.x) * k * s.StrafeSpeed, 0, 0});
    if (horizontal < -0.1f) m_RigidBody->AddRelativeForce({-std::fabs(in.x) * k * s.StrafeSpeed, 0, 0});
}

void FirstPersonController::LateUpdate() {
    if (!m_RigidBody || !cam) return;
    sc::Transform& body = m_RigidBody->transform();
    if (!gadgets_) gadgets_ = GetComponent<GadgetState>();
    const GadgetState* gadgets = gadgets_.get();
    if (canrotate && !(gadgets && gadgets->DroneViewOpen())) RotateView();
    if (!canrotate && !rotatecamonly) mouseLook.LookRotationOverride(body, *cam);
    if (rotatecamonly) mouseLook.LookRotationOverideCam(body, *cam);
}

void FirstPersonController::RotateView() {
    sc::Transform& body = m_RigidBody->transform();
    // Drops pitch and roll and keeps the yaw; this happens before the pause test, so a paused body
    // is straightened too.
    body.SetRotation(sc::Quat::Euler(0, body.eulerAngles().y, 0));

    // A paused game does not look around.
    if (std::fabs(runtime().time().timeScale) < std::numeric_limits<float>::denorm_min()) return;

    const float oldYaw = body.eulerAngles().y;
    mouseLook.LookRotation(body, *cam);

    if (m_IsGrounded || advancedSettings.airControl) {
        // Walking follows the turn.
        const sc::Quat turn = sc::Quat::AngleAxis(body.eulerAngles().y - oldYaw, sc::Vec3::up());
        // Turning 90 degrees changes a velocity of (0, 0, 5) into (5, 0, 0). Crossing zero needs
        // no special case: from 350 to 10 gives -340, the same rotation as +20.
        m_RigidBody->SetVelocity(turn * m_RigidBody->velocity());
    }
}

void FirstPersonController::KickLook(float pitch, float yaw) {
    // The pitch target is kept with w = 1 and x = tan(pitch / 2): less x looks further up.
    mouseLook.m_CameraTargetRot.x -= pitch;
    mouseLook.m_CharTargetRot.y += yaw;
}

// A missing sensor counts as airborne, which also stops the drive.
void FirstPersonController::GroundCheck() { m_IsGrounded = DetectGround && DetectGround->Obstruction; }

sc::Vec2 FirstPersonController::GetInput() const {
    const sc::Input& input = InputOf(*this);
    return {input.GetAxisRaw("Horizontal"), input.GetAxisRaw("Vertical")};
}

void FirstPersonController::LastPos() {
    if (!m_RigidBody) return;
    lastpos = m_RigidBody->transform().position();
    ScheduleCall("UpdatePos", 0.05f);
}

void FirstPersonController::UpdatePos() {
    if (!m_RigidBody) return;
    const sc::Transform& body = m_RigidBody->transform();
    // Uses the axes the body has now, not those it had at the sample.
    relativeTransform = body.InverseTransformDirection(body.position() - lastpos);
}

}  // namespace game
