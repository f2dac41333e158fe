/*
 * Keeps the configuration as one JSON tree and reaches into it with dotted keys. LoadFile and
 * LoadText replace the whole tree through Take, Merge lays a patch over it, and Set writes one
 * value. The readers look up their node with Impl::Find, and the typed getters return the caller's
 * fallback when the key is missing or holds an unsuitable type. A load or merge whose text fails
 * to parse or is not an object leaves the tree as it was.
 */
#include "platform/core/Config.h"

#include <nlohmann/json.hpp>

#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

namespace sc {

using nlohmann::json;

struct Config::Impl {
    json root = json::object();

    // Walks one object per key part: "video.width" goes from the root to video, then to width. An
    // array or scalar on the way gives nullptr. The pointer leads into root, so it must not be
    // kept across a change to the tree.
    const json* Find(const std::string& key) const {
        const json* node = &root;
        if (key.empty()) return node;  // the whole document
        size_t start = 0;
        while (start <= key.size()) {
            size_t dot = key.find('.', start);
            std::string part = key.substr(start, dot == std::string::npos ? std::string::npos
                                                                           : dot - start);
            if (!node->is_object()) return nullptr;
            auto it = node->find(part);
            if (it == node->end()) return nullptr;
            node = &*it;
            if (dot == std::string::npos) return node;
            start = dot + 1;
        }
        return nullptr;
    }
};

Config::Config() : impl_(std::make_unique<Impl>()) {}
Config::~Config() = default;
Config::Config(const Config& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Config& Config::operator=(const Config& o) {
    *impl_ = *o.impl_;
    return *this;
}

bool Config::LoadFile(const std::string& path, Log& log) {
    DataReader doc = DataReader::Open(path, log, "keeping the previous configuration");
    return Take(doc, log, "keeping the previous configuration");
}

bool Config::LoadText(const std::string& text, Log& log) {
    DataReader doc = DataReader::Parse(text, "config", log, "keeping the previous configuration");
    return Take(doc, log, "keeping the previous configuration");
}

bool Config::Merge(const std::string& text, Log& log) {
    DataReader doc = DataReader::Parse(text, "config overlay", log, "ignored");
    if (!doc.ok()) return false;
    if (!doc.IsObject()) {
        log.Error(doc.source() + ": not a JSON object; ignored");
        return false;
    }
    // Objects merge key by key, null deletes and arrays are replaced whole: {"a":{"b":1,"c":2}}
    // patched with {"a":{"b":null}} leaves {"a":{"c":2}}.
    impl_->root.merge_patch(doc.value());
    return true;
}

bool Config::Take(const DataReader& doc, Log& log, const std::string& otherwise) {
    if (!doc.ok()) return false;
    if (!doc.IsObject()) {
        log.Error(doc.source() + ": not a JSON object; " + otherwise);
        return false;
    }
    impl_->root = doc.value();
    return true;
}

std::vector<std::string> Config::Keys(const std::string& key) const {
    std::vector<std::string> out;
    const json* v = impl_->Find(key);
    if (v && v->is_object())
        for (auto it = v->begin(); it != v->end(); ++it) out.push_back(it.key());
    return out;
}

DataReader Config::Read(const std::string& key, Log& log) const {
    const json* v = impl_->Find(key);
    return DataReader::FromJson(v ? *v : json::object(), "config", key, log);
}

bool Config::Has(const std::string& key) const { return impl_->Find(key) != nullptr; }

std::string Config::GetString(const std::string& key, const std::string& fallback) const {
    const json* v = impl_->Find(key);
    if (!v) return fallback;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number() || v->is_boolean()) return v->dump();
    return fallback;
}

int Config::GetInt(const std::string& key, int fallback) const {
    const json* v = impl_->Find(key);
    // A stored 2.9 is cut to 2; booleans and numeric strings give the fallback.
    return v && v->is_number() ? v->get<int>() : fallback;
}

float Config::GetFloat(const std::string& key, float fallback) const {
    const json* v = impl_->Find(key);
    return v && v->is_number() ? v->get<float>() : fallback;
}

bool Config::GetBool(const std::string& key, bool fallback) const {
    const json* v = impl_->Find(key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::string Config::GetJson(const std::string& key) const {
    const json* v = impl_->Find(key);
    return v ? v->dump() : "";
}

void Config::Set(const std::string& key, const std::string& value) {
    json v = json::parse(value, nullptr, false);
    // Text that is not JSON, such as hello, is stored as a string, and so is text holding an
    // object or array; 12 and true become a number and a boolean.
    if (v.is_discarded() || v.is_object() || v.is_array()) v = value;
    json* node = &impl_->root;
    size_t start = 0;
    for (;;) {
        size_t dot = key.find('.', start);
        std::string part = key.substr(start, dot == std::string::npos ? std::string::npos
                                                                       : dot - start);
        // A scalar or array in the way is replaced: setting a.b while a is 5 drops the 5. This
        // also turns the null that operator[] creates for a missing part into an object.
        if (!node->is_object()) *node = json::object();
        if (dot == std::string::npos) {
            (*node)[part] = v;
            return;
        }
        node = &(*node)[part];
        start = dot + 1;
    }
}

}  // namespace sc
