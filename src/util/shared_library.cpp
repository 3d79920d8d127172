// dlerror's text is kept at once: it belongs to the thread and the next loader call replaces it.
#include "util/shared_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace util {

SharedLibrary::SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) {
    const char* text = dlerror();
    error_ = text ? text : std::string(soname) + ": cannot be opened";
  }
}

void* SharedLibrary::address(const char* name) {
  if (!handle_) return nullptr;
  dlerror();
  void* found = dlsym(handle_, name);
  if (!found && error_.empty()) {
    const char* text = dlerror();
    error_ = text ? text : std::string("undefined symbol: ") + name;
  }
  return found;
}

bool usable_or_reported(const SharedLibrary& library) {
  if (library.ok()) return true;
  std::fprintf(stderr, "Parlune: %s\n", library.error().c_str());
  return false;
}

}  // namespace util
