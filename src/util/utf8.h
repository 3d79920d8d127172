// UTF-8 helpers for text that crosses a boundary: checking that bytes form whole, well-formed
// sequences (no overlong forms, no surrogates, nothing above U+10FFFF) and trimming white space by
// the Unicode White_Space property. Nothing here allocates.
#pragma once

#include <cstddef>
#include <string_view>

namespace util::utf8 {

// Length of the well-formed UTF-8 sequence that starts at text[pos], or 0 when the bytes there are
// not one (a stray continuation byte, a truncated or overlong sequence, a surrogate, > U+10FFFF).
std::size_t sequence_length(std::string_view text, std::size_t pos);

// Whether every byte of text belongs to a well-formed sequence.
bool is_valid(std::string_view text);

// Whether code point c has the Unicode White_Space property.
bool is_whitespace(char32_t c);

// The text without Unicode white space at either end. Ill-formed bytes are kept as they are.
std::string_view trim_whitespace(std::string_view text);

}  // namespace util::utf8
