#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

using namespace sc;

namespace {

class Target : public Component {
    SC_COMPONENT(Target)
public:
    int value = 7;
};

// Keeps a handle to another object's component and reads it every frame, as a name tag
// follows a camera.
class Watcher : public Component {
    SC_COMPONENT(Watcher)
public:
    Handle<Target> target;
    Handle<GameObject> other;
    int seen = 0, missed = 0;
    void Update() override {
        if (Target* t = target.get()) seen += t->value; else ++missed;
    }
};

class Listed : public Component {
    SC_COMPONENT(Listed)
public:
    void OnEnable() override { Registry<Listed>::Of(scene()).Add(*this); }
    void OnDisable() override { Registry<Listed>::Of(scene()).Remove(*this); }
};

TEST(HandleTest, AHandleToADestroyedComponentIsNullThenAndAfterItIsFreed) {
    Runtime rt;
    Scene& s = rt.scene();
    GameObject& a = s.CreateObject("camera");
    Target& t = a.AddComponent<Target>();
    Watcher& w = s.CreateObject("tag").AddComponent<Watcher>();
    w.target = &t;
    w.other = a;
    rt.Frame(1.f / 60);
    EXPECT_EQ(w.seen, 7);
    EXPECT_TRUE(w.target == &t);

    s.Destroy(a);
    EXPECT_EQ(w.target.get(), nullptr) << "marked for destruction counts as gone";
    EXPECT_FALSE(w.other);
    // Several frames after the free: reading the handle must not touch freed memory
    // (AddressSanitizer reports it if it does).
    for (int i = 0; i < 3; ++i) rt.Frame(1.f / 60);
    EXPECT_EQ(w.seen, 7);
    EXPECT_GE(w.missed, 3);
    EXPECT_TRUE(w.target.assigned());
}

TEST(HandleTest, AReusedSlotDoesNotReviveAnOldHandle) {
    Runtime rt;
    Scene& s = rt.scene();
    GameObject& a = s.CreateObject("a");
    Handle<Target> old = &a.AddComponent<Target>();
    s.Destroy(a);
    rt.Frame(1.f / 60);
    // The freed slot goes to the next component; the old handle must not see it.
    Target& fresh = s.CreateObject("b").AddComponent<Target>();
    EXPECT_EQ(old.get(), nullptr);
    Handle<Target> now = fresh;
    EXPECT_EQ(now.get(), &fresh);
    EXPECT_FALSE(old == now);
}

TEST(HandleTest, AComponentDestroyedAloneLeavesItsObjectsHandleValid) {
    Runtime rt;
    Scene& s = rt.scene();
    GameObject& a = s.CreateObject("a");
    Target& t = a.AddComponent<Target>();
    Handle<Target> ht = t;
    Handle<GameObject> ho = a;
    s.DestroyComponent(t);
    rt.Frame(1.f / 60);
    EXPECT_EQ(ht.get(), nullptr);
    EXPECT_EQ(ho.get(), &a);
    Handle<Target> none;
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.assigned());
}

TEST(HandleTest, HandlesResolveToNothingWhileTheirSceneIsTornDown) {
    // A component whose OnDestroy reads a handle to a component destroyed in the same
    // teardown must see null, not freed memory.
    struct Reader : Component {
        Handle<Target> target;
        bool* sawNull = nullptr;
        void OnDestroy() override { *sawNull = target.get() == nullptr; }
    };
    bool sawNull = false;
    {
        Runtime rt;
        Scene& s = rt.scene();
        Target& t = s.CreateObject("t").AddComponent<Target>();  // torn down first
        Reader& r = s.CreateObject("r").AddComponent<Reader>();
        r.target = t;
        r.sawNull = &sawNull;
        rt.Frame(1.f / 60);
    }
    EXPECT_TRUE(sawNull);
}

TEST(RegistryTest, KeepsTheActiveAndEnabledInstancesInEnableOrder) {
    Runtime rt;
    Scene& s = rt.scene();
    GameObject& a = s.CreateObject("a");
    GameObject& b = s.CreateObject("b");
    GameObject& c = s.CreateObject("c");
    Listed& la = a.AddComponent<Listed>();
    Listed& lb = b.AddComponent<Listed>();
    Listed& lc = c.AddComponent<Listed>();
    auto& reg = Registry<Listed>::Of(s);
    EXPECT_EQ(reg.items(), (std::vector<Listed*>{&la, &lb, &lc}));
    b.SetActive(false);
    lc.SetEnabled(false);
    EXPECT_EQ(reg.items(), (std::vector<Listed*>{&la}));
    b.SetActive(true);
    s.Destroy(a);
    rt.Frame(1.f / 60);
    EXPECT_EQ(reg.items(), (std::vector<Listed*>{&lb}));
}

}  // namespace
