#include "platform/scene/TypeInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace sc {

const char* ToString(ValueType t) {
    switch (t) {
        case ValueType::Int: return "int";
        case ValueType::Float: return "float";
        case ValueType::String: return "string";
        case ValueType::Vec3: return "Vec3";
    }
    return "?";
}

std::string ToString(const Value& v) {
    switch (TypeOf(v)) {
        case ValueType::Int: return std::to_string(std::get<int>(v));
        case ValueType::Float: return detail::FormatField(std::get<float>(v));
        case ValueType::String: return std::get<std::string>(v);
        case ValueType::Vec3: return ToString(std::get<Vec3>(v));
    }
    return "";
}

const char* ToString(RpcSender sender) {
    switch (sender) {
        case RpcSender::Anyone: return "anyone";
        case RpcSender::Owner: return "the object's owner";
        case RpcSender::Host: return "the host";
    }
    return "?";
}

bool MethodInfo::Accepts(const Args& args) const {
    if (args.size() != params.size()) return false;
    for (size_t i = 0; i < args.size(); ++i)
        if (TypeOf(args[i]) != params[i]) return false;
    return true;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (const auto& m : methods_)
        if (m.name == name) return &m;
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

namespace detail {

bool ParseField(const std::string& s, bool& out) {
    if (s == "true" || s == "1" || s == "True") { out = true; return true; }
    if (s == "false" || s == "0" || s == "False") { out = false; return true; }
    return false;
}

bool ParseField(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseField(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParseField(const std::string& s, std::string& out) { out = s; return true; }
bool ParseField(const std::string& s, Vec2& out) { return Parse(s, out); }
bool ParseField(const std::string& s, Vec3& out) { return Parse(s, out); }
bool ParseField(const std::string& s, Quat& out) { return Parse(s, out); }
bool ParseField(const std::string& s, Color& out) { return Parse(s, out); }

std::string FormatField(bool v) { return v ? "true" : "false"; }
std::string FormatField(int v) { return std::to_string(v); }
std::string FormatField(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
std::string FormatField(const std::string& v) { return v; }
std::string FormatField(Vec2 v) { return ToString(v); }
std::string FormatField(Vec3 v) { return ToString(v); }
std::string FormatField(Quat v) { return ToString(v); }
std::string FormatField(Color v) { return ToString(v); }

}  // namespace detail
}  // namespace sc
