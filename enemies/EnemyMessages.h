#pragma once
// The remote calls of guards and bags, as the message catalogue (mission/Messages.h) lists
// them. Enemies sit below the mission folder and cannot include the catalogue, so its
// entries are repeated here and tests/enemies checks every one against it.
#include <string_view>

#include "platform/net/NetTypes.h"

namespace game::enemy_msg {

struct Wire {
    std::string_view name;
    sc::RpcTarget mode;
};

inline constexpr Wire GetDamageRPC{"GetDamageRPC", sc::RpcTarget::ToAllBuffered};
inline constexpr Wire BagTaken{"BagTaken", sc::RpcTarget::ToAllBufferedViaServer};
inline constexpr Wire FlashedRPC{"FlashedRPC", sc::RpcTarget::ToAll};
inline constexpr Wire LookAtRPC{"LookAtRPC", sc::RpcTarget::ToHost};
inline constexpr Wire LookAroundRPC{"LookAroundRPC", sc::RpcTarget::ToAll};
inline constexpr Wire ShootAnimRPC{"ShootAnimRPC", sc::RpcTarget::ToAll};
inline constexpr Wire ReloadAnimRPC{"ReloadAnimRPC", sc::RpcTarget::ToAll};
inline constexpr Wire GunSoundRPC{"GunSoundRPC", sc::RpcTarget::ToAll};

inline constexpr Wire kAll[] = {GetDamageRPC, BagTaken, FlashedRPC, LookAtRPC,
                                LookAroundRPC, ShootAnimRPC, ReloadAnimRPC, GunSoundRPC};

}  // namespace game::enemy_msg
