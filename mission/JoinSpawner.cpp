/*
 * Spawns the local player's templates when the room is joined, unless this actor already owns
 * objects there. The template list is exposed to the type system as one comma-separated string,
 * which the two helpers write and read back.
 */
#include "mission/JoinSpawner.h"

#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace game {

namespace {
// Names must not contain a comma: SplitNames would read such a name back as two.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}
std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Empty pieces are dropped, so "a,,b" gives a and b, and an empty text gives an empty list. At
    // the last piece comma becomes the text's size, which puts start one past it and ends the
    // loop.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}
}  // namespace

void JoinSpawner::Reflect(sc::TypeBuilder<JoinSpawner>& t) {
    t.field("TemplatesToSpawn", "string list", [](const JoinSpawner& s) { return JoinNames(s.TemplatesToSpawn); },
            [](JoinSpawner& s, const std::string& text) {
                s.TemplatesToSpawn = SplitNames(text);
                return true;
            });
}

void JoinSpawner::OnRoomJoined() {
    auto* net = runtime().GetService<sc::NetClient>();
    if (!net) return;
    // Back in a held seat: the body is still in the room, and came with its snapshot.
    if (!net->ObjectsOf(net->LocalActor()).empty()) return;
    if (SpawnPosition.empty()) {
        runtime().log().Warning("JoinSpawner: no spawn point configured; nothing spawned");
        return;
    }
    // The upper bound is exclusive: three points draw 0, 1 or 2. The draw happens once, before the
    // loop, so all templates share one point.
    const int index = runtime().random().Range(0, static_cast<int>(SpawnPosition.size()));
    sc::GameObject* point = SpawnPosition[static_cast<size_t>(index)].get();
    if (!point) {
        runtime().log().Warning("JoinSpawner: spawn point " + std::to_string(index) + " is not set; nothing spawned");
        return;
    }
    const sc::Vec3 position = point->transform().position();
    const sc::Quat rotation = sc::Quat::Euler(0, 180, 0);
    for (const std::string& path : TemplatesToSpawn) net->NetSpawn(path, position, rotation, 0);
}

}  // namespace game
