/*
 * Checks how local poses combine through parents, what re-parenting does to the world pose, and
 * how changes are noticed, by a growing version number or by a list of written objects. Each test
 * builds a small hierarchy in its own Runtime, writes local fields or calls setters, and then
 * reads the result. The tests of the version and of the list are chains: each check starts from
 * the state the previous one left, so their steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include "TestMath.h"
#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

using namespace sc;

using sc::test::ExpectVec;

TEST(Transform, ChildPoseComposesThroughTheParent) {
    Runtime rt;
    Transform& p = rt.scene().CreateObject("p").transform();
    Transform& c = rt.scene().CreateObject("c", &p).transform();
    p.localPosition = {10, 0, 0};
    p.localRotation = Quat::Euler(0, 90, 0);
    p.localScale = {2, 2, 2};
    c.localPosition = {0, 0, 1};
    // Scale first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), the yaw of 90
    // degrees turns it to (2, 0, 0), and the parent's 10 in x makes 12.
    ExpectVec(c.position(), {12, 0, 0});  // forward of a yawed, scaled parent
    ExpectVec(c.forward(), {1, 0, 0});
    ExpectVec(p.InverseTransformPoint(p.TransformPoint({1, 2, 3})), {1, 2, 3});
    ExpectVec(p.TransformDirection({0, 0, 1}), {1, 0, 0});  // scale ignored
    // A vector takes the parent's scale and rotation but not its position, hence 2 and not 12.
    ExpectVec(p.TransformVector({0, 0, 1}), {2, 0, 0});
    ExpectVec(p.InverseTransformDirection({1, 0, 0}), {0, 0, 1});
    c.SetPosition({0, 5, 0});
    ExpectVec(c.position(), {0, 5, 0});
}

TEST(Transform, ReparentingKeepsOrDropsTheWorldPose) {
    Runtime rt;
    Transform& p = rt.scene().CreateObject("p").transform();
    p.localPosition = {0, 0, 5};
    p.localRotation = Quat::Euler(0, 180, 0);
    for (bool stays : {true, false}) {
        Transform& c = rt.scene().CreateObject("c").transform();
        c.localPosition = {1, 0, 0};
        c.SetParent(&p, stays);
        // When the pose is dropped, the local (1, 0, 0) is read in the parent's frame: half a turn
        // makes it (-1, 0, 0), and the parent's position adds 5 in z.
        ExpectVec(c.position(), stays ? Vec3{1, 0, 0} : Vec3{-1, 0, 5});
        // Leaving the parent with true must keep whatever world pose the child had at that moment,
        // in both cases.
        c.SetParent(nullptr, true);
        ExpectVec(c.position(), stays ? Vec3{1, 0, 0} : Vec3{-1, 0, 5});
    }
    rt.log().StartCapture();
    Transform& child = rt.scene().CreateObject("child", &p).transform();
    // This would close a loop of parents. It is refused with an error and p stays a root.
    p.SetParent(&child);
    EXPECT_EQ(p.parent(), nullptr);
    EXPECT_TRUE(rt.log().Contains("descendant", LogLevel::Error));
}

TEST(Transform, HierarchyVersionGrowsWithAnyChangeUpTheChainAndOnlyThen) {
    Runtime rt;
    Scene& s = rt.scene();
    Transform& a = s.CreateObject("a").transform();
    Transform& b = s.CreateObject("b", &a).transform();
    Transform& c = s.CreateObject("c", &b).transform();
    Transform& other = s.CreateObject("other").transform();
    uint64_t seen = c.hierarchyVersion();
    EXPECT_EQ(c.hierarchyVersion(), seen) << "reading changes nothing";
    // Compares with the last version seen and then moves that mark, so each call answers only for
    // the writes since the call before. A second call in a row would return false.
    auto changed = [&] {
        const uint64_t v = c.hierarchyVersion();
        const bool grew = v > seen;
        seen = v;
        return grew;
    };
    // Writes through the fields themselves count, at every level, as do the setters.
    c.localPosition.x = 1;
    EXPECT_TRUE(changed());
    a.localRotation = Quat::Euler(0, 30, 0);
    EXPECT_TRUE(changed()) << "a grandparent turned";
    b.localScale.y = 2;
    EXPECT_TRUE(changed()) << "a parent grew";
    a.SetPosition({0, 0, 4});
    EXPECT_TRUE(changed());
    // An assignment alone is not a change; the values have to differ.
    a.localPosition = a.localPosition;
    other.localPosition = {9, 9, 9};
    EXPECT_FALSE(changed()) << "the same values, or a transform outside the chain";

    // Re-parenting: the new chain's sum may be far below the old one; it still grows.
    for (int i = 0; i < 50; ++i) (void)a.hierarchyVersion(), a.localPosition.x += 1;  // a climbs
    EXPECT_TRUE(changed());
    // c itself is not written here: its parent b moves, and the version of c must still grow
    // although other has changed far less often than a.
    b.SetParent(&other, false);
    EXPECT_TRUE(changed()) << "moved to a fresh chain";
    b.SetParent(&a, false);
    EXPECT_TRUE(changed()) << "and back";
    const uint64_t underA = c.hierarchyVersion();
    c.SetParent(nullptr, true);
    EXPECT_GT(c.hierarchyVersion(), underA) << "a root now";
}

// What a watcher takes each step: the watched transforms written since, each once, found
// through any ancestor's write, and nothing else.
TEST(Transform, WrittenWatchedTransformsAreListedOncePerTake) {
    Runtime rt;
    Scene& s = rt.scene();
    GameObject& root = s.CreateObject("root");
    GameObject& mid = s.CreateObject("mid", &root.transform());
    GameObject& leaf = s.CreateObject("leaf", &mid.transform());
    GameObject& plain = s.CreateObject("plain", &root.transform());
    GameObject& elsewhere = s.CreateObject("elsewhere");
    leaf.transform().Watch(1);
    elsewhere.transform().Watch(1);
    std::vector<ObjectId> taken;
    // Returns a copy of the list, so a result stays as it was when the next take refills taken.
    auto take = [&] {
        Transform::TakeWritten(s, taken);
        return taken;
    };
    // Clears what building the hierarchy may have recorded; its result is left unchecked on
    // purpose, as it is only the starting point.
    take();

    root.transform().SetPosition({1, 0, 0});
    root.transform().localRotation = Quat::Euler(0, 90, 0);
    mid.transform().localScale = {2, 2, 2};
    // plain is written but not watched, and it is a sibling branch of leaf, so it must neither be
    // listed nor cause a listing.
    plain.transform().localPosition = {3, 3, 3};
    EXPECT_EQ(take(), std::vector<ObjectId>{leaf.id()}) << "once, through its ancestors";
    EXPECT_TRUE(take().empty());
    mid.transform().localPosition = {0, 1, 0};
    EXPECT_EQ(take(), std::vector<ObjectId>{leaf.id()}) << "and again after each take";

    // From here on leaf hangs under elsewhere, which is why the layer write further down lists
    // both objects.
    leaf.transform().SetParent(&elsewhere.transform());
    EXPECT_EQ(take().size(), 1u) << "a re-parenting is a write";
    root.transform().localPosition = {5, 0, 0};
    EXPECT_TRUE(take().empty()) << "its old ancestors no longer reach it";
    elsewhere.layer = 4;
    EXPECT_EQ(take(), (std::vector<ObjectId>{elsewhere.id(), leaf.id()})) << "a layer is told as a write";

    // Takes back the Watch(1) from the start; the argument is a step up or down, not an on and off
    // flag.
    leaf.transform().Watch(-1);
    elsewhere.transform().Watch(-1);
    elsewhere.transform().localPosition = {1, 1, 1};
    EXPECT_TRUE(take().empty()) << "unwatched";
}
