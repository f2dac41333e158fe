// The configuration reader (platform/core/Config): any text is loaded and also merged onto
// the shipped configuration; then every key is read as each type, and the room service
// and the client take their settings from the result, as they do at start.
#include <string>
#include <vector>

#include "FuzzKit.h"
#include "platform/core/Config.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"
#include "platform/net/NetClient.h"
#include "platform/net/RoomServer.h"

using namespace sc;
using sc::fuzz::Check;

namespace {

constexpr int kMaxDepth = 24;

void ReadAll(const Config& config, const std::string& key, int depth) {
    if (depth > kMaxDepth) return;
    config.Has(key);
    config.GetInt(key, 3);
    config.GetFloat(key, 3);
    config.GetBool(key, true);
    config.GetString(key, "x");
    config.GetJson(key);
    for (const std::string& k : config.Keys(key)) ReadAll(config, key.empty() ? k : key + "." + k, depth + 1);
}

void TakeSettings(const Config& config, Log& log) {
    ReadAll(config, "", 0);
    RoomServerSettings::FromConfig(config, &log);
    DefaultConnectionSettings(config);
    config.Read("net", log).WarnUnknownKeys();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log log;
    log.SetSink([](LogLevel, std::string_view) {});
    const std::string text(reinterpret_cast<const char*>(data), size);

    Config alone;
    alone.LoadText(text, log);
    TakeSettings(alone, log);

    Config shipped;
    Check(shipped.LoadFile(SC_SOURCE_DIR "/config/net.json", log), "config/net.json does not load");
    const std::string before = shipped.GetJson("");
    if (!shipped.Merge(text, log)) Check(shipped.GetJson("") == before, "a failed merge changed the configuration");
    TakeSettings(shipped, log);
    return 0;
}
