// Redirects are followed by hand so that each target can be checked: only the same scheme, host
// and port are accepted (307 and 308 repeat the POST, the others continue with a GET, as browsers
// do). A request that got a status line is an answer; its body must then read whole and parse as
// JSON, whatever the status. Only a request without any status line is a network error.
#include "engine/nimbra.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <tuple>

#include "util/http_client.h"
#include "util/utf8.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;
// Ten redirects are followed, so up to eleven requests are sent; a redirect in the eleventh reply
// is refused.
constexpr int kMaxRedirects = 10;
// 64 MiB, or 67,108,864 bytes, for the body of one hop.
constexpr std::size_t kMaxReplyBytes = 64u << 20;

// Network errors travel as this object in JSON form inside the error string, while
// unexpected_response gives plain text.
struct NimbraErrorPayload {
  std::string code;
  std::string message;

  static constexpr std::string_view json_name = "NimbraErrorPayload";
  static constexpr auto json_fields = std::tuple{
      json::field(&NimbraErrorPayload::code, "code"),
      json::field(&NimbraErrorPayload::message, "message"),
  };
};

// The pointer type picks the overload, so one deleter serves all three kinds of libcurl object.
struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

CURL* new_handle() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return curl_easy_init();
}

// Used only when no status line arrived. A transfer aborted by on_progress falls under other, as
// does any code not listed.
NimbraFailure classify(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return NimbraFailure::timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return NimbraFailure::connect;
    default:
      return NimbraFailure::other;
  }
}

// Scheme, host and port of an absolute URL; nothing when it does not parse.
std::optional<std::tuple<std::string, std::string, std::string>> origin_of(const std::string& url) {
  CurlPtr<CURLU> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  std::string parts[3];
  const CURLUPart which[3] = {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT};
  for (int i = 0; i < 3; ++i) {
    char* text = nullptr;
    if (curl_url_get(u.get(), which[i], &text, i == 2 ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK) return std::nullopt;
    parts[i] = text;
    // The text was allocated by libcurl and is released with its own function once copied.
    curl_free(text);
  }
  // Host names do not depend on case, but the comparison of the tuples does.
  for (char& c : parts[1]) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return std::tuple{parts[0], parts[1], parts[2]};
}

struct Exchange {
  std::string body;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  std::size_t n = size * count;
  // Checked before appending, so the body never grows past the limit. Returning 0 makes libcurl
  // end the transfer with a write error.
  if (x->body.size() + n > kMaxReplyBytes) {
    x->too_large = true;
    return 0;
  }
  x->body.append(data, n);
  return n;
}

// libcurl calls this at least once a second, also while the server stays silent.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A result other than 0 aborts the transfer.
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

struct Hop {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string redirect;  // the absolute target of a 3xx with a Location, else empty
  Exchange exchange;
};

// Sends one request and follows nothing itself. The body and the header list are not copied by
// libcurl, so both must outlive the call.
Hop perform(CURL* curl, const std::string& url, const std::string* post_body, curl_slist* headers,
            const NimbraSettings& settings, Clock::time_point deadline) {
  Hop hop;
  // The handle still holds the previous hop's options, among them its method and a pointer to its
  // Exchange.
  curl_easy_reset(curl);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_limit.count()));
  // All hops share one deadline, so each gets what is left of it. The floor of 1 matters because
  // libcurl reads 0 as no limit at all.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(left, 1)));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (post_body) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post_body->data());
    // With the size given, libcurl does not look for a terminating zero to find the end of the
    // body.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop.exchange);
  if (settings.cancel) {
    // libcurl calls the progress function only when this option is switched off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, settings.cancel);
  }
  hop.code = curl_easy_perform(curl);
  // Stays 0 when no status line arrived, which is how send_nimbra_request tells a network error
  // from an answer.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &hop.status);
  char* target = nullptr;
  if (hop.status >= 300 && hop.status < 400 && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target) == CURLE_OK &&
      target)
    hop.redirect = target;
  return hop;
}

std::string unexpected_response(std::string_view activity) {
  return "Nimbra returned an unexpected response while " + std::string(activity) + ".";
}

// Sends the prepared request, following same-origin redirects; the reply or the error text.
util::Result<records::HttpReply> send_nimbra_request(CURL* curl, const std::string& url, const std::string& body,
                                                     curl_slist* headers, const NimbraSettings& settings,
                                                     std::string_view activity) {
  const auto deadline = Clock::now() + settings.total_limit;
  const auto origin = origin_of(url);
  std::string current = url;
  bool post = true;
  for (int redirects = 0;; ++redirects) {
    // Checked before each hop, so a cancel set between two hops does not start another request.
    if (settings.cancel && settings.cancel->load())
      return util::error(map_nimbra_network_error(NimbraFailure::other, activity));
    Hop hop = perform(curl, current, post ? &body : nullptr, headers, settings, deadline);
    if (hop.status <= 0) return util::error(map_nimbra_network_error(classify(hop.code), activity));
    if (!hop.redirect.empty()) {
      // The test of origin itself is needed because two URLs that fail to parse would compare as
      // equal. The header list, with any Authorization value, goes along on each hop, and this
      // check keeps it at the first origin.
      if (!origin || origin_of(hop.redirect) != origin || redirects == kMaxRedirects)
        return util::error(map_nimbra_network_error(NimbraFailure::other, activity));
      // Once the method has become GET it stays so: a 303 followed by a 307 does not bring the
      // POST back.
      post = post && (hop.status == 307 || hop.status == 308);
      current = hop.redirect;
      continue;
    }
    // A status arrived but the body did not read whole, for instance through a timeout midway or
    // the size limit.
    if (hop.code != CURLE_OK || hop.exchange.too_large) return util::error(unexpected_response(activity));
    auto value = json::parse(hop.exchange.body);
    if (!value) return util::error(unexpected_response(activity));
    return records::HttpReply{static_cast<std::uint16_t>(hop.status), std::move(*value)};
  }
}

// Adds a header unless the value is absent or blank.
bool add_optional_header(CurlPtr<curl_slist>& list, const char* name, const std::optional<std::string>& value) {
  // The trimming only serves the test for blank; the value is sent as given.
  if (!value || util::utf8::trim_whitespace(*value).empty()) return true;
  if (!is_legal_header_value(*value)) return false;
  // release() gives up the list before the append, since the returned list still contains the old
  // nodes and reset must not free them.
  list.reset(curl_slist_append(list.release(), (std::string(name) + ": " + *value).c_str()));
  return true;
}

}  // namespace

NimbraSettings nimbra_settings(std::string_view version) {
  return NimbraSettings{"Parlune-Nimbra/" + std::string(version)};
}

util::Result<std::string> validate_nimbra_base_url(std::string_view base_url) {
  std::string_view text = util::utf8::trim_whitespace(base_url);
  while (text.ends_with('/')) text.remove_suffix(1);
  if (text.starts_with("https://") || util::http::is_loopback_http(text)) return std::string(text);
  return util::error(kNimbraHttpsText);
}

std::string map_nimbra_network_error(NimbraFailure failure, std::string_view activity) {
  std::string message;
  switch (failure) {
    case NimbraFailure::timeout:
      message = "Nimbra timed out while " + std::string(activity) + ". Try again in a moment.";
      break;
    case NimbraFailure::connect:
      message = "Couldn't reach the Nimbra service. Check your internet connection and try again.";
      break;
    case NimbraFailure::other:
      message = "Network error while " + std::string(activity) + ". Try again in a moment.";
      break;
  }
  return json::write_compact(NimbraErrorPayload{"nimbra_network_error", std::move(message)});
}

bool is_legal_header_value(std::string_view value) {
  // The unsigned type matters: as signed char, bytes from 0x80 up would be negative and refused as
  // control characters, and with them any non-ASCII UTF-8 text.
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

util::Result<records::HttpReply> nimbra_transcription_request(const NimbraRequest& request,
                                                              const NimbraSettings& settings) {
  auto base = validate_nimbra_base_url(request.api_base_url);
  if (!base) return util::error(base.error());
  CurlPtr<CURL> curl(new_handle());
  if (!curl) return util::error(kNimbraClientText);

  // The base has lost its trailing slashes, so the joined path starts with exactly one.
  const std::string url = *base + "/v1/nimbra/transcribe";
  // Kept in a local variable because each hop that repeats the POST sends from this same buffer.
  const std::string body = json::write_compact(request.body);
  CurlPtr<curl_slist> headers(curl_slist_append(nullptr, "Accept: application/json"));
  headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));
  headers.reset(curl_slist_append(headers.release(), "Expect:"));  // no 100-continue round trip
  // A value that could smuggle a second header line is refused like any unusable header value.
  if (!add_optional_header(headers, "Authorization", request.authorization) ||
      !add_optional_header(headers, "x-user-id", request.user_id))
    return util::error(map_nimbra_network_error(NimbraFailure::other, kNimbraActivity));
  return send_nimbra_request(curl.get(), url, body, headers.get(), settings, kNimbraActivity);
}

}  // namespace engine
