// Reading the companion's hit shapes. The tag `kind` is looked for first, wherever it stands, so
// a missing or unknown tag is reported before anything about the fields.
#include "records/shell_records.h"

namespace json {
namespace {

using records::HitShape;

// Reads a hit shape from a generic value or a parsed node through the same templates. The input is
// either an object with a "kind" member or an array whose first element is the tag. The tag
// becomes an index into this table, and index 0 selects the circle branch while the other selects
// the rectangle, so the order here must match those branches. The result is assigned once the
// chosen variant has been read in full, and a failure is recorded in the context and ends the
// read.
constexpr std::array<std::string_view, 2> kTags = {"circle", "rect"};

template <class N>
bool read_tag(const N& tag, ReadContext& ctx, std::size_t& index) {
  if (tag.kind() != Kind::string) {
    return ctx.fail(invalid_type(tag, "variant identifier"), detail::at_value(tag));
  }
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (tag.as_string() == kTags[i]) {
      index = i;
      return true;
    }
  }
  // A tag "oval" gives: unknown variant `oval`, expected `circle` or `rect`.
  return ctx.fail(unknown_variant(tag.as_string(), kTags), detail::at_value(tag));
}

// The variant's fields by position, after the tag.
template <class V, class N>
bool read_fields_positional(std::span<const N> fields, std::size_t end_at, ReadContext& ctx, V& out) {
  // Fields are read before surplus ones are counted, so a bad field is reported ahead of a wrong
  // length. The count leaves out the tag: four elements after it, for a variant of three fields,
  // give "invalid length 4, expected 3 elements in sequence".
  if (!detail::read_positional(fields, end_at, ctx, out)) return false;
  constexpr std::size_t count = detail::field_count<V>();
  if (fields.size() <= count) return true;
  return ctx.fail(invalid_length(fields.size(), concat({std::to_string(count), " elements in sequence"})), end_at);
}

template <class N>
bool read_from_object(const N& n, ReadContext& ctx, HitShape& out) {
  const N* tag = nullptr;
  const bool ok = detail::for_each_member(n, [&](std::string_view key, const N& value, std::size_t key_end) {
    if (key != "kind") return true;
    // A repeated tag is refused during the walk, before the first one is checked against the
    // table, so it is reported even when that first tag is unknown.
    if (tag) return ctx.fail(duplicate_field("kind"), key_end);
    tag = &value;
    return true;
  });
  if (!ok) return false;
  if (!tag) return ctx.fail(missing_field("kind"), detail::at_end(n));
  std::size_t index = 0;
  if (!read_tag(*tag, ctx, index)) return false;
  // The tag is no field of either variant, so the member walk skips it.
  if (index == 0) {
    // Reading into a local leaves the caller's shape untouched when a field fails.
    HitShape::Circle circle;
    if (!detail::read_members(n, ctx, circle)) return false;
    out.shape = circle;
  } else {
    HitShape::Rect rect;
    if (!detail::read_members(n, ctx, rect)) return false;
    out.shape = rect;
  }
  return true;
}

template <class N>
bool read_from_array(const N& n, ReadContext& ctx, HitShape& out) {
  const std::span<const N> elements(n.as_array());
  // An empty array has no tag to read, so it fails with the same text as an object without "kind";
  // the check also guards the access to the first element below.
  if (elements.empty()) return ctx.fail(missing_field("kind"), detail::at_end(n));
  std::size_t index = 0;
  if (!read_tag(elements[0], ctx, index)) return false;
  // An array holding just the tag leaves an empty span here, which goes through the same
  // positional reading.
  const std::span<const N> fields = elements.subspan(1);
  if (index == 0) {
    HitShape::Circle circle;
    if (!read_fields_positional(fields, detail::at_end(n), ctx, circle)) return false;
    out.shape = circle;
  } else {
    HitShape::Rect rect;
    if (!read_fields_positional(fields, detail::at_end(n), ctx, rect)) return false;
    out.shape = rect;
  }
  return true;
}

template <class N>
bool read_hit_shape(const N& n, ReadContext& ctx, HitShape& out) {
  if (n.kind() == Kind::object) return read_from_object(n, ctx, out);
  if (n.kind() == Kind::array) return read_from_array(n, ctx, out);
  // A null input, for example, gives: invalid type: null, expected internally tagged enum
  // HitShape.
  return ctx.fail(invalid_type(n, "internally tagged enum HitShape"), detail::at_value(n));
}

}  // namespace

bool Codec<HitShape>::read(const Value& v, ReadContext& ctx, HitShape& out) { return read_hit_shape(v, ctx, out); }

bool Codec<HitShape>::read(const Node& n, ReadContext& ctx, HitShape& out) { return read_hit_shape(n, ctx, out); }

}  // namespace json
