#include "bots/BotBrain.h"

#include <algorithm>
#include <cmath>

#include "bots/NavMesh.h"
#include "common/BodyInput.h"
#include "common/DetectObstruction.h"
#include "common/GadgetTable.h"
#include "common/MissionAccess.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "player/FirstPersonController.h"
#include "player/GadgetBelt.h"
#include "player/Player.h"
#include "weapons/GunScript.h"

namespace game {
namespace {

constexpr float kSenseEvery = 0.2f;   // seconds between looks around
constexpr float kReplanEvery = 1.0f;  // seconds between paths to a goal that holds still
constexpr float kFireCone = 2.5f;     // degrees off the aimed point at which a shot is taken
constexpr float kThrowCone = 5.0f;
constexpr float kAimRedraw = 0.4f;    // seconds an aim error holds
constexpr float kLeaderMoved = 1.0f;  // metres that end the leader's idling
constexpr float kHuntFor = 20.0f;     // seconds before a hunt point is given up

sc::Vec3 Flat(sc::Vec3 v) { return {v.x, 0, v.z}; }

float YawOf(sc::Vec3 d) { return std::atan2(d.x, d.z) / sc::Mathf::Deg2Rad; }
float PitchUpOf(sc::Vec3 d) { return std::atan2(d.y, Flat(d).magnitude()) / sc::Mathf::Deg2Rad; }

// The direction `d` turned by `yaw` degrees about up and raised by `up` degrees.
sc::Vec3 Turned(sc::Vec3 d, float yaw, float up) {
    const float dist = d.magnitude();
    const float y = (YawOf(d) + yaw) * sc::Mathf::Deg2Rad, p = (PitchUpOf(d) + up) * sc::Mathf::Deg2Rad;
    return sc::Vec3(std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)) * dist;
}

float AngleBetween(sc::Vec3 a, sc::Vec3 b) {
    const float m = a.magnitude() * b.magnitude();
    if (m < 1e-6f) return 180;
    return std::acos(sc::Mathf::Clamp(sc::Vec3::Dot(a, b) / m, -1.0f, 1.0f)) / sc::Mathf::Deg2Rad;
}

// The kinematic body the feet stand on (the vehicle), or null.
sc::Rigidbody* RideUnder(sc::Scene& scene, sc::Vec3 at, sc::LayerMask walls) {
    sc::RaycastHit hit;
    if (!scene.system<sc::PhysicsWorld>().Raycast(at, sc::Vec3::down(), 2.5f, walls, &hit) || !hit.gameObject)
        return nullptr;
    sc::Rigidbody* body = hit.gameObject->GetComponentInParent<sc::Rigidbody>();
    return body && body->isKinematic ? body : nullptr;
}

}  // namespace

void BotBrain::Start() {
    player_ = gameObject().GetComponentInChildren<Player>(true);
    if (!settings) settings = BotSettingsOf(runtime());
    mission_ = scene().FindObjectOfType<MissionAccess>();
    lastFeet_ = transform().position();
}

Player* BotBrain::Body() const { return player_.get(); }

float BotBrain::Random01() { return runtime().random().Range(0.0f, 1.0f); }

float BotBrain::Gaussian() {
    // Box-Muller: two uniform draws give one normal one.
    const float u = std::max(Random01(), 1e-6f), v = Random01();
    return std::sqrt(-2.0f * std::log(u)) * std::cos(2.0f * sc::Mathf::PI * v);
}

const NavMesh* BotBrain::Mesh() {
    const sc::GameObject* map = NavMeshes::ActiveMap(scene());
    return map ? NavMeshes::Of(runtime()).For(scene(), *map) : nullptr;
}

void BotBrain::GiveLoadout() {
    Player* p = Body();
    if (!p || loadoutGiven_) return;
    auto* belt = p->GetComponent<GadgetBelt>();
    if (!belt) return;
    loadoutGiven_ = true;
    static_cast<LocalPlayer*>(p)->SetHealth(settings->health);
    const GadgetTable& table = belt->Table();
    for (int g = 0; g < static_cast<int>(table.size()); ++g) belt->SetGadgetAmount(g, 0);
    int nextKey = 1;
    for (const auto& [key, amount] : settings->gadgets) {
        const int g = table.IndexOf(key);
        if (g < 0) {
            runtime().log().Error("bots.json: loadout.gadgets." + key + ": no gadget has this amount key; left out");
            continue;
        }
        belt->SetGadgetAmount(g, static_cast<float>(amount));
        if (amount <= 0 || nextKey > 2) continue;
        belt->SetGadgetKey(g, nextKey == 1 ? sc::KeyCode::Alpha1 : sc::KeyCode::Alpha2);
        if (key == "Grenade_Amount") keyGrenade_ = nextKey;
        if (key == "Flashbang_Amount") keyFlash_ = nextKey;
        ++nextKey;
    }
}

void BotBrain::Update() {
    Player* p = Body();
    auto* own = GetComponent<BodyInput>();
    if (!p || !source || !own || !own->own) return;
    GiveLoadout();
    const float dt = runtime().time().deltaTime();
    const float now = static_cast<float>(runtime().time().time());
    if (p->rbfps) {
        // The brain turns by degrees, not by a person's taste in sensitivity.
        p->rbfps->def_sensX = 1;
        p->rbfps->def_sensY = 1;
    }
    replanIn_ -= dt;
    aimErrorIn_ -= dt;
    throwIn_ -= dt;
    huntFor_ -= dt;

    const sc::Camera* eyes = p->cam.get();
    const sc::Vec3 eye = eyes ? eyes->transform().position() : transform().position();
    const sc::Vec3 facing = eyes ? eyes->transform().forward() : transform().forward();
    // Hit: it turns to look for the shooter, whichever way it faced.
    if (p->health < lastHealth_) hurtUntil_ = now + 2;
    lastHealth_ = p->health;
    senseIn_ -= dt;
    if (senseIn_ <= 0) {
        senseIn_ = kSenseEvery;
        senses_.Refresh(gameObject(), eye, facing, p->WallsFloors, *settings, now, now < hurtUntil_);
    }

    Intent intent;
    const MissionAccess* mission = mission_.get();
    if (p->Downed || (mission && mission->MissionOver())) {
        goal_ = Goal::Idle;
    } else if (Ride(intent)) {
        goal_ = Goal::Ride;
    } else if (ReviveMate(intent)) {
        goal_ = Goal::Revive;
    } else if (Fight(intent)) {
        // Fight sets the goal: fighting or reloading.
    } else if (FetchBag(intent)) {
        goal_ = Goal::Bag;
    } else {
        FollowOrHunt(intent);
    }
    Apply(intent);
    own->own->Step(runtime().time().unscaledDeltaTime());
}

bool BotBrain::Ride(Intent&) {
    const MissionAccess* mission = mission_.get();
    if (!mission || !mission->GameStarted()) {
        seated_ = false;
        seatIn_ = -1;
        return false;
    }
    Player* p = Body();
    const SeenMate* leader = senses_.Leader();
    if (!seated_) {
        // The person is seated by the mission at the start; the bot takes the seat across
        // the bed from it a moment later, once the seat is known.
        if (seatIn_ < 0) seatIn_ = 0.2f;
        seatIn_ -= runtime().time().deltaTime();
        if (seatIn_ > 0) return true;
        seated_ = true;
        const sc::GameObject* lb = leader ? leader->body.get() : nullptr;
        sc::Rigidbody* vehicle = lb ? RideUnder(scene(), lb->transform().position(), p->WallsFloors) : nullptr;
        if (!vehicle) return false;
        int index = 0;
        for (const SeenMate& m : senses_.mates)
            if (!m.person && m.body && m.body->id().index < gameObject().id().index) ++index;
        const sc::Transform& v = vehicle->transform();
        const sc::Vec3 local = v.InverseTransformPoint(lb->transform().position());
        const sc::Vec3 mirrors[] = {{-local.x, local.y, local.z}, {local.x, local.y, -local.z}, {-local.x, local.y, -local.z}};
        p->PlaceBody(v.TransformPoint(mirrors[index % 3]), lb->transform().rotation());
        lastFeet_ = transform().position();
        return true;
    }
    // On the bed while it moves: sit still. Once it has stood a moment the bot gets down
    // behind it, as a person climbs down: the bed is no part of the map's mesh.
    sc::Rigidbody* vehicle = RideUnder(scene(), transform().position(), p->WallsFloors);
    if (!vehicle) return false;
    const sc::Transform& v = vehicle->transform();
    const bool moving = (v.position() - vehicleLast_).magnitude() > 0.01f;
    vehicleLast_ = v.position();
    parkedFor_ = moving ? 0 : parkedFor_ + runtime().time().deltaTime();
    if (moving) leaderIdle_ = 0;
    if (parkedFor_ < 1) return true;
    const NavMesh* mesh = Mesh();
    sc::Vec3 ground;
    const float side = static_cast<float>(gameObject().id().index % 3) - 1;
    const sc::Vec3 behind = v.position() - v.forward() * 6.5f + v.right() * (1.2f * side);
    if (mesh && mesh->Nearest(behind, ground, 3, 3)) p->PlaceBody(ground + sc::Vec3(0, 1.0f, 0), transform().rotation());
    return false;
}

bool BotBrain::ReviveMate(Intent& intent) {
    const Player* p = Body();
    // A player revives as often as its revives allow, then no more.
    if (p->Revives < 1 && !p->Reviving) return false;
    const SeenMate* down = nullptr;
    const sc::Vec3 feet = transform().position();
    for (const SeenMate& m : senses_.mates)
        if (m.downed && (!down || (m.feet - feet).sqrMagnitude() < (down->feet - feet).sqrMagnitude())) down = &m;
    if (!down || (down->feet - feet).magnitude() > settings->giveUpDistance) return false;
    // A guard in sight is dealt with first, unless the revive is under way.
    if (!p->Reviving && !senses_.guards.empty() && senses_.guards.front().inSight) return false;
    intent.walkTo = down->feet;
    intent.stopWithin = settings->reviveReach;
    intent.lookAt = down->feet + sc::Vec3(0, -0.8f, 0);
    return true;
}

bool BotBrain::Fight(Intent& intent) {
    Player* p = Body();
    auto* gun = dynamic_cast<GunScript*>(p->currentGunScript.component());
    const bool sees = !senses_.guards.empty() && senses_.guards.front().inSight;
    if (!sees) {
        target_ = {};
        if (gun && !gun->Reloading && gun->magazines > 0 && gun->currentammo < settings->reloadBelow * gun->MagazineSize) {
            intent.reload = true;
            goal_ = Goal::Reload;
            return true;
        }
        // A guard just lost from sight is followed to where it was seen.
        if (!senses_.guards.empty()) {
            intent.walkTo = senses_.guards.front().feet;
            intent.stopWithin = 2;
            goal_ = Goal::Fight;
            return true;
        }
        return false;
    }
    goal_ = Goal::Fight;
    const SeenGuard& g = senses_.guards.front();
    const float now = static_cast<float>(runtime().time().time());
    if (!(g.id == target_)) {
        target_ = g.id;
        targetSince_ = now;
    }
    if (aimErrorIn_ <= 0) {
        aimErrorIn_ = kAimRedraw;
        aimError_ = {Gaussian() * skill.spreadDegrees, Gaussian() * skill.spreadDegrees};
    }
    const sc::Camera* eyes = p->cam.get();
    const sc::Vec3 eye = eyes ? eyes->transform().position() : transform().position();
    const sc::Vec3 facing = eyes ? eyes->transform().forward() : transform().forward();

    // A group in range gets a grenade, or a flashbang without one.
    int together = 0;
    sc::Vec3 centre;
    for (const SeenGuard& o : senses_.guards) {
        if (!o.inSight || (o.feet - g.feet).magnitude() > settings->groupRadius) continue;
        ++together;
        centre = centre + o.feet;
    }
    auto* belt = p->GetComponent<GadgetBelt>();
    auto left = [&](int key) {
        if (!belt || key == 0) return 0.0f;
        const sc::KeyCode k = key == 1 ? sc::KeyCode::Alpha1 : sc::KeyCode::Alpha2;
        for (int i = 0; i < static_cast<int>(belt->Table().size()); ++i)
            if (belt->GadgetKey(i) == k) return belt->GadgetAmount(i);
        return 0.0f;
    };
    const int key = left(keyGrenade_) > 0 ? keyGrenade_ : (left(keyFlash_) > 0 ? keyFlash_ : 0);
    if (key && together >= settings->groupSize && g.distance <= settings->throwRange && throwIn_ <= 0 &&
        p->ReadyForGadget()) {
        centre = centre / static_cast<float>(together);
        // A lob: higher the farther.
        const sc::Vec3 aim = Turned(centre - eye, 0, std::min(30.0f, g.distance * 1.2f));
        intent.lookAt = eye + aim;
        if (AngleBetween(facing, aim) < kThrowCone) {
            intent.gadgetKey = key;
            throwIn_ = settings->throwCooldown;
        }
        return true;
    }
    const sc::Vec3 aim = Turned(g.chest - eye, aimError_.x, aimError_.y);
    intent.lookAt = eye + aim;
    if (gun && gun->currentammo <= 0) {
        intent.reload = gun->magazines > 0 && !gun->Reloading;
        goal_ = Goal::Reload;
        return true;
    }
    const bool reacted = now - targetSince_ >= skill.reactionSeconds;
    intent.fire = reacted && AngleBetween(facing, aim) < kFireCone + skill.spreadDegrees * 0.5f;
    return true;
}

bool BotBrain::FetchBag(Intent& intent) {
    if (senses_.bags.empty()) return false;
    intent.walkTo = senses_.bags.front();
    intent.stopWithin = 0.1f;
    return true;
}

void BotBrain::FollowOrHunt(Intent& intent) {
    const sc::Vec3 feet = transform().position();
    const SeenMate* leader = senses_.Leader();
    const float dt = runtime().time().deltaTime();
    if (leader) {
        if ((leader->feet - leaderLast_).magnitude() > kLeaderMoved) {
            leaderLast_ = leader->feet;
            leaderIdle_ = 0;
            huntPoint_.reset();
        } else {
            leaderIdle_ += dt;
        }
    }
    const MissionAccess* mission = mission_.get();
    const bool started = mission && mission->GameStarted();
    const bool hunt = started && (!leader || leader->downed || leaderIdle_ > settings->idleSeconds);
    if (!hunt && leader) {
        goal_ = Goal::Follow;
        // Beside the vehicle while the leader stays on it: its bed is the squad's seats.
        const Player* p = Body();
        const bool riding = p && RideUnder(scene(), leader->feet, p->WallsFloors);
        const float keep = settings->followDistance + (riding ? 4.0f : 0.0f);
        if ((leader->feet - feet).magnitude() > keep) {
            intent.walkTo = leader->feet;
            intent.stopWithin = keep;
        }
        return;
    }
    const NavMesh* mesh = Mesh();
    if (!hunt || !mesh) {
        goal_ = Goal::Idle;
        return;
    }
    goal_ = Goal::Hunt;
    // The squad hunts together: the first bot standing picks where, the others keep by it.
    for (const SeenMate& m : senses_.mates) {
        const sc::GameObject* o = m.body.get();
        if (m.person || m.downed || !o || o->id().index >= gameObject().id().index) continue;
        if ((m.feet - feet).magnitude() > settings->followDistance) {
            intent.walkTo = m.feet;
            intent.stopWithin = settings->followDistance * 0.75f;
        }
        return;
    }
    const bool there = huntPoint_ && Flat(*huntPoint_ - feet).magnitude() < 1.5f;
    if (!huntPoint_ || there || huntFor_ <= 0) {
        huntPoint_.reset();
        // A few draws over the map's box; the first reachable one is the next place to look.
        for (int k = 0; k < 8 && !huntPoint_; ++k) {
            const sc::Vec3 lo = mesh->mapMin(), hi = mesh->mapMax();
            const sc::Vec3 guess{sc::Mathf::Lerp(lo.x, hi.x, Random01()), feet.y, sc::Mathf::Lerp(lo.z, hi.z, Random01())};
            sc::Vec3 on;
            if (mesh->Nearest(guess, on, 4, 6) && mesh->Reachable(feet, on)) huntPoint_ = on;
        }
        huntFor_ = kHuntFor;
    }
    if (huntPoint_) intent.walkTo = *huntPoint_;
}

sc::Vec3 BotBrain::Steer(sc::Vec3 feet, sc::Vec3 to, float stopWithin) {
    if (Flat(to - feet).magnitude() <= stopWithin) {
        path_.clear();
        return {};
    }
    const NavMesh* mesh = Mesh();
    sc::Vec3 next = to;
    if (mesh) {
        if (!pathGoal_ || (*pathGoal_ - to).magnitude() > 1.0f || replanIn_ <= 0) {
            pathGoal_ = to;
            replanIn_ = kReplanEvery;
            if (!mesh->FindPath(feet, to, path_)) path_.clear();
        }
        while (path_.size() > 1 && Flat(path_.front() - feet).magnitude() < settings->waypointReach)
            path_.erase(path_.begin());
        if (!path_.empty()) next = path_.front();
    }
    sc::Vec3 dir = Flat(next - feet);
    if (dir.magnitude() < 1e-3f) return {};
    dir = dir.normalized();
    if (const Player* p = Body()) {
        // The mesh knows no moving body: the parked vehicle is walked round, not climbed.
        for (float height : {-0.5f, 0.3f}) {
            sc::RaycastHit hit;
            const sc::Vec3 from = feet + sc::Vec3(0, height, 0);
            if (!scene().system<sc::PhysicsWorld>().Raycast(from, dir, 1.5f, p->WallsFloors, &hit) || !hit.gameObject)
                continue;
            const sc::Rigidbody* body = hit.gameObject->GetComponentInParent<sc::Rigidbody>();
            if (!body || !body->isKinematic) continue;
            sc::Vec3 along = Flat(sc::Vec3::Cross(sc::Vec3::up(), hit.normal));
            if (sc::Vec3::Dot(along, dir) < 0) along = along * -1.0f;
            if (along.magnitude() > 1e-3f) dir = along.normalized();
            break;
        }
    }
    if (mesh) {
        sc::Vec3 ground;
        if (mesh->OnMesh(feet) && mesh->Nearest(feet, ground)) {
            // The step ahead, moved along the surface: at an edge it slides along it.
            const sc::Vec3 moved = Flat(mesh->MoveAlong(ground, ground + dir * 0.6f) - ground);
            dir = moved.magnitude() > 0.05f ? moved.normalized() : sc::Vec3{};
        } else if (mesh->Nearest(feet, ground, 4, 4)) {
            // Off the mesh (pushed, or stepping off the vehicle): straight back onto it.
            const sc::Vec3 back = Flat(ground - feet);
            if (back.magnitude() > 0.05f) dir = back.normalized();
        }
    }
    return dir;
}

void BotBrain::Look(sc::Vec3 d) {
    Player* p = Body();
    if (!p || !p->rbfps || d.magnitude() < 1e-4f) return;
    const float turn = settings->turnDegreesPerSecond * runtime().time().deltaTime();
    const float yaw = sc::Mathf::Clamp(sc::Mathf::DeltaAngle(transform().eulerAngles().y, YawOf(d)), -turn, turn);
    const sc::Camera* eyes = p->cam.get();
    const float pitchNow = eyes ? PitchUpOf(eyes->transform().forward()) : 0;
    const float pitch = sc::Mathf::Clamp(PitchUpOf(d) - pitchNow, -turn, turn);
    const MouseLook& look = p->rbfps->mouseLook;
    source->SetAxis("Mouse X", yaw / std::max(look.XSensitivity, 0.01f));
    source->SetAxis("Mouse Y", pitch / std::max(look.YSensitivity, 0.01f));
}

void BotBrain::Apply(const Intent& intent) {
    const sc::Vec3 feet = transform().position();
    destination_ = intent.walkTo;
    sc::Vec3 dir;
    if (intent.walkTo) dir = Steer(feet, *intent.walkTo, intent.stopWithin);
    // Stuck against something the mesh does not know (a crate, a team-mate): a new path.
    const float dt = runtime().time().deltaTime();
    if (dir.magnitude() > 0 && Flat(feet - lastFeet_).magnitude() < 0.2f * dt) {
        stuckFor_ += dt;
        if (stuckFor_ > 1.5f) {
            stuckFor_ = 0;
            replanIn_ = 0;
            huntFor_ = 0;
        }
    } else {
        stuckFor_ = 0;
    }
    lastFeet_ = feet;

    const sc::Vec3 local = transform().InverseTransformDirection(dir);
    float forward = std::fabs(local.z) > 0.05f ? local.z : 0;
    // A person vaults by pushing on at a low obstacle; the bot's path goes round it, so
    // brushing past one must not lift it onto cover the mesh does not hold.
    if (const Player* p = Body(); p && p->vault_obs && p->vault_obs->Obstruction) forward = std::min(forward, 0.5f);
    source->SetAxis("Horizontal", std::fabs(local.x) > 0.05f ? local.x : 0);
    source->SetAxis("Vertical", forward);
    if (intent.lookAt) {
        const Player* p = Body();
        const sc::Camera* eyes = p ? p->cam.get() : nullptr;
        Look(*intent.lookAt - (eyes ? eyes->transform().position() : feet));
    } else if (dir.magnitude() > 0) {
        Look(dir);
    } else {
        source->SetAxis("Mouse X", 0);
        source->SetAxis("Mouse Y", 0);
    }
    if (intent.fire)
        source->HoldButton("Fire1");
    else
        source->ReleaseButton("Fire1");
    if (intent.reload) source->PressKey(sc::KeyCode::R);
    if (intent.gadgetKey == 1) source->PressKey(sc::KeyCode::Alpha1);
    if (intent.gadgetKey == 2) source->PressKey(sc::KeyCode::Alpha2);
}

}  // namespace game
