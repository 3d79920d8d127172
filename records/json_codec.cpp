// The non-template parts of the codecs: unit-enumeration names in both reading modes and the writer
// of generic values.
#include "records/json_codec.h"

namespace json {
namespace detail {
namespace {

// Turns the JSON form of a unit enumeration into an index, and writes generic values back out.
// Both `read_variant_name` overloads take a string or a one-member object and leave the name
// search to `find_name`; the enumeration codec casts the resulting index to the enumerator, so the
// order of `names` is binding. The overloads differ in the order of their checks and in the
// offsets they report. `Codec<Value>::write` recurses through arrays and objects, choosing a
// writer call by kind.
bool find_name(std::string_view name, std::span<const std::string_view> names, ReadContext& ctx, std::size_t at,
               std::size_t& index) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The match is exact, including case; on a miss `index` keeps its old value.
    if (names[i] == name) {
      index = i;
      return true;
    }
  }
  return ctx.fail(unknown_variant(name, names), at);
}

}  // namespace

// Arguments: a name, or a one-member object {"name": null}.
bool read_variant_name(const Value& v, ReadContext& ctx, std::span<const std::string_view> names, std::size_t& index) {
  // The offsets are 0 here because a context without text ignores them.
  if (v.kind() == Kind::string) return find_name(v.as_string(), names, ctx, 0, index);
  if (v.kind() != Kind::object) return ctx.fail(invalid_type(v, "string or map"), 0);
  const auto& members = v.as_object();
  if (members.size() != 1) return ctx.fail("invalid value: map, expected map with a single key", 0);
  if (!find_name(members[0].first, names, ctx, 0, index)) return false;
  // For `{"start": 1}` the index is already set when this fails, so callers must use it only after
  // a true result.
  if (!members[0].second.is_null()) return ctx.fail(invalid_type(members[0].second, "unit"), 0);
  return true;
}

// Text: the same two forms; other shapes fail as the text reader's syntax failures do.
bool read_variant_name(const Node& n, ReadContext& ctx, std::span<const std::string_view> names, std::size_t& index) {
  if (n.kind() == Kind::string) return find_name(n.as_string(), names, ctx, n.end(), index);
  if (n.kind() != Kind::object) return ctx.fail("expected value", n.begin() + 1);
  const auto& members = n.members();
  if (members.empty()) return ctx.fail("expected value", n.end());
  const Node::Member& first = members.front();
  if (!find_name(first.key, names, ctx, first.key_end, index)) return false;
  if (first.value.kind() != Kind::null) {
    return ctx.fail(invalid_type(first.value, "unit"), at_value(first.value));
  }
  // Checked last, unlike the argument form: `{"start": 1, "x": null}` fails here on the 1, there
  // on the member count.
  if (members.size() > 1) return ctx.fail("expected value", first.value.end() + 1);
  return true;
}

}  // namespace detail

void Codec<Value>::write(Writer& w, const Value& value) {
  switch (value.kind()) {
    case Kind::null:
      w.null();
      return;
    case Kind::boolean:
      w.boolean(value.as_bool());
      return;
    case Kind::integer: {
      const Integer i = value.as_integer();
      // `bits` holds a negative number in two's complement, so all ones reads back as -1. Without
      // the sign test, a non-negative value above the signed 64-bit maximum would be written as
      // negative.
      if (i.negative) {
        w.integer(static_cast<std::int64_t>(i.bits));
      } else {
        w.unsigned_integer(i.bits);
      }
      return;
    }
    case Kind::floating:
      w.f64(value.as_double());
      return;
    case Kind::string:
      w.string(value.as_string());
      return;
    case Kind::array:
      w.begin_array();
      for (const Value& element : value.as_array()) write(w, element);
      w.end_array();
      return;
    case Kind::object:
      w.begin_object();
      for (const auto& [key, member] : value.as_object()) {
        w.key(key);
        write(w, member);
      }
      w.end_object();
      return;
  }
}

}  // namespace json
