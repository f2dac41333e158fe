#pragma once
// A device with an empty scene, builders for bodies and colliders, and a component that
// records the notices its object receives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Runtime.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"

namespace sc::test {

/// Records every trigger and contact notice of its object as "enter <other object>",
/// "exit <other object>", "hit <other object>".
class Recorder : public Component {
    SC_COMPONENT(Recorder)
public:
    std::vector<std::string> events;
    std::vector<Collision> collisions;

    void OnTriggerEnter(Collider& other) override { events.push_back("enter " + other.gameObject().name); }
    void OnTriggerExit(Collider& other) override { events.push_back("exit " + other.gameObject().name); }
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("hit " + c.gameObject->name);
        collisions.push_back(c);
    }
    int Count(const std::string& e) const {
        int n = 0;
        for (auto& x : events) n += x == e;
        return n;
    }
};

class PhysicsFixture : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    Runtime runtime;
    Scene& scene() { return runtime.scene(); }
    PhysicsWorld& world() { return scene().system<PhysicsWorld>(); }

    /// One frame of exactly one physics step.
    void Step(int frames = 1) { runtime.Run(frames, kStep); }

    GameObject& Object(const std::string& name, Vec3 pos = {}, Transform* parent = nullptr) {
        GameObject& o = scene().CreateObject(name, parent);
        o.transform().SetPosition(pos);
        return o;
    }
    BoxCollider& Box(GameObject& o, Vec3 size = Vec3::one(), bool trigger = false) {
        auto& b = o.AddComponent<BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        return b;
    }
    /// A static box at `pos`.
    GameObject& StaticBox(const std::string& name, Vec3 pos, Vec3 size = Vec3::one(), int layer = 0) {
        GameObject& o = Object(name, pos);
        o.layer = layer;
        Box(o, size);
        return o;
    }
    /// A static box trigger at `pos` with a Recorder.
    GameObject& TriggerBox(const std::string& name, Vec3 pos, Vec3 size = Vec3::one()) {
        GameObject& o = Object(name, pos);
        Box(o, size, true);
        o.AddComponent<Recorder>();
        return o;
    }
    /// A dynamic body with a sphere, gravity as asked.
    Rigidbody& Ball(const std::string& name, Vec3 pos, float radius = 0.5f, bool gravity = true) {
        GameObject& o = Object(name, pos);
        auto& s = o.AddComponent<SphereCollider>();
        s.radius = radius;
        auto& rb = o.AddComponent<Rigidbody>();
        rb.useGravity = gravity;
        return rb;
    }
};

}  // namespace sc::test
