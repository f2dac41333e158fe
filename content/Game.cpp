/*
 * Prepares a runtime for the game: InstallServices adds the platform services, and RegisterGame
 * adds the component types, the object templates and the two scenes. Scenes are registered as
 * functions, so their contents are built when one is loaded and not here. DataDir tells the
 * template and map readers where their files are, with a built-in folder when the configuration
 * names none.
 */
#include "content/Builders.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "common/Layers.h"
#include "common/Scenes.h"
#include "platform/ads/LocalAds.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/net/NetClient.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"

namespace game {

namespace content {

std::string DataDir(sc::Runtime& runtime) { return runtime.config().GetString("paths.data", SC_DATA_DIR); }

void InstallServices(sc::Runtime& runtime, sc::NetHub* hub) {
    sc::Input& input = runtime.AddService<sc::Input>(runtime);
    sc::TouchControlsSource::Of(input, runtime);
    runtime.AddService<sc::Application>(runtime);
    runtime.AddService<sc::Screen>(runtime);
    runtime.AddService<sc::Audio>(runtime);
    runtime.AddService<sc::LocalAds>(runtime);
    // With a hub the client is built on that hub; without one it uses its own default constructor.
    if (hub)
        runtime.AddService<sc::NetClient>(runtime, *hub);
    else
        runtime.AddService<sc::NetClient>(runtime);
}

void RegisterGame(sc::Runtime& runtime) {
    RegisterComponentTypes(runtime);
    RegisterPlayerTemplate(runtime);
    RegisterSpawnables(runtime);
    RegisterEnemyTemplates(runtime);
    RegisterWeaponTemplates(runtime);
    RegisterGadgetTemplates(runtime);
    RegisterDeviceTemplates(runtime);
    RegisterSecurityTemplates(runtime);
    RegisterYardTemplates(runtime);
    runtime.RegisterScene(scenes::Menu, "MenuScene", [](sc::Scene& s) {
        // Layers are set up before anything is built, because map building looks layer names up in
        // the scene.
        layers::Setup(s);
        BuildMenuScene(s);
    });
    runtime.RegisterScene(scenes::Mission, "MissionScene", [](sc::Scene& s) {
        layers::Setup(s);
        BuildMissionScene(s);
    });
}

}  // namespace content
}  // namespace game
