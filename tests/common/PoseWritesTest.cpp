// A transform tells its watchers (the physics world's static colliders) that it moved only
// when a whole pose value is assigned. A write to one component, or through a bound
// reference, compiles but moves nothing in the world: no source may do either.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kPoses[] = {"localPosition", "localRotation", "localScale"};

// Returns the index of the first character from i on that is neither space nor tab, or s.size()
// when the line ends first, so a caller must test the bound before it reads s[i].
size_t SkipSpace(const std::string& s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

// `localPosition.x = 1`, `.y += 2`: one component written.
bool WritesComponent(const std::string& line) {
    for (const char* pose : kPoses) {
        // The search goes on past a harmless match, because a line may read a pose before it
        // writes one: in "y = t.localPosition.y; t.localPosition.x = 1;" the first match stops at
        // the semicolon and the second returns true.
        for (size_t at = line.find(pose); at != std::string::npos; at = line.find(pose, at + 1)) {
            size_t i = SkipSpace(line, at + std::string(pose).size());
            if (i >= line.size() || line[i] != '.') continue;
            i = SkipSpace(line, i + 1);
            if (i >= line.size() || std::string("xyzw").find(line[i]) == std::string::npos) continue;
            i = SkipSpace(line, i + 1);
            if (i < line.size() && std::string("+-*/").find(line[i]) != std::string::npos) ++i;
            // An operator character before the '=' has been stepped over, so "localScale.y *= 2"
            // arrives here on its '='. A second '=' makes it a comparison, which only reads:
            // "localPosition.x == 0" is let through.
            if (i < line.size() && line[i] == '=' && (i + 1 >= line.size() || line[i + 1] != '=')) return true;
        }
    }
    return false;
}

// `Vec3& p = t.localPosition`: a mutable alias of a pose.
bool BindsReference(const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string left = line.substr(0, eq), right = line.substr(eq);
    // The text left of the first '=' must hold an '&' and no const: a copy, or an alias that is
    // const, cannot change the pose.
    if (left.find("const") != std::string::npos || left.find('&') == std::string::npos) return false;
    bool vector = false;
    for (const char* type : {"Vec2", "Vec3", "Quat"}) vector = vector || left.find(type) != std::string::npos;
    bool pose = false;
    for (const char* p : kPoses) pose = pose || right.find(p) != std::string::npos;
    return vector && pose;
}

bool Unseen(const std::string& line) { return WritesComponent(line) || BindsReference(line); }

TEST(PoseWrites, NoSourceWritesOneComponentOfAPoseOrBindsItByReference) {
    const fs::path root = fs::path(SC_DATA_DIR).parent_path();
    int files = 0;
    for (const char* folder : {"platform", "common", "mission", "player", "gadgets", "weapons", "enemies",
                               "frontend", "ads", "scenery", "content", "client", "server", "bench"}) {
        // The directory iterator throws on a folder that does not exist, so such a folder is
        // passed over.
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                // Text after "//" is not scanned, so a comment may quote a forbidden form. Without
                // a comment, find gives npos and substr keeps the whole line.
                const size_t comment = line.find("//");
                if (Unseen(line.substr(0, comment)))
                    ADD_FAILURE() << fs::relative(entry.path(), root).string() << ":" << n << ": " << line
                                  << "\n  assign the whole value instead (t.localPosition = {x, y, t.localPosition.z})";
            }
        }
    }
    // A wrong root would find no sources and report no violations; the count keeps such an empty
    // scan from passing.
    EXPECT_GT(files, 100);
}

TEST(PoseWrites, TheScanCatchesEachUnseenForm) {
    struct Case { const char* line; bool unseen; };
    const Case cases[] = {
        {"t.localPosition.x = 1;", true},
        {"transform().localScale.y *= 2;", true},
        {"t.localRotation.w -= 0.1f;", true},
        {"sc::Vec3& p = transform().localPosition;", true},
        {"Quat &q = t.localRotation;", true},
        {"t.localPosition = {1, 2, t.localPosition.z};", false},
        {"if (t.localPosition.x == 0) return;", false},
        {"const sc::Vec3 p = transform().localPosition;", false},
        {"float y = t.localPosition.y;", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Unseen(c.line), c.unseen) << c.line;
}

}  // namespace
