#pragma once
// Whether the person at this device plays a body. A body is this device's (`IsMine`) either
// because the person here plays it or because a bot on this host does; only the first takes
// the camera, the audio listener, the HUD, the pointer, the touch controls and the place of
// the local player. player/ asks it wherever it means "the person here"; bots/ gives a bot's
// body its own input (common/BodyInput.h), which is what tells the two apart.
#include "common/BodyInput.h"
#include "platform/net/NetView.h"
#include "platform/scene/GameObject.h"

namespace game {

/// Driven by an input of its own: a bot plays it, on whichever peer holds it.
inline bool BotDriven(const sc::GameObject& anyPartOfBody) {
    const BodyInput* b = anyPartOfBody.GetComponentInParent<BodyInput>();
    return b && b->own;
}

/// The person at this device plays this body: it is this device's (or not networked at all)
/// and no bot drives it.
inline bool PersonHere(const sc::GameObject& anyPartOfBody) {
    if (BotDriven(anyPartOfBody)) return false;
    const sc::NetView* view = anyPartOfBody.GetComponentInParent<sc::NetView>();
    return !view || view->IsMine();
}

}  // namespace game
