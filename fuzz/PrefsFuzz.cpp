// The store file (platform/prefs): the input is written where the device keeps its store
// and opened as the store. Whatever the file holds, the store opens (moving a bad file
// aside), reads its keys, takes a few writes and a delete, and a store opened again on the
// same path gives back exactly what was written and every key it did not touch: nothing
// set is lost.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "FuzzKit.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

using namespace sc;
using sc::fuzz::Check;

namespace {

namespace fs = std::filesystem;

/// One folder per process, emptied after each input (the store moves bad files aside).
const fs::path& Folder() {
    static const fs::path folder = fs::temp_directory_path() / ("sc-fuzz-prefs-" + std::to_string(getpid()));
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    fs::create_directories(Folder(), ec);
    const std::string path = (Folder() / "prefs.db").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Log log;
    log.SetSink([](LogLevel, std::string_view) {});
    bool persistent = false;
    std::string removed;
    std::map<std::string, Prefs::Value> kept;
    {
        Prefs prefs(path, log);
        persistent = prefs.persistent();
        prefs.DumpJson();
        for (const auto& [key, value] : prefs.values()) {
            if (key.rfind("fuzz.", 0) == 0) continue;
            if (removed.empty()) removed = key;
            else kept.emplace(key, value);
        }
        prefs.SetInt("fuzz.int", 7);
        prefs.SetFloat("fuzz.float", 0.25f);
        prefs.SetString("fuzz.string", "kept");
        prefs.SetInt("fuzz.int", 8);
        if (!removed.empty()) prefs.DeleteKey(removed);
        Check(prefs.GetInt("fuzz.int") == 8 && prefs.GetString("fuzz.string") == "kept",
              "the store does not give back what was just written");
    }
    if (persistent) {
        Prefs again(path, log);
        Check(again.persistent(), "a store the device wrote cannot be opened again");
        Check(again.GetInt("fuzz.int") == 8, "an int written to the store was lost");
        Check(again.GetFloat("fuzz.float") == 0.25f, "a float written to the store was lost");
        Check(again.GetString("fuzz.string") == "kept", "a string written to the store was lost");
        Check(removed.empty() || !again.HasKey(removed), "a deleted key came back");
        for (const auto& [key, value] : kept) {
            auto it = again.values().find(key);
            Check(it != again.values().end() && it->second == value, "a key the device did not touch changed");
        }
    }
    fs::remove_all(Folder(), ec);
    return 0;
}
