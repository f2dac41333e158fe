/*
 * Checks the layer names, the collision matrix and the JSON loading of PhysicsSettings on a bare
 * settings object, with no runtime or scene. Refusals show up in two places, the return value and
 * the text captured in the log, so the fixture starts the capture before a test makes its first
 * call. The loading tests keep two kinds of failure apart: a document that is unusable as a whole
 * makes LoadJson return false, while a bad entry inside a usable one is logged, skipped and still
 * gives true.
 */
#include "PhysicsFixture.h"

namespace sc::test {
namespace {

class PhysicsSettingsTest : public ::testing::Test {
protected:
    PhysicsSettingsTest() : settings(log) {
        log.SetSink([](LogLevel, std::string_view) {});
        log.StartCapture();
    }
    // Must stand before settings, which takes it in its constructor: members are built in
    // declaration order and destroyed in reverse, so the log also outlives the settings.
    Log log;
    PhysicsSettings settings;
};

TEST_F(PhysicsSettingsTest, NamesMasksAndLookups) {
    EXPECT_EQ(settings.NameToLayer("Default"), 0);
    EXPECT_TRUE(settings.SetLayerName(8, "Wall"));
    EXPECT_TRUE(settings.SetLayerName(31, "Floor"));
    EXPECT_EQ(settings.NameToLayer("Wall"), 8);
    EXPECT_EQ(settings.LayerToName(31), "Floor");
    EXPECT_EQ(settings.LayerToName(40), "");
    EXPECT_EQ(settings.NameToLayer("Nope"), -1);
    // One bit per layer: 8 gives 0x100 and 31 gives 0x80000000, together 0x80000100. The literals
    // are unsigned because bit 31 does not fit a signed int.
    EXPECT_EQ(settings.GetMask({"Wall", "Floor"}).value, (1u << 8) | (1u << 31));
    // Has to come before the next GetMask, whose warning would stay in the capture. It also shows
    // that the failed NameToLayer above did not give this warning.
    EXPECT_FALSE(log.Contains("no layer", LogLevel::Warning));
    EXPECT_EQ(settings.GetMask({"Wall", "Nope"}).value, 1u << 8) << "unknown names are left out";
    EXPECT_TRUE(log.Contains("no layer is named 'Nope'", LogLevel::Warning));
}

TEST_F(PhysicsSettingsTest, BadLayerNamesAreRefused) {
    EXPECT_FALSE(settings.SetLayerName(32, "Far"));
    EXPECT_FALSE(settings.SetLayerName(-1, "Neg"));
    settings.SetLayerName(8, "Wall");
    EXPECT_FALSE(settings.SetLayerName(9, "Wall")) << "a name names one layer";
    EXPECT_EQ(settings.NameToLayer("Wall"), 8);
    // An empty name clears the slot, after which the old name finds nothing.
    EXPECT_TRUE(settings.SetLayerName(8, ""));
    EXPECT_EQ(settings.NameToLayer("Wall"), -1);
    EXPECT_TRUE(log.Contains("outside 0..31", LogLevel::Warning));
}

TEST_F(PhysicsSettingsTest, MatrixIsSymmetricAndCountsItsChanges) {
    const uint32_t r0 = settings.matrixRevision();
    settings.IgnoreLayerCollision(3, 7);
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(7, 3));
    EXPECT_FALSE(settings.LayersCollide(3, 7));
    EXPECT_TRUE(settings.LayersCollide(3, 3));
    EXPECT_FALSE(settings.CollisionMask(7).Contains(3));
    EXPECT_NE(settings.matrixRevision(), r0);
    const uint32_t r1 = settings.matrixRevision();
    // The pair is given in the other order, so this also shows that both orders are one entry; a
    // call that changes nothing must leave the revision alone.
    settings.IgnoreLayerCollision(7, 3);  // already so
    EXPECT_EQ(settings.matrixRevision(), r1);
    settings.IgnoreLayerCollision(3, 40);
    EXPECT_EQ(settings.matrixRevision(), r1);
    EXPECT_TRUE(log.Contains("layers are 0..31", LogLevel::Warning));
}

TEST_F(PhysicsSettingsTest, LoadsJsonAndSkipsBadEntries) {
    // The ignore list uses names given under layers in the same document, so those must be in
    // place first. "Wall" with "Floor" parts 8 and 9; "9" with 9 mixes text and number, and makes
    // layer 9 ignore itself.
    EXPECT_TRUE(settings.LoadJson(R"({
        "layers": {"8": "Wall", "9": "Floor", "x": "Bad", "40": "Far", "10": 5},
        "ignore": [["Wall", "Floor"], ["9", 9], ["Wall"], ["Nope", "Wall"]],
        "gravity": [0, -20, 0]
    })"));
    EXPECT_EQ(settings.NameToLayer("Floor"), 9);
    EXPECT_EQ(settings.NameToLayer("Bad"), -1);
    EXPECT_FALSE(settings.LayersCollide(8, 9));
    EXPECT_FALSE(settings.LayersCollide(9, 9));
    EXPECT_TRUE(settings.LayersCollide(8, 8));
    EXPECT_EQ(settings.gravity, Vec3(0, -20, 0));
    EXPECT_TRUE(log.Contains("physics.json: layers.x", LogLevel::Error));
    EXPECT_TRUE(log.Contains("physics.json: ignore[2]", LogLevel::Error));
}

// Each bad value is one error line naming the file and the value's path, and the setting
// keeps what it had.
TEST_F(PhysicsSettingsTest, EachBadValueIsOneErrorLineAndKeepsTheDefault) {
    const struct {
        const char* json;
        const char* path;
    } cases[] = {
        {R"({"gravity": [0, "down", 0]})", "settings.json: gravity"},
        {R"({"gravity": [0, -2000, 0]})", "settings.json: gravity"},
        {R"({"gravity": [0, -9.81]})", "settings.json: gravity"},
        {R"({"gravity": "down"})", "settings.json: gravity"},
        {R"({"layers": {"40": "Far"}})", "settings.json: layers.40"},
        {R"({"layers": {"-1": "Below"}})", "settings.json: layers.-1"},
        {R"({"layers": {"10": 5}})", "settings.json: layers.10"},
        {R"({"layers": {"10": ""}})", "settings.json: layers.10"},
        {R"({"layers": ["Wall"]})", "settings.json: layers"},
        {R"({"ignore": [["Default"]]})", "settings.json: ignore[0]"},
        {R"({"ignore": [["Default", "Nope"]]})", "settings.json: ignore[0][1]"},
        {R"({"ignore": [[0, 32]]})", "settings.json: ignore[0][1]"},
        {R"({"ignore": [[0, 1.5]]})", "settings.json: ignore[0][1]"},
        {R"({"ignore": {"0": 1}})", "settings.json: ignore"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A log and settings of its own for each case, so that the error count and the defaults
        // checked below owe nothing to the case before.
        Log caseLog;
        caseLog.SetSink([](LogLevel, std::string_view) {});
        caseLog.StartCapture();
        PhysicsSettings fresh(caseLog);
        EXPECT_TRUE(fresh.LoadJson(c.json, "settings.json"));
        size_t errors = 0;
        for (const LogEntry& e : caseLog.captured()) errors += e.level >= LogLevel::Error;
        EXPECT_EQ(errors, 1u);
        EXPECT_TRUE(caseLog.Contains(c.path, LogLevel::Error));
        EXPECT_EQ(fresh.gravity, Vec3(0, -9.81f, 0));
        EXPECT_EQ(fresh.matrixRevision(), 0u);
        // Starts at 1 because layer 0 already has the name "Default".
        for (int l = 1; l < PhysicsSettings::kLayerCount; ++l) EXPECT_EQ(fresh.LayerToName(l), "");
    }
    EXPECT_TRUE(settings.LoadJson(R"({"gravty": [0, 0, 0]})"));
    EXPECT_TRUE(log.Contains("gravty", LogLevel::Warning)) << "a misspelt key is named";
}

TEST_F(PhysicsSettingsTest, MalformedJsonChangesNothing) {
    settings.SetLayerName(8, "Wall");
    // The layer entry is complete and only the closing braces are lacking, yet "Other" must not
    // replace "Wall".
    EXPECT_FALSE(settings.LoadJson("{\"layers\": {\"8\": \"Other\""));
    EXPECT_FALSE(settings.LoadJson("[1, 2]"));
    EXPECT_EQ(settings.NameToLayer("Wall"), 8);
    EXPECT_TRUE(settings.LoadJson(R"({"gravity": [0, "down", 0]})"));
    EXPECT_EQ(settings.gravity, Vec3(0, -9.81f, 0));
    EXPECT_TRUE(log.Contains("not a JSON object", LogLevel::Error));
}

}  // namespace
}  // namespace sc::test
