#pragma once
// One device with the remote cameras' shipped templates, a tagged wall or two and scripted
// touch input, stepped at a fixed frame time. No room: every copy is the local peer's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Gadgets.h"
#include "common/Layers.h"
#include "common/Tags.h"
#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace game::test {

inline constexpr float kFrame = 1.0f / 60.0f;

/// Stands in for the player: records what its devices told it.
class RecordingOwner : public sc::Component, public DeviceOwner {
    SC_COMPONENT(RecordingOwner)
public:
    std::vector<RemoteDevice::Kind> told;
    void DeviceDestroyed(RemoteDevice::Kind kind) override { told.push_back(kind); }
    void OnEnable() override { sc::Registry<DeviceOwner>::Of(scene()).Add(*this); }
    void OnDisable() override { sc::Registry<DeviceOwner>::Of(scene()).Remove(*this); }
    static void Reflect(sc::TypeBuilder<RecordingOwner>&) {}
};

/// A static box at `center` with `size`, tagged `tag` (a map's wall when "Wall").
inline sc::GameObject& StaticBox(sc::Scene& s, sc::Vec3 center, sc::Vec3 size, const std::string& tag,
                                 sc::Quat rotation = sc::Quat::identity()) {
    sc::GameObject& o = s.CreateObject("Box");
    o.layer = layers::Ground;
    o.SetTag(tag);
    o.transform().localPosition = center;
    o.transform().localRotation = rotation;
    o.AddComponent<sc::BoxCollider>().size = size;
    return o;
}

class DeviceStage : public ::testing::Test {
protected:
    std::unique_ptr<sc::Runtime> rt;

    void SetUp() override { Fresh(); }
    /// A new device, for each case of a table.
    void Fresh() {
        rt = std::make_unique<sc::Runtime>();
        rt->log().SetMinLevel(sc::LogLevel::Error);
        content::RegisterDeviceTemplates(*rt);
        layers::Setup(rt->scene());
    }
    sc::Scene& scene() { return rt->scene(); }
    sc::ScriptedInput& input() { return sc::ScriptedInput::Of(sc::Input::Of(*rt)); }
    sc::GameObject& Spawn(const std::string& path, sc::Vec3 at = {}, sc::Quat rotation = sc::Quat::identity()) {
        sc::GameObject* o = scene().Instantiate(path, at, rotation);
        EXPECT_NE(o, nullptr) << path << " is registered";
        return *o;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(kFrame);
    }
};

}  // namespace game::test
