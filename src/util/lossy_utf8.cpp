// One U+FFFD per maximal ill-formed prefix would need a finer scanner; one per bad byte is what
// this does, which keeps every well-formed character and never grows the text by more than 3x.
#include "util/lossy_utf8.h"

#include "util/utf8.h"

namespace util {

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = utf8::sequence_length(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace util
