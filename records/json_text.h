// Reading JSON text: nlohmann's SAX parser is used only as the lexer, and the values are kept in a
// `Node` tree that keeps object members in text order (repeated keys included) with byte offsets, so
// readers can refuse duplicates and report where they stopped. Failures use the house wording
// ("EOF while parsing a value", "trailing characters", ...) followed by " at line L column C".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records/json_value.h"
#include "util/result.h"

namespace json {

// Deeper nesting than this fails with "recursion limit exceeded", which keeps every recursive walk
// over a tree (readers, conversion, writing) within a small, fixed stack depth.
inline constexpr std::size_t kMaxDepth = 128;

class Node {
 public:
  struct Member;

  Kind kind() const { return kind_; }
  bool as_bool() const { return boolean_; }
  Integer as_integer() const { return integer_; }
  double as_double() const { return floating_; }
  const std::string& as_string() const { return string_; }
  const std::vector<Node>& as_array() const { return elements_; }
  const std::vector<Member>& members() const { return members_; }  // text order

  // Byte offsets of the value's text: [begin, end).
  std::size_t begin() const { return begin_; }
  std::size_t end() const { return end_; }

 private:
  friend class TreeBuilder;
  Kind kind_ = Kind::null;
  bool boolean_ = false;
  Integer integer_;
  double floating_ = 0;
  std::string string_;
  std::vector<Node> elements_;
  std::vector<Member> members_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

struct Node::Member {
  std::string key;
  std::size_t key_end = 0;  // offset just after the key's closing quote
  Node value;
};

// Parses one JSON value, optionally surrounded by white space.
util::Result<Node> parse_node(std::string_view text);

// The generic value of a node: objects sorted by key, the later of two equal keys kept.
Value to_value(const Node& node);

// Parses text into a generic value (used for command arguments).
util::Result<Value> parse(std::string_view text);

// " at line L column C" for the byte offset `offset` of `text`: the line counted from 1, the column
// being the number of bytes of that line before the offset.
std::string position_suffix(std::string_view text, std::size_t offset);

}  // namespace json
