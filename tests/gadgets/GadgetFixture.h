#pragma once
// Devices joined by the in-process hub, each with the mini mission, the shipped guard,
// weapon and gadget templates and a floor of its own around kArea, stepped together.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/Layers.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "mission/MissionFixture.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Scene.h"
#include "weapons/DestroyIn.h"

namespace game::test {

class GadgetPeers : public Peers {
protected:
    static constexpr sc::Vec3 kArea{0, 0, 200};

    /// A device with every template this folder needs and a floor at y = 0 around kArea.
    Device& Start(uint64_t seed) {
        Device& d = AddDevice(seed);
        content::RegisterEnemyTemplates(*d.rt);
        content::RegisterWeaponTemplates(*d.rt);
        content::RegisterGadgetTemplates(*d.rt);
        content::RegisterPlayerTemplate(*d.rt);
        Solid(d, "Floor", kArea + sc::Vec3{0, -0.5f, 0}, {80, 1, 80});
        return d;
    }
    Room Two() {
        Device& host = Start(1);
        Device& client = Start(2);
        Join(host);
        Join(client);
        OwnBody(host, -35);
        OwnBody(client, 35);
        return {host, client};
    }

    /// The device's own player body, far off at the back of the floor (`x` across it): a
    /// peer's blasts, shots and mine triggers count only from a peer that has one.
    static void OwnBody(Device& d, float x) {
        EXPECT_NE(d.net->NetSpawn(content::kPlayerTemplate, kArea + sc::Vec3{x, 0.5f, 35}, sc::Quat::identity()),
                  nullptr);
    }
    /// A wall or floor (blocks sight) on one device, at `center` (world).
    static sc::GameObject& Solid(Device& d, const std::string& name, sc::Vec3 center, sc::Vec3 size) {
        auto batch = d.scene().BeginBatch();
        return content::SolidBox(d.scene(), nullptr, name, center, size, {}, layers::Ground, "Wall",
                                 sc::Color::white());
    }
    /// A plain object with a solid box and component T, for stand-ins.
    template <class T>
    static T& Thing(Device& d, sc::Vec3 at, sc::Vec3 size = {0.4f, 0.4f, 0.4f}) {
        sc::GameObject& o = d.scene().CreateObject(T::StaticType().name());
        o.transform().localPosition = at;
        o.AddComponent<sc::BoxCollider>().size = size;
        return o.AddComponent<T>();
    }

    void Run(float seconds) { Step(static_cast<int>(seconds * 60 + 0.5f)); }

    static uint32_t IdOf(const sc::GameObject& o) { return o.GetComponent<sc::NetView>()->viewId(); }
    static sc::GameObject* CopyOn(Device& d, uint32_t id) {
        sc::NetView* v = d.net->FindView(id);
        return v ? &v->gameObject() : nullptr;
    }
    template <class T>
    static T* On(Device& d, uint32_t id) {
        sc::GameObject* o = CopyOn(d, id);
        return o ? o->GetComponent<T>() : nullptr;
    }
    /// Live local effect copies named `name` on `d`.
    static int Effects(Device& d, const std::string& name) {
        int n = 0;
        for (DestroyIn* e : d.scene().FindObjectsOfType<DestroyIn>()) n += e->gameObject().name == name;
        return n;
    }
};

}  // namespace game::test
