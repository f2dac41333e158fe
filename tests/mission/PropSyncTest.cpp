// A map's loose props in a room of two: the host's copy is the one that tumbles, and the
// guest's copy stands where the host says.
#include <gtest/gtest.h>

#include "content/Builders.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "mission/MissionFixture.h"
#include "weapons/Props.h"

namespace game::test {
namespace {

TEST_F(Peers, APropKnockedOnTheHostIsWhereTheHostSaysOnTheGuestsPeer) {
    Room room = HostAndClient();
    for (Device* d : {&room.host, &room.client}) {
        content::RegisterWeaponTemplates(*d->rt);
        auto batch = d->scene().BeginBatch();
        content::SolidBox(d->scene(), nullptr, "Floor", {0, -0.5f, 200}, {40, 1, 40}, {}, layers::Ground, "Floor",
                          sc::Color::white());
    }
    sc::GameObject* crate = room.host.net->NetSpawnRoomObject("Spawnables/Crate", {0, 0, 200}, sc::Quat::identity(), 0);
    ASSERT_NE(crate, nullptr);
    Step(30);
    sc::NetView* view = room.client.net->FindView(crate->GetComponent<sc::NetView>()->viewId());
    ASSERT_NE(view, nullptr);
    Props& host = *crate->GetComponent<Props>();
    Props& guest = *view->GetComponent<Props>();
    auto* guestBody = view->GetComponent<sc::Rigidbody>();

    // A knock on the guest's own copy does not set it moving on its own.
    guest.KnockBack();
    Step();
    EXPECT_TRUE(guestBody->isKinematic);

    host.KnockBack();
    crate->GetComponent<sc::Rigidbody>()->SetVelocity({4, 3, 1});
    for (int f = 0; f < 60 * 3; ++f) {
        Step();
        EXPECT_TRUE(guestBody->isKinematic) << "frame " << f;
    }
    const sc::Vec3 at = crate->transform().position();
    EXPECT_GT((at - sc::Vec3(0, 0, 200)).magnitude(), 1.0f) << "the host's copy flew";
    EXPECT_LT((view->transform().position() - at).magnitude(), 0.05f) << sc::ToString(view->transform().position());
    EXPECT_LT(sc::Quat::Angle(view->transform().rotation(), crate->transform().rotation()), 2.0f);
}

}  // namespace
}  // namespace game::test
