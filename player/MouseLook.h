#pragma once
// The look controller: turns the look axes ("Mouse X", "Mouse Y") into yaw of the body and
// pitch of the camera. It keeps a target rotation for each; the body target stays a pure
// yaw and the camera target a pure pitch. Component edits (zeroing, dividing by w) act on
// the raw (x, y, z, w) of the targets, so other code that edits them (the gun's recoil)
// sees the same numbers this controller works with.
#include "platform/core/Math.h"

namespace sc { class Transform; }

namespace game {

class MouseLook {
public:
    float XSensitivity = 2;  // overwritten every frame by the body controller
    float YSensitivity = 2;
    bool clampVerticalRotation = true;
    float MinimumX = -90;  // degrees of pitch
    float MaximumX = 90;
    bool lockCursor = true;

    float yRot = 0;  // this frame's yaw delta, degrees
    float xRot = 0;  // this frame's pitch delta, degrees
    sc::Quat m_CharTargetRot;
    sc::Quat m_CameraTargetRot;
    bool m_cursorIsLocked = true;

    /// Takes the current local rotations of the body and the camera as the targets.
    void Init(const sc::Transform& character, const sc::Transform& camera);
    /// One frame of look: reads the look axes, turns the targets, clamps the pitch and
    /// puts the targets on the body and the camera (no smoothing).
    void LookRotation(sc::Transform& character, sc::Transform& camera);
    /// Re-synchronises the targets to the current local rotations (yaw of the body, pitch
    /// of the camera), so that a look that was frozen takes up from the current view.
    void LookRotationOverride(const sc::Transform& character, const sc::Transform& camera);
    /// Camera-only look: yaw and pitch turn the camera target; the body does not turn.
    void LookRotationOverideCam(const sc::Transform& character, sc::Transform& camera);

    /// Clamps the pitch of a pure-pitch rotation to [MinimumX, MaximumX]. The result is in
    /// the divided-by-w form (w = 1) and so not of unit length.
    sc::Quat ClampRotationAroundXAxis(sc::Quat q) const;

private:
    void ReadAxes(const sc::Transform& character);
    void UpdateCursorLock(const sc::Transform& character);
};

}  // namespace game
