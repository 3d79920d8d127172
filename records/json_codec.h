// How each kind of value is read and written: a `Codec<T>` per kind, and the generic record and
// unit-enumeration codecs driven by each type's own declaration. One reader serves both modes: text
// (a `Node`, members in text order, failures with positions) and argument (a `Value`, members in
// ascending key order, no positions). Numbers are checked by kind and range before any conversion.
//
// A record declares itself once:
//   static constexpr std::string_view json_name = "LegacySummary";
//   static constexpr auto json_fields = std::tuple{json::field(&LegacySummary::summary, "summary"), ...};
// with modifiers on a field: .defaults_to(v) (taken when the key is missing), .also_reads("oldKey")
// (a read-only alias), .omitted_when_absent() (an empty optional is written without its key).
// A unit enumeration declares its names in order through a function found by argument lookup:
//   constexpr std::array<std::string_view, 4> json_names(SoundCue) { return {"start", ...}; }
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "records/json_failures.h"
#include "records/json_text.h"
#include "records/json_value.h"
#include "records/json_writer.h"

namespace json {

// Collects the first failure of a read. In text mode the failure ends with its position.
class ReadContext {
 public:
  ReadContext() = default;  // argument mode
  explicit ReadContext(std::string_view text) : text_(text), with_positions_(true) {}

  // Records the failure; returns false so that readers can `return ctx.fail(...)`.
  bool fail(std::string message, std::size_t offset) {
    if (with_positions_) message += position_suffix(text_, offset);
    error_ = std::move(message);
    return false;
  }
  std::string take_error() { return std::move(error_); }

 private:
  std::string_view text_;
  bool with_positions_ = false;
  std::string error_;
};

template <class T>
struct Codec;  // one specialisation per kind of value

// ---- record declarations -------------------------------------------------------------------

struct NoDefault {};
template <class V>
struct DefaultTo {
  V value;
};

template <class C, class M, class D = NoDefault>
struct Field {
  using Member = M;
  static constexpr bool has_default = !std::is_same_v<D, NoDefault>;

  M C::*member;
  std::string_view key;
  std::string_view alias = {};  // a further key accepted on read, never written
  bool left_out_when_absent = false;
  D fallback = {};

  constexpr bool accepts(std::string_view k) const { return k == key || (!alias.empty() && k == alias); }
  constexpr Field also_reads(std::string_view old_key) const {
    Field f = *this;
    f.alias = old_key;
    return f;
  }
  constexpr Field omitted_when_absent() const {
    Field f = *this;
    f.left_out_when_absent = true;
    return f;
  }
  constexpr Field<C, M, DefaultTo<M>> defaults_to(M value) const {
    return {member, key, alias, left_out_when_absent, DefaultTo<M>{value}};
  }
};

template <class C, class M>
constexpr Field<C, M> field(M C::*member, std::string_view key) {
  return {member, key};
}

template <class T>
concept Record = requires {
  T::json_fields;
  T::json_name;
};

template <class E>
concept UnitEnum = std::is_enum_v<E> && requires(E e) {
  json_names(e);
};

namespace detail {

inline constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

// Where failures point in text mode: after a scalar, at a container's bracket, after a container.
inline std::size_t at_value(const Node& n) {
  return n.kind() == Kind::array || n.kind() == Kind::object ? n.begin() + 1 : n.end();
}
inline std::size_t at_value(const Value&) { return 0; }
inline std::size_t at_end(const Node& n) { return n.end(); }
inline std::size_t at_end(const Value&) { return 0; }

// Calls f(key, value, key_end) for each member in the mode's order while f returns true.
template <class F>
bool for_each_member(const Value& object, F&& f) {
  for (const auto& [key, value] : object.as_object()) {
    if (!f(std::string_view(key), value, std::size_t{0})) return false;
  }
  return true;
}
template <class F>
bool for_each_member(const Node& object, F&& f) {
  for (const auto& m : object.members()) {
    if (!f(std::string_view(m.key), m.value, m.key_end)) return false;
  }
  return true;
}

template <class T>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(T::json_fields)>>;
}

// Calls f(index, field) for each field of T in declaration order while f returns true.
template <class T, class F>
bool each_field(F&& f) {
  return std::apply(
      [&](const auto&... fields) {
        std::size_t i = 0;
        return (f(i++, fields) && ...);
      },
      T::json_fields);
}

template <class T>
std::size_t field_index(std::string_view key) {
  std::size_t found = kNoField;
  each_field<T>([&](std::size_t i, const auto& f) {
    if (!f.accepts(key)) return true;
    found = i;
    return false;
  });
  return found;
}

// Calls f(field) for the field at `index` and returns its result.
template <class T, class F>
bool with_field(std::size_t index, F&& f) {
  bool result = false;
  each_field<T>([&](std::size_t i, const auto& field) {
    if (i != index) return true;
    result = f(field);
    return false;
  });
  return result;
}

template <class N, class T, class F>
bool read_field(const N& value, ReadContext& ctx, T& out, const F& f) {
  return Codec<typename F::Member>::read(value, ctx, out.*f.member);
}

// A field whose key did not occur: its default, absent, or the missing-field failure.
template <class T, class F>
bool fill_missing(ReadContext& ctx, T& out, const F& f, std::size_t at) {
  if constexpr (F::has_default) {
    out.*f.member = f.fallback.value;
    return true;
  } else if constexpr (is_optional<typename F::Member>) {
    (out.*f.member).reset();
    return true;
  } else {
    return ctx.fail(missing_field(f.key), at);
  }
}

template <class T, class N>
bool read_members(const N& object, ReadContext& ctx, T& out) {
  std::array<bool, field_count<T>()> seen{};
  const bool ok = for_each_member(object, [&](std::string_view key, const N& value, std::size_t key_end) {
    const std::size_t i = field_index<T>(key);
    if (i == kNoField) return true;  // unknown keys are skipped whatever they hold
    if (seen[i]) {
      return with_field<T>(i, [&](const auto& f) { return ctx.fail(duplicate_field(f.key), key_end); });
    }
    seen[i] = true;
    return with_field<T>(i, [&](const auto& f) { return read_field(value, ctx, out, f); });
  });
  if (!ok) return false;
  return each_field<T>(
      [&](std::size_t i, const auto& f) { return seen[i] || fill_missing(ctx, out, f, at_end(object)); });
}

// The positional form: element i is field i. Elements beyond the fields are the caller's matter.
template <class T, class N>
bool read_positional(std::span<const N> elements, std::size_t end_at, ReadContext& ctx, T& out) {
  return each_field<T>([&](std::size_t i, const auto& f) {
    if (i < elements.size()) return read_field(elements[i], ctx, out, f);
    if constexpr (std::remove_cvref_t<decltype(f)>::has_default) {
      out.*f.member = f.fallback.value;
      return true;
    } else {
      return ctx.fail(invalid_length(i, struct_with_elements(T::json_name, field_count<T>())), end_at);
    }
  });
}

// A positional array longer than the record.
inline bool too_many(std::span<const Node> elements, std::size_t count, ReadContext& ctx) {
  return ctx.fail("trailing characters", elements[count].begin() + 1);
}
inline bool too_many(std::span<const Value> elements, std::size_t, ReadContext& ctx) {
  return ctx.fail(invalid_length(elements.size(), "fewer elements in array"), 0);
}

// A unit enumeration's name: its index in `names`, or the mode's failure.
bool read_variant_name(const Value& v, ReadContext& ctx, std::span<const std::string_view> names, std::size_t& index);
bool read_variant_name(const Node& n, ReadContext& ctx, std::span<const std::string_view> names, std::size_t& index);

template <class I>
constexpr std::string_view integer_kind_name() {
  if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
  if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
  if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
}

// Whether v fits I; sets out only then.
template <class I>
bool integer_fits(Integer v, I& out) {
  if (v.negative) {
    if constexpr (std::is_signed_v<I>) {
      const auto s = static_cast<std::int64_t>(v.bits);
      if (s < std::numeric_limits<I>::min()) return false;
      out = static_cast<I>(s);
      return true;
    }
    return false;
  }
  if (v.bits > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return false;
  out = static_cast<I>(v.bits);
  return true;
}

template <class I>
struct IntegerCodec {
  template <class N>
  static bool read(const N& n, ReadContext& ctx, I& out) {
    constexpr std::string_view name = integer_kind_name<I>();
    if (n.kind() != Kind::integer) return ctx.fail(invalid_type(n, name), at_value(n));
    if (!integer_fits(n.as_integer(), out)) return ctx.fail(invalid_value(n, name), at_value(n));
    return true;
  }
  static void write(Writer& w, I value) {
    if constexpr (std::is_signed_v<I>) {
      w.integer(value);
    } else {
      w.unsigned_integer(static_cast<std::uint64_t>(value));
    }
  }
};

}  // namespace detail

// ---- kinds ---------------------------------------------------------------------------------

template <>
struct Codec<std::string> {
  template <class N>
  static bool read(const N& n, ReadContext& ctx, std::string& out) {
    if (n.kind() != Kind::string) return ctx.fail(invalid_type(n, "a string"), detail::at_value(n));
    out = n.as_string();
    return true;
  }
  static void write(Writer& w, const std::string& value) { w.string(value); }
};

template <>
struct Codec<bool> {
  template <class N>
  static bool read(const N& n, ReadContext& ctx, bool& out) {
    if (n.kind() != Kind::boolean) return ctx.fail(invalid_type(n, "a boolean"), detail::at_value(n));
    out = n.as_bool();
    return true;
  }
  static void write(Writer& w, bool value) { w.boolean(value); }
};

template <>
struct Codec<std::int64_t> : detail::IntegerCodec<std::int64_t> {};
template <>
struct Codec<std::uint16_t> : detail::IntegerCodec<std::uint16_t> {};
template <>
struct Codec<std::uint32_t> : detail::IntegerCodec<std::uint32_t> {};
template <>
struct Codec<std::uint64_t> : detail::IntegerCodec<std::uint64_t> {};

// Written only: durations in milliseconds.
template <>
struct Codec<U128> {
  static void write(Writer& w, U128 value) { w.unsigned_integer(value); }
};

template <>
struct Codec<double> {
  template <class N>
  static bool read(const N& n, ReadContext& ctx, double& out) {
    if (n.kind() == Kind::integer) {
      out = n.as_integer().to_double();
      return true;
    }
    if (n.kind() != Kind::floating) return ctx.fail(invalid_type(n, "f64"), detail::at_value(n));
    out = n.as_double();
    return true;
  }
  static void write(Writer& w, double value) { w.f64(value); }
};

// An f32 takes the nearest float. A number beyond the f32 range (whose nearest value would be an
// infinity) is refused rather than read as one: an infinity is written as null and would not read
// back, so accepting it would only defer the failure to the next read.
template <>
struct Codec<float> {
  template <class N>
  static bool read(const N& n, ReadContext& ctx, float& out) {
    if (n.kind() == Kind::integer) {
      const Integer v = n.as_integer();
      out = v.negative ? static_cast<float>(static_cast<std::int64_t>(v.bits)) : static_cast<float>(v.bits);
      return true;
    }
    if (n.kind() != Kind::floating) return ctx.fail(invalid_type(n, "f32"), detail::at_value(n));
    const double d = n.as_double();
    if (std::fabs(d) <= FLT_MAX) {
      out = static_cast<float>(d);
    } else if (std::fabs(d) < 0x1.ffffffp127) {  // below the midpoint to 2^128: rounds to FLT_MAX
      out = d > 0 ? FLT_MAX : -FLT_MAX;
    } else {
      return ctx.fail(invalid_value(n, "f32"), detail::at_value(n));
    }
    return true;
  }
  static void write(Writer& w, float value) { w.f32(value); }
};

template <class T>
struct Codec<std::optional<T>> {
  template <class N>
  static bool read(const N& n, ReadContext& ctx, std::optional<T>& out) {
    if (n.kind() == Kind::null) {
      out.reset();
      return true;
    }
    T value{};
    if (!Codec<T>::read(n, ctx, value)) return false;
    out = std::move(value);
    return true;
  }
  static void write(Writer& w, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(w, *value);
    } else {
      w.null();
    }
  }
};

// `json::write_compact(std::nullopt)` gives "null", as does `json::null_text()`.
template <>
struct Codec<std::nullopt_t> {
  static void write(Writer& w, std::nullopt_t) { w.null(); }
};

template <class T>
struct Codec<std::vector<T>> {
  template <class N>
  static bool read(const N& n, ReadContext& ctx, std::vector<T>& out) {
    if (n.kind() != Kind::array) return ctx.fail(invalid_type(n, "a sequence"), detail::at_value(n));
    out.clear();
    out.reserve(n.as_array().size());
    for (const N& element : n.as_array()) {
      T value{};
      if (!Codec<T>::read(element, ctx, value)) return false;
      out.push_back(std::move(value));
    }
    return true;
  }
  static void write(Writer& w, const std::vector<T>& values) {
    w.begin_array();
    for (const T& value : values) Codec<T>::write(w, value);
    w.end_array();
  }
};

// Any JSON value, null included.
template <>
struct Codec<Value> {
  static bool read(const Value& n, ReadContext&, Value& out) {
    out = n;
    return true;
  }
  static bool read(const Node& n, ReadContext&, Value& out) {
    out = to_value(n);
    return true;
  }
  // Objects with their keys in ascending order as held, numbers as held.
  static void write(Writer& w, const Value& value);
};

template <Record T>
struct Codec<T> {
  template <class N>
  static bool read(const N& n, ReadContext& ctx, T& out) {
    constexpr std::size_t count = detail::field_count<T>();
    if (n.kind() == Kind::object) return detail::read_members(n, ctx, out);
    if (n.kind() != Kind::array) {
      return ctx.fail(invalid_type(n, concat({"struct ", T::json_name})), detail::at_value(n));
    }
    const std::span<const N> elements(n.as_array());
    if (!detail::read_positional(elements, detail::at_end(n), ctx, out)) return false;
    return elements.size() <= count || detail::too_many(elements, count, ctx);
  }

  static void write(Writer& w, const T& value) {
    w.begin_object();
    detail::each_field<T>([&](std::size_t, const auto& f) {
      using F = std::remove_cvref_t<decltype(f)>;
      const auto& member = value.*f.member;
      if constexpr (detail::is_optional<typename F::Member>) {
        if (f.left_out_when_absent && !member) return true;
      }
      w.key(f.key);
      Codec<typename F::Member>::write(w, member);
      return true;
    });
    w.end_object();
  }
};

template <UnitEnum E>
struct Codec<E> {
  static constexpr auto names = json_names(E{});

  template <class N>
  static bool read(const N& n, ReadContext& ctx, E& out) {
    std::size_t index = 0;
    if (!detail::read_variant_name(n, ctx, names, index)) return false;
    out = static_cast<E>(index);
    return true;
  }
  static void write(Writer& w, E value) { w.string(names[static_cast<std::size_t>(value)]); }
};

}  // namespace json
