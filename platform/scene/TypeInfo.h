#pragma once
// Method tables and field lists. A component class lists the methods callable by name
// (scheduled calls; remote calls when marked as handlers) and the fields that data files,
// scenario scripts and debug output may read and write:
//
//   class Door : public sc::Component {
//       SC_COMPONENT(Door)
//   public:
//       float speed = 1;
//       void Open();
//       void HitRPC(float damage);
//       static void Reflect(sc::TypeBuilder<Door>& t) {
//           t.field("speed", &Door::speed).method("Open", &Door::Open).rpc("HitRPC", &Door::HitRPC);
//       }
//   };
//
// Nothing outside the table can be called by name. Every numeric field (int, float, Vec2,
// Vec3, or a numeric field behind accessors) carries a range, or says why it has none:
//
//   t.field("radius", &Mine::radius, sc::Range::Above(0))
//    .field("offset", &Mine::offset).range({-10, 10})          // each component of a Vec3
//    .field("seed", &Mine::seed).unranged("any value is a seed");
//
// (FieldInfo::NeedsRange finds the ones that do neither.) A field of a type this layer
// does not know (key codes, layer masks, enumerations) brings its own text form:
//
//   t.field("key", &Door::key, "KeyCode", ParseKeyCodeField, FormatKeyCodeField);
//
// Data files set fields through ReadFieldValues: every problem is one line naming the
// file, the path and the field.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Range.h"
#include "platform/scene/Value.h"

namespace sc {

class Component;
class DataReader;
class Log;

/// Who may send a remote call to a handler, declared with its registration
/// (TypeBuilder::rpc). Each receiving peer checks it where the call is dispatched and drops
/// (and counts) a call that breaks it; the sender refuses to send one it may not.
///   Anyone: any peer in the room.
///   Owner:  the peer that controls the addressed object (its owner; the host for room and
///           scene objects).
///   Host:   the room's host only (decisions such as a mission's failure).
enum class RpcSender : uint8_t { Anyone, Owner, Host };
const char* ToString(RpcSender sender);

struct MethodInfo {
    std::string name;
    std::vector<ValueType> params;
    bool remote = false;  // callable from the network as a remote-call handler
    RpcSender sender = RpcSender::Anyone;  // for remote-call handlers: who may send it
    std::function<void(Component&, const Args&)> invoke;

    /// True if `args` match `params` exactly in count and type.
    bool Accepts(const Args& args) const;
};

struct FieldInfo {
    std::string name;
    std::string type;  // "bool", "int", "float", "string", "Vec2", "Vec3", "Quat", "Color", ...
    std::function<std::string(const Component&)> get;
    /// Parses text into the field; false (field unchanged) when the text does not parse
    /// or lies outside `range`.
    std::function<bool(Component&, const std::string&)> set;
    /// Bounds of a numeric field (each component of a vector).
    std::optional<Range> range;
    /// Why a numeric field has no bounds (a seed, a position anywhere in a map).
    std::string unranged;
    /// Shown, never set (set() always refuses).
    bool readOnly = false;
    /// Whether text is a value of this field, without an instance; empty for fields behind
    /// accessors (known only when set).
    std::function<bool(const std::string&)> parses;

    /// A number or a vector of numbers: "int", "float", "Vec2", "Vec3".
    bool IsNumeric() const;
    /// A settable numeric field with neither a range nor a reason for none.
    bool NeedsRange() const { return IsNumeric() && !readOnly && !range && unranged.empty(); }
};

/// Whether every number in `text` (one, or a vector's components) lies in `range`; false
/// when a component is not a number.
bool InRange(const std::string& text, const Range& range);

class TypeInfo {
public:
    explicit TypeInfo(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    const std::vector<MethodInfo>& methods() const { return methods_; }
    const std::vector<FieldInfo>& fields() const { return fields_; }
    const MethodInfo* FindMethod(std::string_view name) const;
    const FieldInfo* FindField(std::string_view name) const;

    std::vector<MethodInfo> methods_;
    std::vector<FieldInfo> fields_;

private:
    std::string name_;
};

namespace detail {
template <class A> using Plain = std::remove_cvref_t<A>;

// Text forms of the supported field types (overloads; an unsupported type fails to compile).
bool ParseField(const std::string& s, bool& out);
bool ParseField(const std::string& s, int& out);
bool ParseField(const std::string& s, float& out);
bool ParseField(const std::string& s, std::string& out);
bool ParseField(const std::string& s, Vec2& out);
bool ParseField(const std::string& s, Vec3& out);
bool ParseField(const std::string& s, Quat& out);
bool ParseField(const std::string& s, Color& out);
std::string FormatField(bool v);
std::string FormatField(int v);
std::string FormatField(float v);
std::string FormatField(const std::string& v);
std::string FormatField(Vec2 v);
std::string FormatField(Vec3 v);
std::string FormatField(Quat v);
std::string FormatField(Color v);
inline const char* FieldTypeName(const bool*) { return "bool"; }
inline const char* FieldTypeName(const int*) { return "int"; }
inline const char* FieldTypeName(const float*) { return "float"; }
inline const char* FieldTypeName(const std::string*) { return "string"; }
inline const char* FieldTypeName(const Vec2*) { return "Vec2"; }
inline const char* FieldTypeName(const Vec3*) { return "Vec3"; }
inline const char* FieldTypeName(const Quat*) { return "Quat"; }
inline const char* FieldTypeName(const Color*) { return "Color"; }

template <class A>
Plain<A> Arg(const Args& args, size_t i) {
    return std::get<Plain<A>>(args[i]);
}
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A method callable by name (ScheduleCall, scripts). Parameters: int, float,
    /// std::string (by value or const&), Vec3.
    template <class U, class... A>
        requires std::is_base_of_v<U, T>
    TypeBuilder& method(std::string name, void (U::*fn)(A...)) {
        Add(std::move(name), fn, false);
        return *this;
    }
    /// A remote-call handler: callable by name from the network, and locally like method().
    /// `sender` says who may send it (see RpcSender).
    template <class U, class... A>
        requires std::is_base_of_v<U, T>
    TypeBuilder& rpc(std::string name, void (U::*fn)(A...), RpcSender sender = RpcSender::Anyone) {
        Add(std::move(name), fn, true);
        info_.methods_.back().sender = sender;
        return *this;
    }
    /// A field of a supported type (bool, int, float, std::string, Vec2, Vec3, Quat, Color).
    template <class U, class F>
        requires std::is_base_of_v<U, T>
    TypeBuilder& field(std::string name, F U::*member) {
        return field(std::move(name), member, detail::FieldTypeName(static_cast<const F*>(nullptr)),
                     [](const std::string& s, F& out) { return detail::ParseField(s, out); },
                     [](const F& v) { return detail::FormatField(v); });
    }
    /// A numeric field that set() keeps within `range`.
    template <class U, class F>
        requires(std::is_base_of_v<U, T> && !std::is_same_v<F, bool> && !std::is_same_v<F, std::string>)
    TypeBuilder& field(std::string name, F U::*member, Range r) {
        field(std::move(name), member);
        return range(r);
    }
    /// Bounds the field declared last (each component of a vector): set() and parses()
    /// refuse text outside them.
    TypeBuilder& range(Range r) {
        FieldInfo& f = info_.fields_.back();
        f.range = r;
        if (f.parses) f.parses = [parses = f.parses, r](const std::string& s) { return InRange(s, r) && parses(s); };
        f.set = [set = f.set, r](Component& c, const std::string& s) { return InRange(s, r) && set(c, s); };
        return *this;
    }
    /// Says why the numeric field declared last has no bounds.
    TypeBuilder& unranged(std::string why) {
        info_.fields_.back().unranged = std::move(why);
        return *this;
    }
    /// A field of a type with its own text form: `parse(text, out)` (false: not a value)
    /// and `format(value)`; `type` names it in messages ("KeyCode", "LayerMask").
    template <class U, class F, class P, class Fm>
        requires(std::is_base_of_v<U, T> && std::is_invocable_r_v<bool, P, const std::string&, F&> &&
                 std::is_invocable_r_v<std::string, Fm, const F&>)
    TypeBuilder& field(std::string name, F U::*member, std::string type, P parse, Fm format) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = std::move(type);
        f.get = [member, format](const Component& c) { return format(static_cast<const T&>(c).*member); };
        f.set = [member, parse](Component& c, const std::string& text) {
            F v{};
            if (!parse(text, v)) return false;
            static_cast<T&>(c).*member = std::move(v);
            return true;
        };
        f.parses = [parse](const std::string& text) {
            F v{};
            return static_cast<bool>(parse(text, v));
        };
        info_.fields_.push_back(std::move(f));
        return *this;
    }
    /// A field reached through accessors (derived values, enums, lists).
    TypeBuilder& field(std::string name, std::string type,
                       std::function<std::string(const T&)> get,
                       std::function<bool(T&, const std::string&)> set) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = std::move(type);
        f.get = [get](const Component& c) { return get(static_cast<const T&>(c)); };
        f.set = [set](Component& c, const std::string& s) { return set ? set(static_cast<T&>(c), s) : false; };
        f.readOnly = !set;
        info_.fields_.push_back(std::move(f));
        return *this;
    }

private:
    template <class U, class... A>
    void Add(std::string name, void (U::*fn)(A...), bool remote) {
        MethodInfo m;
        m.name = std::move(name);
        m.params = {ValueTypeOf<detail::Plain<A>>::value...};
        m.remote = remote;
        m.invoke = [fn](Component& c, const Args& args) {
            Call(static_cast<T&>(c), fn, args, std::index_sequence_for<A...>{});
        };
        info_.methods_.push_back(std::move(m));
    }
    template <class U, class... A, size_t... I>
    static void Call(T& self, void (U::*fn)(A...), const Args& args, std::index_sequence<I...>) {
        (self.*fn)(detail::Arg<A>(args, I)...);
    }

    TypeInfo& info_;
};

/// Field values read from a data file and checked against one type, set on any number of
/// instances of it (a template read once, built many times).
struct FieldValues {
    struct Entry {
        const FieldInfo* field;
        std::string text;
        std::string where;  // "player.json: fields.Player.speed", for a late refusal
    };
    std::vector<Entry> entries;

    /// Sets every value on `c`, which must be of the type they were read against. A value
    /// the field refuses only when set (fields behind accessors) is one error line.
    void ApplyTo(Component& c, Log& log) const;
};

/// Reads every member of the object `r` stands on as a field of `type`. A name that is no
/// field of it, a value of the wrong kind, one that does not parse as the field's type or
/// lies outside its range (or outside `limit(field)`, when given) is one error line and
/// left out, so the instance keeps its default.
FieldValues ReadFieldValues(DataReader& r, const TypeInfo& type,
                            const std::function<std::optional<Range>(const FieldInfo&)>& limit = {});

template <class T>
TypeInfo BuildTypeInfo(const char* name) {
    TypeInfo info(name);
    if constexpr (requires(TypeBuilder<T>& b) { T::Reflect(b); }) {
        TypeBuilder<T> b(info);
        T::Reflect(b);
    }
    return info;
}

}  // namespace sc

/// Declares a component's type: its name and its (immutable, built once) method table and
/// field list from an optional `static void Reflect(sc::TypeBuilder<T>&)`.
#define SC_COMPONENT(T)                                                           \
public:                                                                           \
    static const ::sc::TypeInfo& StaticType() {                                   \
        static const ::sc::TypeInfo info = ::sc::BuildTypeInfo<T>(#T);            \
        return info;                                                              \
    }                                                                             \
    const ::sc::TypeInfo& type() const override { return StaticType(); }          \
                                                                                  \
private:
