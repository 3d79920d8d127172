// libcurl opened on first use: the program defines the libcurl functions it calls, with the
// library's own names and signatures, and each forwards to the library loaded by the first call.
// Without the library (or one of these functions in it) each fails the way libcurl reports a
// failure, so the callers' own error paths and texts apply, and nothing else is sent.
#include <curl/curl.h>

#include <cstdarg>

#include "util/shared_library.h"

namespace {

struct Curl {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_strequal) strequal;
  decltype(&curl_free) free;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
};

// The functions, or nullptr when the library cannot be used.
const Curl* curl() {
  return util::load_once<Curl>("libcurl.so.4", [](util::SharedLibrary& lib, Curl& f) {
    lib.resolve(f.global_init, "curl_global_init");
    lib.resolve(f.easy_init, "curl_easy_init");
    lib.resolve(f.easy_cleanup, "curl_easy_cleanup");
    lib.resolve(f.easy_reset, "curl_easy_reset");
    lib.resolve(f.easy_setopt, "curl_easy_setopt");
    lib.resolve(f.easy_perform, "curl_easy_perform");
    lib.resolve(f.easy_getinfo, "curl_easy_getinfo");
    lib.resolve(f.easy_strerror, "curl_easy_strerror");
    lib.resolve(f.slist_append, "curl_slist_append");
    lib.resolve(f.slist_free_all, "curl_slist_free_all");
    lib.resolve(f.strequal, "curl_strequal");
    lib.resolve(f.free, "curl_free");
    lib.resolve(f.multi_init, "curl_multi_init");
    lib.resolve(f.multi_cleanup, "curl_multi_cleanup");
    lib.resolve(f.multi_add_handle, "curl_multi_add_handle");
    lib.resolve(f.multi_remove_handle, "curl_multi_remove_handle");
    lib.resolve(f.multi_perform, "curl_multi_perform");
    lib.resolve(f.multi_poll, "curl_multi_poll");
    lib.resolve(f.multi_info_read, "curl_multi_info_read");
    lib.resolve(f.url, "curl_url");
    lib.resolve(f.url_cleanup, "curl_url_cleanup");
    lib.resolve(f.url_set, "curl_url_set");
    lib.resolve(f.url_get, "curl_url_get");
  });
}

}  // namespace

// The program exports its functions (GTK's link flags ask for that), and an exported definition
// takes the place of the library's own one in the library's internal calls: these stay inside the
// program.
#pragma GCC visibility push(hidden)

CURLcode curl_global_init(long flags) {
  const Curl* f = curl();
  return f ? f->global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  const Curl* f = curl();
  return f ? f->easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
  if (const Curl* f = curl()) f->easy_cleanup(handle);
}

void curl_easy_reset(CURL* handle) {
  if (const Curl* f = curl()) f->easy_reset(handle);
}

// libcurl's signatures end their named parameters with an enumeration, which va_start is given as
// libcurl's own definitions do; clang warns about that, since an enumeration may be promoted.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"

// The value's type follows from the option's number range, as libcurl itself reads it: a long below
// the object options, a curl_off_t among the large-size ones, a pointer (to data, a function or a
// blob) otherwise.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  const Curl* f = curl();
  if (!f) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = f->easy_setopt(handle, option, va_arg(args, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    code = f->easy_setopt(handle, option, va_arg(args, curl_off_t));
  } else {
    code = f->easy_setopt(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return code;
}

CURLcode curl_easy_perform(CURL* handle) {
  const Curl* f = curl();
  return f ? f->easy_perform(handle) : CURLE_FAILED_INIT;
}

// Every kind of information is answered through a pointer to where it goes.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  const Curl* f = curl();
  if (!f) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* where = va_arg(args, void*);
  va_end(args);
  return f->easy_getinfo(handle, info, where);
}

#pragma GCC diagnostic pop

// Without the library every call failed with CURLE_FAILED_INIT: this is libcurl's text for it.
const char* curl_easy_strerror(CURLcode code) {
  const Curl* f = curl();
  return f ? f->easy_strerror(code) : "Failed initialization";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const Curl* f = curl();
  return f ? f->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (const Curl* f = curl()) f->slist_free_all(list);
}

int curl_strequal(const char* a, const char* b) {
  const Curl* f = curl();
  return f ? f->strequal(a, b) : 0;
}

void curl_free(void* p) {
  if (const Curl* f = curl()) f->free(p);
}

CURLM* curl_multi_init() {
  const Curl* f = curl();
  return f ? f->multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  const Curl* f = curl();
  return f ? f->multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  const Curl* f = curl();
  return f ? f->multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  const Curl* f = curl();
  return f ? f->multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  const Curl* f = curl();
  return f ? f->multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra_fds[], unsigned int extra_count, int timeout_ms, int* ready) {
  const Curl* f = curl();
  return f ? f->multi_poll(multi, extra_fds, extra_count, timeout_ms, ready) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  const Curl* f = curl();
  return f ? f->multi_info_read(multi, left) : nullptr;
}

CURLU* curl_url() {
  const Curl* f = curl();
  return f ? f->url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
  if (const Curl* f = curl()) f->url_cleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
  const Curl* f = curl();
  return f ? f->url_set(url, part, content, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
  const Curl* f = curl();
  return f ? f->url_get(url, part, content, flags) : CURLUE_BAD_HANDLE;
}

#pragma GCC visibility pop
