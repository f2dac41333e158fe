// data/bots.json and the stored difficulty: the shipped file reads clean, a bad value keeps
// its default with an error naming the file and the path, and each stored level gives the
// skill of its row (anything else plays normal, said once).
#include <gtest/gtest.h>

#include "bots/BotData.h"
#include "bots/Bots.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

namespace game::test {
namespace {

// Each test case builds its own, so stored values and captured messages from one case can't
// satisfy the checks of the next.
struct QuietRuntime {
    sc::Runtime rt{sc::RuntimeSettings{}};
    QuietRuntime() {
        // The empty sink keeps expected errors out of the test output; the capture is what
        // problems() and Contains() are asked about afterwards.
        rt.log().SetSink([](sc::LogLevel, std::string_view) {});
        rt.log().StartCapture();
    }
};

TEST(BotData, TheShippedFileReadsCleanAndTheLevelsGetHarder) {
    QuietRuntime q;
    // The pointer returned here is gone after this line, so the reference relies on the runtime
    // keeping the settings alive. Reading them first also means the problem count below covers the
    // load.
    const BotSettings& s = *BotSettingsOf(q.rt);
    EXPECT_EQ(q.rt.log().problems(), 0);
    const BotSkill &easy = s.Skill(BotDifficulty::Easy), &normal = s.Skill(BotDifficulty::Normal),
                   &hard = s.Skill(BotDifficulty::Hard);
    // Strict comparisons: two levels sharing a reaction time or a spread fail, even if the other
    // value differs.
    EXPECT_GT(easy.reactionSeconds, normal.reactionSeconds);
    EXPECT_GT(normal.reactionSeconds, hard.reactionSeconds);
    EXPECT_GT(easy.spreadDegrees, normal.spreadDegrees);
    EXPECT_GT(normal.spreadDegrees, hard.spreadDegrees);
    EXPECT_EQ(BotSettingsOf(q.rt).get(), &s) << "read once per device";
}

TEST(BotData, ABadValueKeepsItsDefaultAndNamesItsPath) {
    const BotSettings defaults;
    // Each document breaks one value: a negative time, text for a number, a group of zero, then
    // two numbers far too large. The path joins the nested keys with dots.
    const struct { const char* json; const char* path; } cases[] = {
        {R"({"skills": {"hard": {"reactionSeconds": -1}}})", "skills.hard.reactionSeconds"},
        {R"({"follow": {"distance": "far"}})", "follow.distance"},
        {R"({"combat": {"groupSize": 0}})", "combat.groupSize"},
        {R"({"loadout": {"gadgets": {"Grenade_Amount": 5000}}})", "loadout.gadgets.Grenade_Amount"},
        {R"({"turnDegreesPerSecond": 1e9})", "turnDegreesPerSecond"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        QuietRuntime q;
        // The name passed to Parse becomes the prefix of the message, as in "bots.json:
        // follow.distance".
        const BotSettings s = ReadBotSettings(sc::DataReader::Parse(c.json, "bots.json", q.rt.log()));
        EXPECT_TRUE(q.rt.log().Contains(std::string("bots.json: ") + c.path, sc::LogLevel::Error));
        // All four fields are compared in every case, so an error in one value must not disturb
        // the others either. For the gadget amount only the message is checked.
        EXPECT_EQ(s.skills[2].reactionSeconds, defaults.skills[2].reactionSeconds);
        EXPECT_EQ(s.followDistance, defaults.followDistance);
        EXPECT_EQ(s.groupSize, defaults.groupSize);
        EXPECT_EQ(s.turnDegreesPerSecond, defaults.turnDegreesPerSecond);
    }
}

TEST(BotData, TheStoredDifficultyPicksItsSkill) {
    // An empty value means normal without a warning, while "HARD" shows that case matters: it
    // plays normal and warns.
    const struct { const char* stored; BotDifficulty level; bool warned; } cases[] = {
        {"easy", BotDifficulty::Easy, false}, {"normal", BotDifficulty::Normal, false},
        {"hard", BotDifficulty::Hard, false}, {"", BotDifficulty::Normal, false},
        {"HARD", BotDifficulty::Normal, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        QuietRuntime q;
        Set(q.rt.prefs(), keys::BotDifficulty, std::string(c.stored));
        // The expected skill comes from the same loaded settings, so retuning the file's numbers
        // doesn't break this test.
        const BotSkill got = StoredBotSkill(q.rt), want = BotSettingsOf(q.rt)->Skill(c.level);
        EXPECT_EQ(got.reactionSeconds, want.reactionSeconds);
        EXPECT_EQ(got.spreadDegrees, want.spreadDegrees);
        // Compared in both directions: a warning for an accepted value fails just as a missing one
        // does for "HARD".
        EXPECT_EQ(q.rt.log().Contains("BotDifficulty", sc::LogLevel::Warning), c.warned);
    }
}

}  // namespace
}  // namespace game::test
