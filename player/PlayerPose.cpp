// The owner's third-person pose, written every frame into its own copy of the model; the
// presentation carries the parameters to the other peers and the model's transform sync
// carries the placement.
#include "common/DetectObstruction.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/scene/Transform.h"
#include "player/FirstPersonController.h"
#include "player/Player.h"

namespace game {

void Player::ThirdPersonPose() {
    sc::Animator* anim = GFXAnim.get();
    if (!anim) return;
    const float dt = runtime().time().deltaTime();
    const sc::Transform& b = body().transform();

    // Leaning on the rope keeps the lean it had.
    if (lean_left && !OnRappel) anim->SetFloat("lean", -1, 0.2f, dt);
    if (lean_right && !OnRappel) anim->SetFloat("lean", 1, 0.2f, dt);
    if (!lean_left && !lean_right) anim->SetFloat("lean", 0, 0.2f, dt);

    sc::GameObject* model = GFX.get();
    if (model) model->transform().SetPositionAndRotation(b.position(), b.rotation());

    const sc::Vec3 velocity = rbfps ? rbfps->relativeMovementUpdate : sc::Vec3();
    anim->SetFloat("moveX", velocity.x * 0.25f);
    anim->SetFloat("moveY", velocity.z * 0.25f);

    float pitch = CamRotation ? CamRotation->localEulerAngles().x : 0;
    if (pitch > 200) pitch -= 360;
    const float chest = pitch / 180 + 0.5f;  // straight ahead: 0.5
    anim->SetFloat("chestLook", chest);

    const DetectObstruction* wall = Rappel_ForwardDetectGFX.get();
    const bool wallAhead = wall && wall->Obstruction;
    if (OnRappel && wallAhead) {
        // Tilted back against the wall; the rope animation follows the sampled displacement.
        if (model) {
            model->transform().SetPositionAndRotation(b.position() - b.forward() * 0.4f + b.up() * 0.2f,
                                                      sc::Quat::Euler({-60, b.eulerAngles().y, 0}));
        }
        anim->SetFloat("chestLook", chest + 0.4f);
        const sc::Vec3 moved = rbfps ? rbfps->relativeTransform : sc::Vec3();
        anim->SetFloat("moveX", moved.x * 10);
        anim->SetFloat("moveY", moved.y * 7);
    }

    anim->SetBool("InAir", !Grounded() && !wallAhead);
}

}  // namespace game
