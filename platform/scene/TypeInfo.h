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
// Nothing outside the table can be called by name.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Value.h"

namespace sc {

class Component;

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
    /// Parses text into the field; false (field unchanged) when the text does not parse.
    std::function<bool(Component&, const std::string&)> set;
};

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
        FieldInfo f;
        f.name = std::move(name);
        f.type = detail::FieldTypeName(static_cast<const F*>(nullptr));
        f.get = [member](const Component& c) {
            return detail::FormatField(static_cast<const T&>(c).*member);
        };
        f.set = [member](Component& c, const std::string& text) {
            F v{};
            if (!detail::ParseField(text, v)) return false;
            static_cast<T&>(c).*member = std::move(v);
            return true;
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
