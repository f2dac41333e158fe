#pragma once
// Arguments of calls by name (scheduled calls, remote calls, scripts): the four types
// that cross a boundary.
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Math.h"

namespace sc {

enum class ValueType : uint8_t { Int = 0, Float = 1, String = 2, Vec3 = 3 };
using Value = std::variant<int, float, std::string, Vec3>;
using Args = std::vector<Value>;

inline ValueType TypeOf(const Value& v) { return static_cast<ValueType>(v.index()); }
const char* ToString(ValueType t);
std::string ToString(const Value& v);

template <class T> struct ValueTypeOf;
template <> struct ValueTypeOf<int> { static constexpr ValueType value = ValueType::Int; };
template <> struct ValueTypeOf<float> { static constexpr ValueType value = ValueType::Float; };
template <> struct ValueTypeOf<std::string> { static constexpr ValueType value = ValueType::String; };
template <> struct ValueTypeOf<Vec3> { static constexpr ValueType value = ValueType::Vec3; };

}  // namespace sc
