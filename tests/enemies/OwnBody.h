#pragma once
// A device's own player body from the shipped template: what a peer needs for its shots,
// blasts and flashes to count with the guards (enemies/RemoteCaller.h).
#include "content/Content.h"
#include "mission/MissionFixture.h"

namespace game::test {

/// Every peer of the room must have the player template registered.
inline sc::GameObject* OwnBody(Device& d, sc::Vec3 at) {
    sc::GameObject* body = d.net->NetSpawn(content::kPlayerTemplate, at, sc::Quat::identity());
    EXPECT_NE(body, nullptr);
    return body;
}

}  // namespace game::test
