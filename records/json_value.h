// A generic JSON value, as command arguments and relayed replies hold it. An object keeps each key
// once, in ascending order of the keys' UTF-8 bytes (the later of two equal keys wins when built), and
// a number keeps whether it was an integer (fitting i64 or u64) or a floating-point number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json {

// The order matches the alternatives of Value's storage.
enum class Kind { null, boolean, integer, floating, string, array, object };

// A JSON integer: a negative one fits i64, a non-negative one u64.
struct Integer {
  bool negative = false;
  std::uint64_t bits = 0;  // the value, or the two's complement of a negative value

  static Integer of(std::int64_t value);
  static Integer of_unsigned(std::uint64_t value);
  std::optional<std::int64_t> to_i64() const;
  std::optional<std::uint64_t> to_u64() const;
  double to_double() const;
  friend bool operator==(const Integer&, const Integer&) = default;
};

class Value {
 public:
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;

  Value() = default;  // null
  static Value boolean(bool value);
  static Value integer(std::int64_t value);
  static Value unsigned_integer(std::uint64_t value);
  static Value integer(Integer value);
  static Value floating(double value);
  static Value string(std::string value);
  static Value array(Array elements);
  // Orders the members by key; of two equal keys the later one stays.
  static Value object(Object members);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::null; }

  // Each accessor requires the matching kind.
  bool as_bool() const { return std::get<bool>(v_); }
  Integer as_integer() const { return std::get<Integer>(v_); }
  double as_double() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }

  // The member under `key`; nullptr when this is no object or has no such key.
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, Integer, double, std::string, Array, Object> v_;
};

}  // namespace json
