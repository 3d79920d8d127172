// Writer state is a stack of open containers with their member counts, which decides the commas and,
// in the indented layout, the line breaks: an empty container closes on the line where it opened.
#include "records/json_writer.h"

#include <charconv>
#include <cmath>

#include "util/utf8.h"

namespace json {
namespace {

// Writes JSON into one growing string as the caller announces values and containers. A value call
// first settles the comma and line break owed to an enclosing array, then appends its text; in an
// object the key call does that instead, so a member is a key followed by one value. Beginning a
// container pushes a frame and ending it pops that frame, so calls must be paired, and a key or an
// end needs an open container. Strings and keys share one escaping routine.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Bytes from 0x80 up are excluded because they must go through the UTF-8 check; 0x7F counts as
// plain and is written as it stands.
bool plain_byte(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case 0x08:
      out += "\\b";
      return;
    case 0x09:
      out += "\\t";
      return;
    case 0x0A:
      out += "\\n";
      return;
    case 0x0C:
      out += "\\f";
      return;
    case 0x0D:
      out += "\\r";
      return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain bytes are gathered into a run and appended in one go; the loop body then handles the
    // single byte or sequence that ended the run.
    std::size_t run = i;
    while (run < text.size() && plain_byte(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      append_escape(out, c);
      ++i;
      continue;
    }
    const std::size_t length = util::utf8::sequence_length(text, i);
    // A length of 0 costs one replacement character and one byte, so the next byte is examined
    // afresh and may start a good sequence.
    if (length == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text.data() + i, length);
      i += length;
    }
  }
  out += '"';
}

Writer::Writer(Layout layout, std::size_t reserve) : layout_(layout) { out_.reserve(reserve); }

void Writer::line_break(std::size_t level) {
  out_ += '\n';
  out_.append(2 * level, ' ');
}

void Writer::before_value() {
  // Object members are counted in key, so returning here keeps a member from being counted twice
  // and from getting a comma after its colon.
  if (frames_.empty() || !frames_.back().array) return;  // top level, or a member after its key
  Frame& frame = frames_.back();
  if (frame.count++ > 0) out_ += ',';
  if (layout_ == Layout::indented) line_break(frames_.size());
}

void Writer::key(std::string_view key) {
  Frame& frame = frames_.back();
  if (frame.count++ > 0) out_ += ',';
  if (layout_ == Layout::indented) line_break(frames_.size());
  append_string(out_, key);
  out_ += layout_ == Layout::indented ? ": " : ":";
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  frames_.push_back(Frame{false, 0});
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  frames_.push_back(Frame{true, 0});
}

void Writer::end_object() {
  const Frame frame = frames_.back();
  frames_.pop_back();
  // The frame is popped first, so the size is now the level of the enclosing container and the
  // brace lines up with the line that opened it. With no members there is no break, which gives
  // {}.
  if (frame.count > 0 && layout_ == Layout::indented) line_break(frames_.size());
  out_ += '}';
}

void Writer::end_array() {
  const Frame frame = frames_.back();
  frames_.pop_back();
  if (frame.count > 0 && layout_ == Layout::indented) line_break(frames_.size());
  out_ += ']';
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::raw_number(const char* begin, const char* end, bool keep_float) {
  // 3.0 arrives as "3" and becomes "3.0", while 1e+30 already has an exponent and stays as it is.
  out_.append(begin, end);
  // A whole float keeps a fraction so that it reads back as a float, not as an integer.
  if (keep_float && std::string_view(begin, end - begin).find_first_of(".e") == std::string_view::npos) {
    out_ += ".0";
  }
}

void Writer::integer(std::int64_t value) {
  before_value();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  raw_number(buf, r.ptr, false);
}

void Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  raw_number(buf, r.ptr, false);
}

void Writer::unsigned_integer(U128 value) {
  before_value();
  // The largest value has 39 digits. They are filled in from the back, since the remainder yields
  // the last digit first, and the do loop makes zero still write one digit.
  char buf[40];
  char* p = buf + sizeof buf;
  uint128 v = value.value;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  raw_number(p, buf + sizeof buf, false);
}

void Writer::f32(float value) {
  before_value();
  // Checked before formatting, as to_chars would write "inf" or "nan", which JSON does not have.
  // The separator is already out, so null takes the value's place.
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  char buf[32];
  // Widening to double first would print 0.1f as 0.10000000149011612 instead of 0.1.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);  // shortest form at f32 width
  raw_number(buf, r.ptr, true);
}

void Writer::f64(double value) {
  before_value();
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  raw_number(buf, r.ptr, true);
}

void Writer::string(std::string_view text) {
  before_value();
  append_string(out_, text);
}

}  // namespace json
