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
    ExpectVec(c.position(), {12, 0, 0});  // forward of a yawed, scaled parent
    ExpectVec(c.forward(), {1, 0, 0});
    ExpectVec(p.InverseTransformPoint(p.TransformPoint({1, 2, 3})), {1, 2, 3});
    ExpectVec(p.TransformDirection({0, 0, 1}), {1, 0, 0});  // scale ignored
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
        ExpectVec(c.position(), stays ? Vec3{1, 0, 0} : Vec3{-1, 0, 5});
        c.SetParent(nullptr, true);
        ExpectVec(c.position(), stays ? Vec3{1, 0, 0} : Vec3{-1, 0, 5});
    }
    rt.log().StartCapture();
    Transform& child = rt.scene().CreateObject("child", &p).transform();
    p.SetParent(&child);
    EXPECT_EQ(p.parent(), nullptr);
    EXPECT_TRUE(rt.log().Contains("descendant", LogLevel::Error));
}
