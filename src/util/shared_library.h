// A shared library opened when the program first needs it rather than at its start: every library
// linked to the program (and all that it pulls in) is loaded and relocated at each launch, before
// the first window can paint, even when nothing calls it in that run. The library stays loaded until
// the program exits, since its functions may be running on any thread.
#pragma once

#include <string>

namespace util {

class SharedLibrary {
 public:
  // Opens `soname` with every symbol bound at once and none of them added to the program's global
  // namespace.
  explicit SharedLibrary(const char* soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Sets `slot` to the library's function `name`, or to nullptr when it or the library is missing.
  template <typename Function>
  void resolve(Function*& slot, const char* name) {
    slot = reinterpret_cast<Function*>(address(name));
  }

  // Whether the library and every function resolved so far were found; error() says what was not
  // (the loader's own text, naming the library and the symbol).
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  void* address(const char* name);

  void* handle_ = nullptr;
  std::string error_;
};

// Whether `library` is complete; if it is not, says so on standard error first, for whoever runs the
// program from a terminal: the callers only see the library's usual failures.
bool usable_or_reported(const SharedLibrary& library);

// A table of `soname`'s functions, filled by `fill(library, table)` on the first call from any thread
// and kept for the program's life; nullptr (reported once) when the library or one of them is missing.
// Each call site's `fill` is a type of its own, so each has its own table.
template <typename Table, typename Fill>
const Table* load_once(const char* soname, Fill fill) {
  static const Table* const loaded = [&]() -> const Table* {
    static Table table;
    SharedLibrary library(soname);
    fill(library, table);
    return usable_or_reported(library) ? &table : nullptr;
  }();
  return loaded;
}

}  // namespace util
