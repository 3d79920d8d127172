// The generic JSON value. Objects are kept sorted so that lookups are binary searches and writing
// them gives ascending keys without further work.
#include "records/json_value.h"

#include <algorithm>
#include <limits>

namespace json {

// Converts integers between their signed, unsigned and floating forms, builds generic values and
// looks up object members. A factory starts from a null value and assigns the variant, and the
// alternative it then holds is the value's kind. Building an object sorts its members and drops
// repeated keys; the binary search in the lookup relies on that order. The sign flag is set just
// for values below zero, so 5 is stored alike and compares equal whether it came in signed or
// unsigned.
Integer Integer::of(std::int64_t value) { return Integer{value < 0, static_cast<std::uint64_t>(value)}; }

Integer Integer::of_unsigned(std::uint64_t value) { return Integer{false, value}; }

std::optional<std::int64_t> Integer::to_i64() const {
  if (negative) return static_cast<std::int64_t>(bits);
  // 9223372036854775807 still converts; one more gives an empty result instead of wrapping to a
  // negative number.
  if (bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return {};
  return static_cast<std::int64_t>(bits);
}

std::optional<std::uint64_t> Integer::to_u64() const {
  if (negative) return {};
  return bits;
}

double Integer::to_double() const {
  return negative ? static_cast<double>(static_cast<std::int64_t>(bits)) : static_cast<double>(bits);
}

Value Value::boolean(bool value) {
  Value v;
  v.v_ = value;
  return v;
}

Value Value::integer(std::int64_t value) { return integer(Integer::of(value)); }

Value Value::unsigned_integer(std::uint64_t value) { return integer(Integer::of_unsigned(value)); }

Value Value::integer(Integer value) {
  Value v;
  v.v_ = value;
  return v;
}

Value Value::floating(double value) {
  Value v;
  v.v_ = value;
  return v;
}

Value Value::string(std::string value) {
  Value v;
  v.v_ = std::move(value);
  return v;
}

Value Value::array(Array elements) {
  Value v;
  v.v_ = std::move(elements);
  return v;
}

Value Value::object(Object members) {
  // Members b:1, a:2, b:3 sort to a:2, b:1, b:3, and the loop below then overwrites 1 with 3. An
  // unstable sort could leave the earlier value as the survivor.
  std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.first < b.first; });
  // Within a run of equal keys the stable sort kept the text order: keep the last of each run.
  Object unique;
  unique.reserve(members.size());
  for (auto& member : members) {
    if (!unique.empty() && unique.back().first == member.first) {
      unique.back().second = std::move(member.second);
    } else {
      unique.push_back(std::move(member));
    }
  }
  Value v;
  v.v_ = std::move(unique);
  return v;
}

const Value* Value::find(std::string_view key) const {
  const auto* members = std::get_if<Object>(&v_);
  if (!members) return nullptr;
  auto it = std::lower_bound(members->begin(), members->end(), key,
                             [](const Member& m, std::string_view k) { return m.first < k; });
  // The search stops at the first key not less than the wanted one, which may be a larger key:
  // looking for "b" among "a" and "c" lands on "c".
  if (it == members->end() || it->first != key) return nullptr;
  return &it->second;
}

bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

}  // namespace json
