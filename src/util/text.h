// Text helpers shared by the shell and the engines: UTF-8 validity and trimming of Unicode white
// space (the set that user-typed values and file contents may carry at either end).
#pragma once

#include <string>
#include <string_view>

namespace util {

bool is_valid_utf8(std::string_view text);
bool is_unicode_white_space(char32_t c);
// Removes Unicode white space from both ends; invalid UTF-8 at an end is kept as it is.
std::string_view trim_white_space(std::string_view text);

}  // namespace util
