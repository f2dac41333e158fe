// The one data reader: each bad input is exactly one log line naming the file and the path
// of the value, the value keeps its default or its entry is left out, and keys nobody read
// are warned about.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/core/Config.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

namespace sc {
namespace {

struct Item {
    int x = 0;
    std::string label = "none";
};

// The initial values double as evidence: a field that still holds its own shows that a refused or
// absent value did not touch it.
struct Doc {
    int count = 1;
    float speed = 2;
    std::string name;
    Vec3 pos{9, 9, 9};
    Color color = Color::white();
    std::string mode = "a";
    bool on = false;
    std::vector<std::string> tags;
    std::vector<Item> items;
    int deep = 0;
};

// One schema for every case: a few optional fields, one required, a list of entries with
// a required field, and a value two objects down.
Doc ReadDoc(DataReader r) {
    Doc d;
    r.Read("count", d.count, Optional, {0, 10});
    r.Read("speed", d.speed, Optional, Range::Above(0));
    r.Read("name", d.name, Required);
    r.Read("pos", d.pos, Optional, {-100, 100});
    r.Read("color", d.color);
    r.ReadChoice("mode", d.mode, {"a", "b"});
    r.Read("on", d.on);
    r.Read("tags", d.tags);
    for (DataReader& e : r.List("items")) {
        // An entry that isn't an object gets its line from this call; going on to read its fields
        // would have nothing to read from.
        if (!e.ExpectObject()) continue;
        Item it;
        // If x is missing or out of range, the entry is marked as skipped and the label read after
        // it stays silent. The check on skipped() then leaves out the whole Item, not just x.
        e.Read("x", it.x, Required, {0, 5});
        e.Read("label", it.label);
        if (!e.skipped()) d.items.push_back(it);
    }
    // When "nested" or "deep" is absent this loops zero times without a line. The path grows with
    // each step, to "nested.deep[0].z" for example, and with several entries the last good z wins.
    for (DataReader& e : r.Object("nested").List("deep")) e.Read("z", d.deep, Checked);
    // Has to come after all the reads: a key counts as known once it has been asked for, so
    // calling this earlier would warn about good fields.
    r.WarnUnknownKeys();
    return d;
}

class DataReaderTest : public ::testing::Test {
protected:
    Log log;
    void SetUp() override {
        log.SetSink(nullptr);
        log.StartCapture();
    }
    // Lines below Warning are left out, so purely informative ones don't upset the counts. The
    // result is a copy and stays valid when the capture is restarted.
    std::vector<LogEntry> Problems() const {
        std::vector<LogEntry> out;
        for (const LogEntry& e : log.captured())
            if (e.level >= LogLevel::Warning) out.push_back(e);
        return out;
    }
};

TEST_F(DataReaderTest, GoodInputReadsEveryValueWithoutALine) {
    Doc d = ReadDoc(DataReader::Parse(R"({"count": 3, "speed": 0.5, "name": "n", "pos": [1, 2, 3],
        "color": [0, 0.5, 1], "mode": "b", "on": true, "tags": ["p", "q"],
        "items": [{"x": 1, "label": "one"}, {"x": 5}], "nested": {"deep": [{"z": 7}]}})",
                                         "t.json", log));
    EXPECT_TRUE(Problems().empty());
    EXPECT_EQ(d.count, 3);
    EXPECT_EQ(d.speed, 0.5f);
    EXPECT_EQ(d.pos, Vec3(1, 2, 3));
    EXPECT_EQ(d.color.g, 0.5f);
    EXPECT_EQ(d.mode, "b");
    EXPECT_TRUE(d.on);
    EXPECT_EQ(d.tags, (std::vector<std::string>{"p", "q"}));
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].label, "one");
    // 5 is the upper end of {0, 5}, so the range includes its ends.
    EXPECT_EQ(d.items[1].x, 5);
    EXPECT_EQ(d.deep, 7);
}

TEST_F(DataReaderTest, EachBadInputIsOneLineNamingFileAndPath) {
    struct Case {
        const char* json;
        const char* line;  // the start of the one line
        LogLevel level;
        size_t items;      // entries kept
    };
    const Case cases[] = {
        {R"({"name": "n", "count": 11})", "t.json: count: must be an integer in [0, 10]; ignored", LogLevel::Error, 0},
        {R"({"name": "n", "count": 1.5})", "t.json: count: must be an integer", LogLevel::Error, 0},
        {R"({"name": "n", "speed": 0})", "t.json: speed: must be a finite number above 0", LogLevel::Error, 0},
        {R"({"name": "n", "speed": 1e39})", "t.json: speed: must be a finite number", LogLevel::Error, 0},
        {R"({"name": "n", "speed": "fast"})", "t.json: speed: must be a finite number", LogLevel::Error, 0},
        {R"({"count": 2})", "t.json: name: missing", LogLevel::Error, 0},
        {R"({"name": ""})", "t.json: name: must be a non-empty string", LogLevel::Error, 0},
        {R"({"name": "n", "pos": [1, 2]})", "t.json: pos: must be [x, y, z], each in [-100, 100]", LogLevel::Error, 0},
        {R"({"name": "n", "pos": [1, 200, 3]})", "t.json: pos: must be [x, y, z]", LogLevel::Error, 0},
        {R"({"name": "n", "color": [2, 0, 0]})", "t.json: color: must be [r, g, b] or [r, g, b, a]", LogLevel::Error, 0},
        {R"({"name": "n", "mode": "c"})", "t.json: mode: must be \"a\" or \"b\"", LogLevel::Error, 0},
        {R"({"name": "n", "on": 1})", "t.json: on: must be true or false", LogLevel::Error, 0},
        {R"({"name": "n", "tags": ["p", 3]})", "t.json: tags[1]: must be a non-empty string", LogLevel::Error, 0},
        {R"({"name": "n", "items": "all"})", "t.json: items: must be a list", LogLevel::Error, 0},
        // A skipped entry says nothing more: neither its other bad values nor its unknown keys.
        {R"({"name": "n", "items": [{"x": 1}, {"y": 2, "label": 4}]})", "t.json: items[1].x: missing; items[1] skipped",
         LogLevel::Error, 1},
        {R"({"name": "n", "items": [{"x": 9}, {"x": 2}]})", "t.json: items[0].x: must be an integer in [0, 5]; items[0] skipped",
         LogLevel::Error, 1},
        {R"({"name": "n", "items": [3, {"x": 2}]})", "t.json: items[0]: must be an object", LogLevel::Error, 1},
        {R"({"name": "n", "nested": {"deep": [{"z": true}]}})", "t.json: nested.deep[0].z: must be an integer",
         LogLevel::Error, 0},
        {R"({"name": "n", "nested": []})", "t.json: nested: must be an object", LogLevel::Error, 0},
        {R"({"name": "n", "cuont": 3})", "t.json: cuont: unknown field; ignored", LogLevel::Warning, 0},
        {R"({"name": "n", "items": [{"x": 1, "lable": "a"}]})", "t.json: items[0].lable: unknown field", LogLevel::Warning, 1},
        {R"({"name": "n", "nested": {"deep": [], "deeper": 1}})", "t.json: nested.deeper: unknown field",
         LogLevel::Warning, 0},
        {"{\"name\": ", "t.json: not a JSON object", LogLevel::Error, 0},
        {"\"text\"", "t.json: not a JSON object", LogLevel::Error, 0},
    };
    const Doc defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Starts a new capture for each case, since exactly one problem is expected per input.
        log.StartCapture();
        Doc d = ReadDoc(DataReader::Parse(c.json, "t.json", log));
        std::vector<LogEntry> problems = Problems();
        // On failure this prints the first and the last problem; the empty check keeps front and
        // back from being read when there is none.
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0].text + " | " + problems.back().text);
        // rfind with position 0 can only match at the start, so this tests for a prefix and the
        // cases may leave off the end of a line.
        EXPECT_EQ(problems[0].text.rfind(c.line, 0), 0u) << problems[0].text;
        EXPECT_EQ(problems[0].level, c.level);
        EXPECT_EQ(d.items.size(), c.items);
        // A bad value is never half-taken.
        EXPECT_EQ(d.count == 11 || d.count == 1 || d.count == 2, true);
        // The 1 and the 3 are in range but the 200 is not. The vector must be refused as a whole,
        // not filled up to the bad element.
        EXPECT_NE(d.pos, Vec3(1, 200, 3));
        EXPECT_EQ(d.color.r, defaults.color.r);
        EXPECT_NE(d.mode, "c");
    }
}

// An element read as an int takes only what an int holds: 4294967301 is not 5.
TEST_F(DataReaderTest, AnElementBeyondAnIntIsRefusedNotWrapped) {
    log.StartCapture();
    DataReader r = DataReader::Parse(R"({"values": [7, 4294967301, -4294967296]})", "t.json", log);
    std::vector<int> got;
    for (DataReader& e : r.List("values")) {
        // 4294967301 is 2^32 + 5 and would wrap to 5, and -4294967296 would wrap to 0. Starting
        // from -1 tells a refused element from either of them.
        int v = -1;
        // Get reads the element itself, where Read would look up a key inside it.
        e.Get(v);
        got.push_back(v);
    }
    EXPECT_EQ(got, (std::vector<int>{7, -1, -1}));
    EXPECT_EQ(Problems().size(), 2u);
}

TEST_F(DataReaderTest, AMissingFileIsOneLineNamingItAndWhatIsLost) {
    // The last argument ends up at the end of the log line, to say what the failure costs. The
    // line opens with the bare file name and gives the full path in quotes.
    DataReader r = DataReader::Open("/nonexistent/dir/things.json", log, "no things loaded");
    EXPECT_FALSE(r.ok());
    // Even the required "name" adds no line here, so the failed open stays the only problem
    // reported.
    Doc d = ReadDoc(r);  // every read on an empty reader fails quietly
    ASSERT_EQ(Problems().size(), 1u);
    EXPECT_EQ(Problems()[0].text, "things.json: cannot open '/nonexistent/dir/things.json'; no things loaded");
    EXPECT_EQ(d.count, 1);
}

TEST_F(DataReaderTest, AFileIsReadFromDisk) {
    // The process id keeps test runs going on at the same time from sharing one file.
    const auto path = std::filesystem::temp_directory_path() / ("sc-reader-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before it is opened for reading.
    std::ofstream(path) << R"({"name": "disk", "count": 4})";
    Doc d = ReadDoc(DataReader::Open(path.string(), log));
    // Removed before the checks, so a failing one leaves no file behind; d already holds its own
    // values.
    std::filesystem::remove(path);
    EXPECT_TRUE(Problems().empty());
    EXPECT_EQ(d.name, "disk");
    EXPECT_EQ(d.count, 4);
}

TEST_F(DataReaderTest, ConfigurationValuesAreReadWithTheirKeyAsPath) {
    Config c;
    ASSERT_TRUE(c.LoadText(R"({"net": {"server": {"port": "high"}}})", log));
    // The reader starts two levels down but keeps "net.server" as its path, so the line names the
    // full key, with "config" where a file name would stand.
    DataReader server = c.Read("net.server", log);
    int port = 27500;
    // "high" is a string, so the port keeps the 27500 it came in with.
    server.Read("port", port, Optional, {1, 65535});
    EXPECT_EQ(port, 27500);
    ASSERT_EQ(Problems().size(), 1u);
    EXPECT_EQ(Problems()[0].text.rfind("config: net.server.port: must be an integer in [1, 65535]", 0), 0u);
}

}  // namespace
}  // namespace sc
