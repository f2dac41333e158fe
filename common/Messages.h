#pragma once
// The one catalogue of what peers exchange: every remote call (name, addressing mode,
// argument types), the room property, the networked spawn paths. Handlers are registered
// and calls are sent through these entries, so a name or an argument list cannot drift
// between sender and handler: both are checked at compile time.
#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/net/NetTypes.h"
#include "platform/scene/TypeInfo.h"
#include "platform/scene/Value.h"

namespace game {

struct Message {
    std::string_view name;
    sc::RpcTarget mode;
    uint8_t argc = 0;
    std::array<sc::ValueType, 2> args{};
};

namespace msg {
using sc::RpcTarget;
using VT = sc::ValueType;
constexpr Message M(std::string_view n, RpcTarget t) { return {n, t, 0, {}}; }
constexpr Message M(std::string_view n, RpcTarget t, VT a) { return {n, t, 1, {a, VT::Int}}; }
constexpr Message M(std::string_view n, RpcTarget t, VT a, VT b) { return {n, t, 2, {a, b}}; }

// Mission flow
inline constexpr Message readyUp = M("readyUp", RpcTarget::ToAll);
inline constexpr Message MovetoLevelStart = M("MovetoLevelStart", RpcTarget::ToAll);
inline constexpr Message GotDownedRPC = M("GotDownedRPC", RpcTarget::ToHost);
inline constexpr Message MissionFailedRPC = M("MissionFailedRPC", RpcTarget::ToAll);

// Player body, sent by its owner
inline constexpr Message DownedRPC = M("DownedRPC", RpcTarget::ToAll);
inline constexpr Message ReviveRPC = M("ReviveRPC", RpcTarget::ToAll);
inline constexpr Message WeaponSwitchRPC = M("WeaponSwitchRPC", RpcTarget::ToOthersBuffered, VT::Int);
// A bot's body carries its own name: the owner's nickname is the host's.
inline constexpr Message BotNameRPC = M("BotNameRPC", RpcTarget::ToOthersBuffered, VT::String);
inline constexpr Message SetFireRateRPC = M("SetFireRateRPC", RpcTarget::ToAllBuffered, VT::Float, VT::String);
inline constexpr Message IsShootTrue = M("IsShootTrue", RpcTarget::ToAll);
inline constexpr Message IsShootFalse = M("IsShootFalse", RpcTarget::ToAll);
inline constexpr Message ReloadRPC = M("ReloadRPC", RpcTarget::ToAll);
inline constexpr Message VaultRPC = M("VaultRPC", RpcTarget::ToAll);
inline constexpr Message ShootGrappleRPC = M("ShootGrappleRPC", RpcTarget::ToAll);
inline constexpr Message HookStartRPC = M("HookStartRPC", RpcTarget::ToOthers, VT::Vec3);
inline constexpr Message HookEndRPC = M("HookEndRPC", RpcTarget::ToOthers);
inline constexpr Message KnifeAnimationGFXRP = M("KnifeAnimationGFXRP", RpcTarget::ToAll);
inline constexpr Message ThrowAnimationGFXRP = M("ThrowAnimationGFXRP", RpcTarget::ToAll);
inline constexpr Message PlaceRPC = M("PlaceRPC", RpcTarget::ToAll);
inline constexpr Message DetonateRPC = M("DetonateRPC", RpcTarget::ToAll);
inline constexpr Message OpenShieldRPC = M("OpenShieldRPC", RpcTarget::ToAll);
inline constexpr Message RiotShieldOpenRPC = M("RiotShieldOpenRPC", RpcTarget::ToAll);
inline constexpr Message RiotShieldCloseRPC = M("RiotShieldCloseRPC", RpcTarget::ToAll);
inline constexpr Message PhoneOpenRPC = M("PhoneOpenRPC", RpcTarget::ToAll);
inline constexpr Message PhoneCloseRPC = M("PhoneCloseRPC", RpcTarget::ToAll);
inline constexpr Message GFXOff = M("GFXOff", RpcTarget::ToAllBufferedViaServer);
// Sent by two actions that nothing calls; no handler exists for them anywhere.
inline constexpr Message InvincibleOnRPC = M("InvincibleOnRPC", RpcTarget::ToAll);
inline constexpr Message InvincibleOffRPC = M("InvincibleOffRPC", RpcTarget::ToAll);
// The host's copy of a guard bullet met the raised shield: every copy of the body counts it.
inline constexpr Message RiotShieldHitRPC = M("RiotShieldHitRPC", RpcTarget::ToAll);

// Gadgets, traps, scenery and guards. One entry per name: classes that share a name
// (Mine, BarbedWire and EnemyCam's "DisableRPC"; Props and EnemyHealth's "GetDamageRPC")
// share its mode and arguments.
inline constexpr Message ExplodeRPC = M("ExplodeRPC", RpcTarget::ToAll);
inline constexpr Message DisableRPC = M("DisableRPC", RpcTarget::ToAll);
inline constexpr Message PlaceWireRPC = M("PlaceWireRPC", RpcTarget::ToAllBufferedViaServer);
inline constexpr Message FragmentRPC = M("FragmentRPC", RpcTarget::ToAll);
inline constexpr Message GetDamageRPC = M("GetDamageRPC", RpcTarget::ToAllBuffered, VT::Float);
inline constexpr Message BagTaken = M("BagTaken", RpcTarget::ToAllBufferedViaServer);
inline constexpr Message FlashedRPC = M("FlashedRPC", RpcTarget::ToAll, VT::Float);
inline constexpr Message LookAtRPC = M("LookAtRPC", RpcTarget::ToHost, VT::Vec3);
inline constexpr Message LookAroundRPC = M("LookAroundRPC", RpcTarget::ToAll);
inline constexpr Message ShootAnimRPC = M("ShootAnimRPC", RpcTarget::ToAll);
inline constexpr Message ReloadAnimRPC = M("ReloadAnimRPC", RpcTarget::ToAll);
inline constexpr Message GunSoundRPC = M("GunSoundRPC", RpcTarget::ToAll);
inline constexpr Message ShotRPC = M("ShotRPC", RpcTarget::ToAll);
inline constexpr Message ShootRPC = M("ShootRPC", RpcTarget::ToAll, VT::Vec3, VT::Vec3);
inline constexpr Message ShotgunBurstRPC = M("ShotgunBurstRPC", RpcTarget::ToAll, VT::Vec3, VT::Vec3);

inline constexpr Message kAll[] = {
    readyUp, MovetoLevelStart, GotDownedRPC, MissionFailedRPC, DownedRPC, ReviveRPC, WeaponSwitchRPC,
    SetFireRateRPC, IsShootTrue, IsShootFalse, ReloadRPC, VaultRPC, ShootGrappleRPC, HookStartRPC,
    HookEndRPC, KnifeAnimationGFXRP, ThrowAnimationGFXRP, PlaceRPC, DetonateRPC, OpenShieldRPC,
    RiotShieldOpenRPC, RiotShieldCloseRPC, PhoneOpenRPC, PhoneCloseRPC, GFXOff, InvincibleOnRPC,
    InvincibleOffRPC, RiotShieldHitRPC, ExplodeRPC, DisableRPC, PlaceWireRPC, FragmentRPC, GetDamageRPC, BagTaken,
    FlashedRPC, LookAtRPC, LookAroundRPC, ShootAnimRPC, ReloadAnimRPC, GunSoundRPC, ShotRPC, ShootRPC, ShotgunBurstRPC,
    BotNameRPC,
};
}  // namespace msg

/// The one room property: the chosen map index, written once by the host.
inline constexpr std::string_view kRoomIndexProperty = "roomIndex";

/// Networked spawn paths: a folder prefix and the template's name.
namespace spawn {
inline constexpr std::string_view Spawnables = "Spawnables/";
inline constexpr std::string_view Gadgets = "Gadgets/";
inline constexpr std::string_view ReviveCollider = "Gadgets/ReviveCollider";
inline constexpr std::string_view BloodImpact = "Blood Impact Prefab";
inline constexpr std::string_view ConcreteImpact = "Concrete Impact Prefab";
/// The guards' bullet, built by every peer from each guard's shot call ("ShootRPC").
inline constexpr std::string_view GuardBullet = "Bullet";
}  // namespace spawn

namespace detail {
template <class... A, size_t... I>
constexpr bool Matches(const Message& m, std::index_sequence<I...>) {
    return m.argc == sizeof...(A) && ((m.args[I] == sc::ValueTypeOf<std::remove_cvref_t<A>>::value) && ...);
}
}  // namespace detail

/// Registers `fn` as the handler of catalogue entry `M` in a class's method table; a handler
/// whose parameters differ from the entry's arguments does not compile. `sender` says who
/// may send it (sc::RpcSender).
template <const Message& M, class T, class U, class... A>
void Handle(sc::TypeBuilder<T>& t, void (U::*fn)(A...), sc::RpcSender sender = sc::RpcSender::Anyone) {
    static_assert(detail::Matches<A...>(M, std::index_sequence_for<A...>{}),
                  "handler parameters differ from the message catalogue");
    t.rpc(std::string(M.name), fn, sender);
}

}  // namespace game
