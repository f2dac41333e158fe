/*
 * Turns bots.json into one settings object that the bots on a runtime share. The first request
 * opens the file from the configured data directory, reads it section by section over the defaults
 * of a fresh settings object, and stores the result in a runtime service. Later requests get that
 * same pointer, so edits to the file while running have no effect.
 */
#include "bots/BotData.h"

#include "platform/app/Runtime.h"
#include "platform/app/Service.h"
#include "platform/core/Config.h"
#include "platform/core/DataReader.h"

namespace game {
namespace {

// The device's copy of the file, read at the first bot.
class BotSettingsHolder : public sc::Service {
public:
    std::shared_ptr<const BotSettings> settings;
};

}  // namespace

BotSettings ReadBotSettings(sc::DataReader doc) {
    BotSettings s;
    // An unreadable document still yields a complete object, so callers need no null check and the
    // failed read is cached like a good one.
    if (!doc.ok()) return s;
    sc::DataReader skills = doc.Object("skills");
    for (int i = 0; i < 3; ++i) {
        // The slot in skills follows the order of kDifficultyNames, so the two must stay aligned.
        sc::DataReader k = skills.Object(kDifficultyNames[i]);
        k.Read("reactionSeconds", s.skills[i].reactionSeconds, sc::Optional, {0, 10});
        k.Read("spreadDegrees", s.skills[i].spreadDegrees, sc::Optional, {0, 45});
        k.WarnUnknownKeys();
    }
    skills.WarnUnknownKeys();
    sc::DataReader follow = doc.Object("follow");
    follow.Read("distance", s.followDistance, sc::Optional, {0.5, 50});
    follow.Read("giveUpDistance", s.giveUpDistance, sc::Optional, {1, 1000});
    follow.Read("idleSeconds", s.idleSeconds, sc::Optional, {0, 600});
    follow.WarnUnknownKeys();
    sc::DataReader sight = doc.Object("sight");
    sight.Read("range", s.sightRange, sc::Optional, {1, 500});
    sight.Read("fieldOfView", s.fieldOfView, sc::Optional, {1, 360});
    sight.Read("memorySeconds", s.memorySeconds, sc::Optional, {0, 60});
    sight.WarnUnknownKeys();
    sc::DataReader combat = doc.Object("combat");
    // A fraction of the magazine: at 0.25 with 30 rounds the limit is 7.5, so a bot with nobody in
    // sight reloads at 7 or fewer.
    combat.Read("reloadBelow", s.reloadBelow, sc::Optional, {0, 1});
    // The count includes the targeted guard, so 1 permits a throw at a lone one.
    combat.Read("groupSize", s.groupSize, sc::Optional, {1, 20});
    combat.Read("groupRadius", s.groupRadius, sc::Optional, {0, 50});
    combat.Read("throwRange", s.throwRange, sc::Optional, {0, 100});
    combat.Read("throwCooldown", s.throwCooldown, sc::Optional, {0, 600});
    combat.WarnUnknownKeys();
    sc::DataReader loadout = doc.Object("loadout");
    loadout.Read("health", s.health, sc::Optional, {1, 100000});
    if (loadout.Has("gadgets")) {
        // A list in the file replaces the default one whole instead of merging, so an empty list
        // leaves the bots without gadgets.
        s.gadgets.clear();
        for (auto& [key, value] : loadout.Members("gadgets")) {
            int amount = 0;
            if (value.Get(amount, {0, 1000})) s.gadgets[key] = amount;
        }
    }
    loadout.WarnUnknownKeys();
    sc::DataReader reach = doc.Object("reach");
    reach.Read("bag", s.bagReach, sc::Optional, {0, 200});
    reach.Read("revive", s.reviveReach, sc::Optional, {0.1, 5});
    // Must stay above zero: a path corner is dropped only when the feet are strictly nearer than
    // this.
    reach.Read("waypoint", s.waypointReach, sc::Optional, {0.05, 5});
    reach.WarnUnknownKeys();
    doc.Read("turnDegreesPerSecond", s.turnDegreesPerSecond, sc::Optional, {1, 3600});
    doc.WarnUnknownKeys();
    return s;
}

std::shared_ptr<const BotSettings> BotSettingsOf(sc::Runtime& runtime) {
    auto* holder = runtime.GetService<BotSettingsHolder>();
    if (!holder) holder = &runtime.AddService<BotSettingsHolder>();
    if (!holder->settings) {
        const std::string dir = runtime.config().GetString("paths.data", SC_DATA_DIR);
        holder->settings = std::make_shared<const BotSettings>(
            ReadBotSettings(sc::DataReader::Open(dir + "/bots.json", runtime.log(), "bots play with their defaults")));
    }
    return holder->settings;
}

}  // namespace game
