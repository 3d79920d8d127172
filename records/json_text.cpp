// Builds a Node tree from nlohmann's SAX events. The SAX interface reports no offsets, so they are
// recovered from the text: between two consecutive events there is only white space, ',' and ':',
// so a token starts at the first other byte after the previous token and its end is found by
// scanning that (already validated) token.
#include "records/json_text.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "records/json_failures.h"

namespace json {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The house wording of a failure that nlohmann's lexer found inside a token starting with `first`.
std::string lexer_failure(const std::string& what, char first) {
  if (contains(what, "missing closing quote")) return "EOF while parsing a string";
  if (contains(what, "control character")) {
    return "control character (\\u0000-\\u001F) found while parsing a string";
  }
  if (contains(what, "ill-formed UTF-8") || contains(what, "surrogate")) {
    return "invalid unicode code point";
  }
  if (contains(what, "after backslash") || contains(what, "must be followed by 4 hex")) {
    return "invalid escape";
  }
  if (contains(what, "invalid number")) return "invalid number";
  if (contains(what, "invalid literal") && (first == 't' || first == 'f' || first == 'n')) {
    return "expected ident";
  }
  return "expected value";
}

// The input ended where nlohmann's parser named its context.
std::string eof_failure(const std::string& what) {
  if (contains(what, "while parsing object")) return "EOF while parsing an object";
  if (contains(what, "while parsing array")) return "EOF while parsing a list";
  return "EOF while parsing a value";
}

// A well-formed token that starts with `first` stands where it may not.
std::string token_failure(const std::string& what, char first, bool in_array) {
  if (contains(what, "while parsing object key")) {
    return first == '}' ? "trailing comma" : "key must be a string";
  }
  if (contains(what, "while parsing object separator")) return "expected `:`";
  if (contains(what, "while parsing object ")) return "expected `,` or `}`";
  if (contains(what, "while parsing array ")) return "expected `,` or `]`";
  return in_array && first == ']' ? "trailing comma" : "expected value";
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':'; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

// SAX handler; the member names are nlohmann's.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::string_view text) : text_(text) {}

  bool null() {
    scalar(Kind::null, 4);
    return true;
  }
  bool boolean(bool value) {
    scalar(Kind::boolean, value ? 4 : 5).boolean_ = value;
    return true;
  }
  bool number_integer(std::int64_t value) { return number(Integer::of(value)); }
  bool number_unsigned(std::uint64_t value) { return number(Integer::of_unsigned(value)); }
  bool number_float(double value, const std::string& raw) {
    const std::size_t begin = token_begin();
    place(Kind::floating, begin, begin + raw.size()).floating_ = value;
    return true;
  }
  bool string(std::string& value) {
    const std::size_t begin = token_begin();
    place(Kind::string, begin, string_end(begin)).string_ = std::move(value);
    return true;
  }
  bool binary(nlohmann::json::binary_t&) { return false; }  // never produced by JSON text

  bool start_object(std::size_t) { return open(Kind::object); }
  bool start_array(std::size_t) { return open(Kind::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& key) {
    const std::size_t begin = token_begin();
    const std::size_t end = string_end(begin);
    cursor_ = end;
    stack_.back()->members_.push_back(Node::Member{std::move(key), end, Node{}});
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    if (done_) {
      std::size_t at = cursor_;
      while (at < text_.size() && is_space(text_[at])) ++at;
      return fail("trailing characters", at + 1);
    }
    const std::string what = ex.what();
    const std::size_t at = token_begin();  // where the offending token starts
    const char first = at < text_.size() ? text_[at] : '\0';
    position = std::min(position, text_.size());
    if (ex.id == 406) return fail("number out of range", position);
    if (contains(what, "; last read:")) {
      // nlohmann stops after the byte it refused; a refused line break belongs to its line.
      if (position > 0 && text_[position - 1] == '\n') --position;
      return fail(lexer_failure(what, first), position);
    }
    if (contains(what, "unexpected end of input")) return fail(eof_failure(what), text_.size());
    const bool in_array = !stack_.empty() && stack_.back()->kind_ == Kind::array;
    return fail(token_failure(what, first, in_array), at + 1);
  }

  // nlohmann's lexer takes a NUL byte for the end of the input and stops there, so whatever
  // follows a complete value is checked here, as any other trailing byte would be.
  void refuse_trailing() {
    std::size_t at = cursor_;
    while (at < text_.size() && is_space(text_[at])) ++at;
    if (at < text_.size()) fail("trailing characters", at + 1);
  }

  Node take_root() { return std::move(root_); }
  const std::string& error() const { return error_; }

  bool fail(std::string message, std::size_t offset) {
    if (error_.empty()) error_ = message.append(position_suffix(text_, std::min(offset, text_.size())));
    return false;
  }

 private:
  std::size_t token_begin() const {
    std::size_t at = cursor_;
    while (at < text_.size() && is_separator(text_[at])) ++at;
    return at;
  }

  std::size_t string_end(std::size_t begin) const {
    std::size_t at = begin + 1;
    while (at < text_.size() && text_[at] != '"') at += text_[at] == '\\' ? 2 : 1;
    return std::min(at + 1, text_.size());
  }

  Node& place(Kind kind, std::size_t begin, std::size_t end) {
    Node* node = &root_;
    if (!stack_.empty()) {
      Node& parent = *stack_.back();
      node = parent.kind_ == Kind::array ? &parent.elements_.emplace_back() : &parent.members_.back().value;
    }
    node->kind_ = kind;
    node->begin_ = begin;
    node->end_ = end;
    cursor_ = end;
    if (stack_.empty()) done_ = true;
    return *node;
  }

  Node& scalar(Kind kind, std::size_t length) {
    const std::size_t begin = token_begin();
    return place(kind, begin, begin + length);
  }

  bool number(Integer value) {
    const std::size_t begin = token_begin();
    std::size_t end = begin;
    while (end < text_.size() && is_number_char(text_[end])) ++end;
    place(Kind::integer, begin, end).integer_ = value;
    return true;
  }

  bool open(Kind kind) {
    const std::size_t begin = token_begin();
    if (stack_.size() >= kMaxDepth) return fail("recursion limit exceeded", begin + 1);
    Node& node = place(kind, begin, begin + 1);
    done_ = false;
    stack_.push_back(&node);
    return true;
  }

  bool close() {
    const std::size_t at = token_begin();
    stack_.back()->end_ = at + 1;
    cursor_ = at + 1;
    stack_.pop_back();
    done_ = stack_.empty();
    return true;
  }

  std::string_view text_;
  std::size_t cursor_ = 0;  // end of the previous token
  Node root_;
  // The open containers; each is the last child of the one below, so the pointers stay valid.
  std::vector<Node*> stack_;
  bool done_ = false;  // the top-level value is complete
  std::string error_;
};

std::string position_suffix(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_break = before.rfind('\n');
  const std::size_t column = last_break == std::string_view::npos ? offset : offset - last_break - 1;
  return concat({" at line ", std::to_string(line), " column ", std::to_string(column)});
}

util::Result<Node> parse_node(std::string_view text) {
  TreeBuilder builder(text);
  // nlohmann skips a byte-order mark; a JSON text here is the value and white space only.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    builder.fail("expected value", 1);
    return util::error(builder.error());
  }
  nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  if (builder.error().empty()) builder.refuse_trailing();
  if (!builder.error().empty()) return util::error(builder.error());
  return builder.take_root();
}

Value to_value(const Node& node) {
  switch (node.kind()) {
    case Kind::null:
      return Value();
    case Kind::boolean:
      return Value::boolean(node.as_bool());
    case Kind::integer:
      return Value::integer(node.as_integer());
    case Kind::floating:
      return Value::floating(node.as_double());
    case Kind::string:
      return Value::string(node.as_string());
    case Kind::array: {
      Value::Array elements;
      elements.reserve(node.as_array().size());
      for (const Node& element : node.as_array()) elements.push_back(to_value(element));
      return Value::array(std::move(elements));
    }
    case Kind::object: {
      Value::Object members;
      members.reserve(node.members().size());
      for (const auto& m : node.members()) members.emplace_back(m.key, to_value(m.value));
      return Value::object(std::move(members));
    }
  }
  return Value();
}

util::Result<Value> parse(std::string_view text) {
  auto node = parse_node(text);
  if (!node) return util::error(node.error());
  return to_value(*node);
}

}  // namespace json
