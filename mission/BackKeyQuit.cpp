/*
 * Polls the input service each frame and quits on the back key; without that service nothing
 * happens.
 */
#include "mission/BackKeyQuit.h"

#include "platform/app/Runtime.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"

namespace game {

void BackKeyQuit::Update() {
    auto* input = runtime().GetService<sc::Input>();
    if (input && input->backKeyDown()) sc::Application::Of(runtime()).Quit();
}

}  // namespace game
