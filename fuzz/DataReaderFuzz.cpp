// The data reader (platform/core/DataReader): any text is parsed, then every value is read
// in every way a data file's reader may read it (each typed read, with and without a
// range, as optional, checked and required), and the unread keys are listed. None of it
// may throw or fail a sanitizer.
#include <string>
#include <vector>

#include "FuzzKit.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

using namespace sc;

namespace {

constexpr int kMaxDepth = 24;

void ReadEveryWay(DataReader& r, const std::string& key) {
    const Need needs[] = {Optional, Checked, Required};
    const Need need = needs[key.size() % 3];
    bool b;
    int i;
    float f;
    double d;
    std::string s;
    Vec2 v2;
    Vec3 v3;
    Color c;
    std::vector<std::string> strings;
    std::vector<float> floats;
    r.KindOf(key);
    r.Read(key, b, need);
    r.Read(key, i, need);
    r.Read(key, i, need, {-10, 10});
    r.Read(key, f, need);
    r.Read(key, f, need, {0.5f, 2});
    r.Read(key, d, need, {-1e9, 1e9});
    r.Read(key, s, need);
    r.Read(key, s, need, true);
    r.Read(key, v2, need, {-100, 100});
    r.Read(key, v3, need);
    r.Read(key, c, need);
    r.ReadChoice(key, s, {"a", "b"}, need);
    r.Read(key, strings, need);
    r.Read(key, floats, need, {0, 1});
    r.Text(key);
}

void Walk(DataReader r, int depth) {
    if (depth > kMaxDepth) return;
    if (r.IsObject()) {
        for (const std::string& key : r.Keys()) {
            ReadEveryWay(r, key);
            Walk(r.Object(key), depth + 1);
            for (DataReader& e : r.List(key)) Walk(e, depth + 1);
        }
        for (auto& [name, m] : r.Members()) Walk(m, depth + 1);
    } else if (r.IsList()) {
        for (DataReader& e : r.Elements()) {
            int i;
            float f;
            std::string s;
            Vec3 v;
            e.Get(i, {0, 100});
            e.Get(f);
            e.Get(s);
            e.Get(v, {-1, 1});
            e.ExpectObject();
            Walk(e, depth + 1);
        }
    }
    r.Dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log log;
    log.SetSink([](LogLevel, std::string_view) {});
    DataReader doc = DataReader::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", log);
    Walk(doc, 0);
    doc.WarnUnknownKeys();
    return 0;
}
