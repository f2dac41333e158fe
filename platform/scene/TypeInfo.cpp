/*
 * Reads component field values from data files and checks them against a type's field list before
 * an instance exists, then sets them on instances. ReadFieldValues passes each key through
 * FindField, KindFits, the range and the field's own parser, and keeps the text that survives;
 * FieldValues::ApplyTo later hands that text to each field's setter, which parses it again. The
 * entries point into the TypeInfo's field vector, so that TypeInfo must outlive them and gain no
 * fields meanwhile. Lookup by name, argument checks and text forms of values support this and
 * calls by name.
 */
#include "platform/scene/TypeInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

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
    // Reached only by a valueless variant: its index matches no ValueType.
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

// No conversion takes place, so an int passed for a float parameter is refused. Callers need this
// check before `invoke`, which indexes the arguments unchecked and throws from std::get on a wrong
// type.
bool MethodInfo::Accepts(const Args& args) const {
    if (args.size() != params.size()) return false;
    for (size_t i = 0; i < args.size(); ++i)
        if (TypeOf(args[i]) != params[i]) return false;
    return true;
}

// The first match wins when a name is registered twice. The pointer goes stale if methods are
// added afterwards.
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

// Goes by the type's name, so an accessor field declared as "int" counts too. Quat and Color do
// not, and NeedsRange never reports them.
bool FieldInfo::IsNumeric() const { return type == "int" || type == "float" || type == "Vec2" || type == "Vec3"; }

// Counts no components: "1, 2, 3" passes for an int field if each number is in range, and the
// field's parser must refuse it. Empty text is false because no number was seen.
bool InRange(const std::string& text, const Range& range) {
    const char* p = text.c_str();
    bool any = false;
    while (*p) {
        char* end = nullptr;
        // strtod never clears errno, so an old error would otherwise reject a good number.
        errno = 0;
        const double v = std::strtod(p, &end);
        if (end == p || errno != 0 || !range.Contains(v)) return false;
        any = true;
        p = end;
        while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    }
    return any;
}

namespace {

// Whether a data value of kind `k` can be a value of a field of type `type`.
bool KindFits(const std::string& type, DataReader::Kind k) {
    using K = DataReader::Kind;
    if (type == "bool") return k == K::Bool;
    if (type == "int") return k == K::Int;
    // A whole number such as 3 is accepted for a float.
    if (type == "float") return k == K::Int || k == K::Float;
    if (type == "string") return k == K::String;
    if (type == "Vec2" || type == "Vec3" || type == "Quat" || type == "Color") return k == K::List;
    // Types with their own text form take any scalar here; their parser or setter decides.
    return k == K::String || k == K::Int || k == K::Float || k == K::Bool;
}

}  // namespace

FieldValues ReadFieldValues(DataReader& r, const TypeInfo& type,
                            const std::function<std::optional<Range>(const FieldInfo&)>& limit) {
    FieldValues out;
    for (const std::string& name : r.Keys()) {
        const FieldInfo* f = type.FindField(name);
        if (!f) {
            r.Error(name, "is not a field of " + type.name() + "; ignored");
            continue;
        }
        if (f->readOnly) {
            r.Error(name, "is a read-only field of " + type.name() + "; ignored");
            continue;
        }
        // The kind is checked first because text alone can mislead: a string holding 5 would parse
        // as an int.
        std::optional<std::string> text = KindFits(f->type, r.KindOf(name)) ? r.Text(name) : std::nullopt;
        if (!text) {
            r.Error(name, "is not a valid " + f->type + " value; the default is kept");
            continue;
        }
        // `limit` replaces the range for this check only. A range set by TypeBuilder still applies
        // in parses() or set(), so with a field range of 0 to 10 and a limit of 0 to 20, 15 passes
        // here and is refused later.
        std::optional<Range> range = f->range;
        if (limit)
            if (auto l = limit(*f)) range = l;
        // Tested before parses(), whose refusal could not name the bounds.
        if (range) {
            if (!InRange(*text, *range)) {
                r.Error(name, "must be " + range->Describe() + "; the default is kept");
                continue;
            }
        }
        if (f->parses && !f->parses(*text)) {
            r.Error(name, "is not a valid " + f->type + " value; the default is kept");
            continue;
        }
        out.entries.push_back({f, *text, r.source() + ": " + (r.path().empty() ? name : r.path() + "." + name)});
    }
    return out;
}

// A refused value does not stop or undo the others.
void FieldValues::ApplyTo(Component& c, Log& log) const {
    for (const Entry& e : entries)
        if (!e.field->set(c, e.text)) log.Error(e.where + ": is not a valid " + e.field->type + " value; the default is kept");
}

namespace detail {

bool ParseField(const std::string& s, bool& out) {
    if (s == "true" || s == "1" || s == "True") { out = true; return true; }
    if (s == "false" || s == "0" || s == "False") { out = false; return true; }
    return false;
}

bool ParseField(const std::string& s, int& out) {
    // strtol would read empty text as 0 with `end` at the terminator, which looks like success.
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // Where long has 64 bits, 2147483648 converts without an error, so the int bounds need their
    // own test. "7.5" fails because `end` stops at the point.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseField(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(s.c_str(), &end);
    // strtof accepts "inf" and "nan" without setting errno; isfinite keeps them out of fields.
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
std::string FormatField(float v) { return ToString(v); }
std::string FormatField(const std::string& v) { return v; }
std::string FormatField(Vec2 v) { return ToString(v); }
std::string FormatField(Vec3 v) { return ToString(v); }
std::string FormatField(Quat v) { return ToString(v); }
std::string FormatField(Color v) { return ToString(v); }

}  // namespace detail
}  // namespace sc
