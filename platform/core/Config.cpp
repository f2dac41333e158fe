#include "platform/core/Config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"

namespace sc {

using nlohmann::json;

struct Config::Impl {
    json root = json::object();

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
    std::ifstream in(path);
    if (!in) {
        log.Error("config: cannot open '" + path + "'");
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return LoadText(ss.str(), log);
}

bool Config::LoadText(const std::string& text, Log& log) {
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        log.Error("config: not a JSON object; keeping the previous configuration");
        return false;
    }
    impl_->root = std::move(parsed);
    return true;
}

bool Config::Merge(const std::string& text, Log& log) {
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        log.Error("config: overlay is not a JSON object; ignored");
        return false;
    }
    impl_->root.merge_patch(parsed);
    return true;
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
    if (v.is_discarded() || v.is_object() || v.is_array()) v = value;
    json* node = &impl_->root;
    size_t start = 0;
    for (;;) {
        size_t dot = key.find('.', start);
        std::string part = key.substr(start, dot == std::string::npos ? std::string::npos
                                                                       : dot - start);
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
