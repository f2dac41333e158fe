/*
 * Pins down the order of component callbacks and when scene changes take effect. Recorder
 * components write their callbacks into a journal owned by the fixture; a test makes a change or
 * steps the runtime, then takes the journal and compares it with the expected sequence. Taking
 * empties the journal, so each comparison covers only what happened since the last one. Other
 * tests cover lookup, templates, scene loading and the separation of two runtimes.
 */
#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

using namespace sc;

namespace {

// Records every lifecycle call as "name:Event" into a journal the test owns.
class Recorder : public Component {
    SC_COMPONENT(Recorder)
public:
    std::vector<std::string>* journal = nullptr;
    std::string label = "r";
    int updates = 0;

    // Without a journal the event is dropped, so the journal has to be set before Awake runs; that
    // is why recorders are built inside a batch or by a builder the runtime batches.
    void Note(const char* what) { if (journal) journal->push_back(label + ":" + what); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { ++updates; Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Ping() { Note("Ping"); }
    // ScheduleCall finds its target by name, so Ping has to be registered here before the tests
    // can schedule it.
    static void Reflect(TypeBuilder<Recorder>& t) { t.method("Ping", &Recorder::Ping); }
};

struct SceneFixture : ::testing::Test {
    std::vector<std::string> journal;  // outlives the runtime: teardown still writes to it
    Runtime rt;
    Scene& scene() { return rt.scene(); }
    // The batch holds back Awake and OnEnable until it closes on return. By then journal and label
    // are set, so both events are recorded under the right name.
    Recorder& Make(const std::string& label, Transform* parent = nullptr) {
        auto batch = scene().BeginBatch();
        GameObject& o = scene().CreateObject(label, parent);
        auto& r = o.AddComponent<Recorder>();
        r.journal = &journal;
        r.label = label;
        return r;
    }
    std::vector<std::string> Take() { auto j = journal; journal.clear(); return j; }
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(SceneFixture, ALifetimeRunsInTheDocumentedOrder) {
    // With the fixed step equal to the frame time, one frame brings exactly one FixedUpdate.
    rt.time().fixedDeltaTime = 1.0f / 60.0f;
    Recorder& r = Make("a");
    EXPECT_EQ(Take(), (V{"a:Awake", "a:OnEnable"}));  // awoken when the batch closes
    // A delay of 0 does not run the call on the spot: it waits for the next frame and comes
    // between Update and LateUpdate.
    r.ScheduleCall("Ping", 0);
    rt.Frame(1.0f / 60.0f);
    EXPECT_EQ(Take(), (V{"a:Start", "a:FixedUpdate", "a:Update", "a:Ping", "a:LateUpdate"}));
    scene().Destroy(r.gameObject());
    EXPECT_TRUE(Take().empty());  // deferred to the end of the frame
    // The marked object gets no Start, Update or LateUpdate in this frame, only its two closing
    // events.
    rt.Frame(1.0f / 60.0f);
    EXPECT_EQ(Take(), (V{"a:OnDisable", "a:OnDestroy"}));
}

TEST_F(SceneFixture, BatchedBuildersSetFieldsBeforeAwake) {
    struct Probe : Component {
        int speed = 1;
        int seenInAwake = -1;
        void Awake() override { seenInAwake = speed; }
    };
    Probe* p;
    {
        auto batch = scene().BeginBatch();
        p = &scene().CreateObject("p").AddComponent<Probe>();
        p->speed = 7;
    }
    // The field was set after AddComponent but before the batch closed, so Awake saw 7 and not the
    // default 1.
    EXPECT_EQ(p->seenInAwake, 7);
    Probe& q = scene().CreateObject("q").AddComponent<Probe>();  // outside a batch: at once
    EXPECT_EQ(q.seenInAwake, 1);
}

TEST_F(SceneFixture, InactiveObjectsWaitForActivationAndGetNoUpdates) {
    GameObject* o;
    {
        auto batch = scene().BeginBatch();
        o = &scene().CreateObject("a");
        o->SetActive(false);
        auto& r = o->AddComponent<Recorder>();
        r.journal = &journal;
        r.label = "a";
    }
    // Even Awake is held back while the object is inactive, so three whole frames leave the
    // journal empty.
    rt.Run(3);
    EXPECT_TRUE(Take().empty());
    o->SetActive(true);
    EXPECT_EQ(Take(), (V{"a:Awake", "a:OnEnable"}));
    o->SetActive(false);
    EXPECT_EQ(Take(), (V{"a:OnDisable"}));
    o->SetActive(true);
    EXPECT_EQ(Take(), (V{"a:OnEnable"}));  // Awake only once
}

TEST_F(SceneFixture, ParentDeactivationReachesTheSubtreeAndDisabledComponentsSkipUpdate) {
    Recorder& parent = Make("p");
    Recorder& child = Make("c", &parent.transform());
    rt.Frame(1.0f / 60.0f);
    Take();
    parent.gameObject().SetActive(false);
    EXPECT_FALSE(child.gameObject().activeInHierarchy());
    // The child's own active flag was not touched; it is disabled through its parent, and the
    // parent's event comes first.
    EXPECT_EQ(Take(), (V{"p:OnDisable", "c:OnDisable"}));
    parent.gameObject().SetActive(true);
    Take();
    child.SetEnabled(false);
    int before = child.updates;
    rt.Run(2);
    EXPECT_EQ(child.updates, before);
    // One update in the first frame and two in Run(2) make 3; disabling the child does not affect
    // its parent.
    EXPECT_EQ(parent.updates, 3);
}

TEST_F(SceneFixture, ComponentsAddedDuringUpdateStartAndUpdateNextFrame) {
    struct Spawner : Component {
        Recorder* made = nullptr;
        std::vector<std::string>* journal = nullptr;
        void Update() override {
            // Spawns once only, so the second frame shows the life of that one recorder.
            if (made) return;
            auto batch = scene().BeginBatch();
            made = &scene().CreateObject("late").AddComponent<Recorder>();
            made->journal = journal;
            made->label = "late";
        }
    };
    auto& s = scene().CreateObject("s").AddComponent<Spawner>();
    s.journal = &journal;
    rt.time().fixedDeltaTime = 1.0f;  // keep fixed steps out of this test
    rt.Frame(1.0f / 60.0f);
    // Awake and OnEnable run inside the spawning frame, but Start, Update and even LateUpdate wait
    // for the next one.
    EXPECT_EQ(Take(), (V{"late:Awake", "late:OnEnable"}));
    rt.Frame(1.0f / 60.0f);
    EXPECT_EQ(Take(), (V{"late:Start", "late:Update", "late:LateUpdate"}));
}

TEST_F(SceneFixture, DestroyIsDeferredTakesTheSubtreeAndInvalidatesIds) {
    Recorder& parent = Make("p");
    Recorder& child = Make("c", &parent.transform());
    rt.Frame(1.0f / 60.0f);
    Take();
    // The ids are taken before the destroy because the references may not be used once the objects
    // are freed.
    ObjectId pid = parent.gameObject().id(), cid = child.gameObject().id();
    scene().Destroy(parent.gameObject());
    scene().Destroy(parent.gameObject());  // twice is harmless
    EXPECT_TRUE(parent.gameObject().destroyed());
    EXPECT_TRUE(child.gameObject().destroyed());
    // Lookups by id and by name fail as soon as the object is marked, although it is still in
    // memory until the frame ends.
    EXPECT_EQ(scene().Get(pid), nullptr);
    EXPECT_EQ(scene().Find("p"), nullptr);
    rt.Frame(1.0f / 60.0f);
    // The whole subtree is disabled before any of it gets OnDestroy, and parents come before
    // children in both passes.
    EXPECT_EQ(Take(), (V{"p:OnDisable", "c:OnDisable", "p:OnDestroy", "c:OnDestroy"}));
    EXPECT_EQ(scene().Get(cid), nullptr);
    EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(SceneFixture, TimedDestroyWaitsForScaledTime) {
    Recorder& r = Make("a");
    ObjectId id = r.gameObject().id();
    rt.time().timeScale = 0.5f;
    scene().Destroy(r.gameObject(), 1.0f);
    rt.Run(100, 0.019f);  // 0.95 s of scaled time
    EXPECT_NE(scene().Get(id), nullptr);
    // Ten more frames add 10 * 0.019 * 0.5 = 0.095 s, which brings scaled time to 1.045 s, past
    // the 1 s delay.
    rt.Run(10, 0.019f);
    EXPECT_EQ(scene().Get(id), nullptr);
}

TEST_F(SceneFixture, FindsByNameTagTypeAndPath) {
    Recorder& a = Make("root");
    Recorder& b = Make("arm", &a.transform());
    Make("hand", &b.transform()).gameObject().SetTag("Player");
    EXPECT_EQ(scene().Find("root/arm/hand"), scene().FindWithTag("Player"));
    EXPECT_EQ(scene().Find("root/leg"), nullptr);
    EXPECT_EQ(scene().FindObjectsOfType<Recorder>().size(), 3u);
    // The search starts at the object itself, so root finds its own recorder before that of arm or
    // hand.
    EXPECT_EQ(a.GetComponentInChildren<Recorder>(), &a);
    EXPECT_EQ(scene().Find("root/arm/hand")->GetComponentInParent<Recorder>()->label, "hand");
    b.gameObject().SetActive(false);
    EXPECT_EQ(scene().FindWithTag("Player"), nullptr);  // inactive objects are not found
    EXPECT_EQ(scene().FindObjectsOfType<Recorder>(true).size(), 3u);
    // Deactivating arm also hides hand below it, which leaves only root's recorder; the search
    // with true above still counts all three.
    EXPECT_EQ(a.gameObject().GetComponentsInChildren<Recorder>().size(), 1u);
}

TEST_F(SceneFixture, TemplatesInstantiateAtAPoseAndUnknownPathsAreLogged) {
    rt.templates().Register("Spawnables/Crate", [this](Scene& s) -> GameObject& {
        GameObject& o = s.CreateObject("Crate");
        // The journal is set after AddComponent, yet Awake is recorded below: Instantiate must
        // hold back activation until the builder returns.
        auto& r = o.AddComponent<Recorder>();
        r.journal = &journal;
        r.label = "crate";
        s.CreateObject("Lid", &o.transform()).transform().localPosition = {0, 1, 0};
        return o;
    });
    GameObject* o = scene().Instantiate("Spawnables/Crate", {1, 2, 3}, Quat::Euler(0, 90, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Take(), (V{"crate:Awake", "crate:OnEnable"}));
    Transform* lid = o->transform().Find("Lid");
    ASSERT_NE(lid, nullptr);
    // The lid sits 1 above a crate at height 2, giving 3. Turning 90 degrees about the vertical
    // axis does not change that.
    EXPECT_NEAR(lid->position().y, 3.0f, 1e-5f);
    rt.log().StartCapture();
    EXPECT_EQ(scene().Instantiate("Spawnables/Nothing"), nullptr);
    EXPECT_TRUE(rt.log().Contains("Spawnables/Nothing", LogLevel::Error));
}

TEST_F(SceneFixture, SceneLoadIsDeferredToTheEndOfTheFrame) {
    int builds = 0;
    rt.RegisterScene(0, "MenuScene", [&](Scene& s) {
        ++builds;
        auto& r = s.CreateObject("menu").AddComponent<Recorder>();
        r.journal = &journal;
        r.label = "menu";
    });
    rt.RegisterScene(1, "MissionScene", [](Scene&) {});
    // Called between frames, the load takes effect at once, so the name and the events can be
    // checked without running a frame.
    rt.LoadScene(0);
    EXPECT_EQ(rt.scene().name(), "MenuScene");
    EXPECT_EQ(Take(), (V{"menu:Awake", "menu:OnEnable"}));

    struct Loader : Component {
        void Update() override { runtime().LoadScene(0); }
    };
    // The loader is added by hand and not by the builder, so the rebuilt scene has none and does
    // not reload itself again.
    rt.scene().CreateObject("loader").AddComponent<Loader>();
    rt.Frame(1.0f / 60.0f);
    // The old copy finished its frame, was torn down, and a fresh one was built.
    EXPECT_EQ(Take(), (V{"menu:Start", "menu:Update", "menu:LateUpdate", "menu:OnDisable",
                         "menu:OnDestroy", "menu:Awake", "menu:OnEnable"}));
    EXPECT_EQ(builds, 2);
    // Both loads of index 0 count, and each one ran the builder anew.
    EXPECT_EQ(rt.sceneLoads(), 2);

    rt.log().StartCapture();
    // No scene has index 9, so the request is logged as an error and the current scene stays.
    rt.LoadScene(9);
    EXPECT_TRUE(rt.log().Contains("build index 9", LogLevel::Error));
    EXPECT_EQ(rt.scene().name(), "MenuScene");
}

TEST(Runtimes, TwoDevicesInOneProcessShareNothing) {
    RuntimeSettings s;
    s.seed = 5;
    Runtime a(s), b(s);
    // Equal seeds give equal first numbers, and drawing from a does not advance b.
    EXPECT_EQ(a.random().NextU32(), b.random().NextU32());
    a.random().NextU32();
    a.prefs().SetInt("Money", 90);
    EXPECT_EQ(b.prefs().GetInt("Money"), 0);
    a.scene().CreateObject("only-in-a");
    EXPECT_EQ(b.scene().Find("only-in-a"), nullptr);
    a.time().timeScale = 0.3f;
    a.Run(10);
    b.Run(10);
    // a advances 0.3 * 10 / 60 = 0.05 s while b, at normal scale, advances about 0.167 s, so the
    // time scale is not shared.
    EXPECT_NEAR(a.time().time(), 0.3 * 10 / 60.0, 1e-6);
    EXPECT_NEAR(b.time().time(), 10 / 60.0, 1e-6);
}
