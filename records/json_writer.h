// The streaming JSON writer: one growable string, compact or two-space indented, keys written as
// given. Floats take their shortest round-trip form at their own width and `null` when not finite;
// text is escaped by the house rules and ill-formed UTF-8 is replaced, so the output is always JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json {

__extension__ typedef unsigned __int128 uint128;

// A value written as a plain decimal integer of up to 39 digits; write only.
struct U128 {
  uint128 value = 0;
  friend bool operator==(U128, U128) = default;
};

enum class Layout { compact, indented };

class Writer {
 public:
  explicit Writer(Layout layout, std::size_t reserve = 128);

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void unsigned_integer(U128 value);
  void f32(float value);
  void f64(double value);
  void string(std::string_view text);

  void begin_object();
  void key(std::string_view key);  // the member's value follows
  void end_object();
  void begin_array();
  void end_array();

  std::string take() { return std::move(out_); }

 private:
  struct Frame {
    bool array = false;
    std::size_t count = 0;
  };
  void before_value();
  void line_break(std::size_t level);
  void raw_number(const char* begin, const char* end, bool keep_float);

  std::string out_;
  Layout layout_;
  std::vector<Frame> frames_;
};

// The escaped JSON string form of `text`, quotes included, appended to `out`.
void append_string(std::string& out, std::string_view text);

}  // namespace json
