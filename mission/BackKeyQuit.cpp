#include "mission/BackKeyQuit.h"

#include "platform/app/Runtime.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"

namespace game {

void BackKeyQuit::Update() {
    auto* input = runtime().GetService<sc::Input>();
    if (!input || !input->backKeyDown()) return;
    // On a desktop Escape pauses the mission (Manager); only a phone's system back quits.
    sc::Application& app = sc::Application::Of(runtime());
    if (app.backKeyRole() == sc::BackKeyRole::Quit) app.Quit();
}

}  // namespace game
