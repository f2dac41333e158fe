#include "player/MouseLook.h"

#include <cmath>

#include "common/BodyInput.h"
#include "common/BotBody.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace game {
namespace {

// The targets keep the raw components the look rules produce (the clamp leaves w = 1);
// a transform must hold a unit rotation, so the length is taken out only when one is
// applied.
void Apply(sc::Transform& t, sc::Quat q) { t.localRotation = q.normalized(); }

// The pointer lock belongs to the device, whoever plays the body.
sc::Input& DeviceInput(const sc::Transform& t) { return sc::Input::Of(t.gameObject().scene().runtime()); }

}  // namespace

void MouseLook::Init(const sc::Transform& character, const sc::Transform& camera) {
    m_CharTargetRot = character.localRotation;
    m_CameraTargetRot = camera.localRotation;
}

void MouseLook::ReadAxes(const sc::Transform& character) {
    // The touch look area delivers per-frame deltas; they are used as delivered.
    const sc::Input& in = InputOf(character.gameObject());
    yRot = in.GetAxisRaw("Mouse X") * XSensitivity;
    xRot = in.GetAxisRaw("Mouse Y") * YSensitivity;
}

void MouseLook::LookRotation(sc::Transform& character, sc::Transform& camera) {
    ReadAxes(character);

    m_CharTargetRot.x = 0;
    m_CharTargetRot.z = 0;
    m_CameraTargetRot.y = 0;
    m_CameraTargetRot.z = 0;

    m_CharTargetRot = m_CharTargetRot * sc::Quat::Euler(0, yRot, 0);
    m_CameraTargetRot = m_CameraTargetRot * sc::Quat::Euler(-xRot, 0, 0);

    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);

    Apply(character, m_CharTargetRot);
    Apply(camera, m_CameraTargetRot);

    if (lockCursor) UpdateCursorLock(character);
}

void MouseLook::LookRotationOverride(const sc::Transform& character, const sc::Transform& camera) {
    m_CharTargetRot = character.localRotation;
    m_CameraTargetRot = camera.localRotation;
    m_CharTargetRot.x = 0;
    m_CharTargetRot.z = 0;
    m_CameraTargetRot.y = 0;
    m_CameraTargetRot.z = 0;
}

void MouseLook::LookRotationOverideCam(const sc::Transform& character, sc::Transform& camera) {
    ReadAxes(character);
    m_CameraTargetRot = m_CameraTargetRot * sc::Quat::Euler(-xRot, yRot, 0);
    m_CameraTargetRot.y = 0;
    m_CameraTargetRot.z = 0;
    // Clamped before it is shown, so an out-of-range pitch never reaches the camera.
    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
    Apply(camera, m_CameraTargetRot);
}

sc::Quat MouseLook::ClampRotationAroundXAxis(sc::Quat q) const {
    // A zero w (a pitch of exactly 180 degrees) cannot be divided out; it is far outside
    // any sensible range, so it is pinned to the nearer limit instead.
    if (q.w == 0) {
        const float angle = q.x >= 0 ? MaximumX : MinimumX;
        return {std::tan(0.5f * sc::Mathf::Deg2Rad * angle), 0, 0, 1};
    }
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1;
    float angleX = 2.0f * sc::Mathf::Rad2Deg * std::atan(q.x);
    angleX = sc::Mathf::Clamp(angleX, MinimumX, MaximumX);
    q.x = std::tan(0.5f * sc::Mathf::Deg2Rad * angleX);
    return q;
}

void MouseLook::UpdateCursorLock(const sc::Transform& character) {
    // On devices with a pointer: releasing the back key frees it, releasing the primary
    // button ("Fire1") captures it again.
    // A bot's look leaves the person's pointer alone.
    if (!PersonHere(character.gameObject())) return;
    sc::Input& in = DeviceInput(character);
    if (in.GetKeyUp(sc::KeyCode::Escape))
        m_cursorIsLocked = false;
    else if (in.GetButtonUp("Fire1"))
        m_cursorIsLocked = true;
    in.SetCursorLocked(m_cursorIsLocked);
}

}  // namespace game
