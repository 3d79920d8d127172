// The request travels as the child's arguments, the outcome as netstrings ("5:hello,") on its
// standard output, so a body may hold any byte. The child is given a little longer than the
// request's own limit, which it applies itself, to start.
#include "util/http_helper.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "util/process_runner.h"

namespace util::http {
namespace {

// Runs one request in a child process and brings its outcome back to the caller. get_in_helper
// turns a Request into arguments and waits for the child; in the child, serve_helper_request
// parses them, performs the request and prints the encoded outcome, which the parent then decodes.
// The two sides share only the positions of the arguments and fields, so arguments_of must change
// together with request_of, and encode together with decode.
constexpr std::chrono::seconds kStartAllowance{15};
constexpr int kBadArguments = 2;

std::string number(std::uint64_t n) { return std::to_string(n); }

// Takes plain decimal digits and nothing else: from_chars skips no spaces, accepts no sign for an
// unsigned type and reports overflow in `ec`. The check on `end` refuses trailing text, so "12x"
// is no number rather than 12.
std::optional<std::uint64_t> read_number(std::string_view text) {
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// After the switch: url, user agent, timeout in ms, read body, follow redirects, largest body, then
// the headers as name and value.
std::vector<std::string> arguments_of(const Request& r) {
  std::vector<std::string> args{std::string(kHelperSwitch),
                                r.url,
                                r.user_agent,
                                number(static_cast<std::uint64_t>(r.timeout.count())),
                                r.read_body ? "1" : "0",
                                r.follow_https_redirects ? "1" : "0",
                                number(r.max_body_bytes)};
  // Pairs keep their order and repeated names, as each header simply adds two arguments.
  for (const auto& [name, value] : r.headers) {
    args.push_back(name);
    args.push_back(value);
  }
  return args;
}

std::optional<Request> request_of(const std::vector<std::string_view>& args) {
  constexpr std::size_t kFixed = 7;
  // Headers must come in pairs: two of them make 7 + 4 = 11 arguments, while 10 would leave a name
  // without its value.
  if (args.size() < kFixed || (args.size() - kFixed) % 2 != 0 || args[0] != kHelperSwitch) return std::nullopt;
  auto timeout = read_number(args[3]);
  auto max_body = read_number(args[6]);
  if (!timeout || !max_body || (args[4] != "0" && args[4] != "1") || (args[5] != "0" && args[5] != "1"))
    return std::nullopt;
  Request r;
  r.url = args[1];
  r.user_agent = args[2];
  r.timeout = std::chrono::milliseconds(*timeout);
  r.read_body = args[4] == "1";
  r.follow_https_redirects = args[5] == "1";
  r.max_body_bytes = *max_body;
  for (std::size_t i = kFixed; i < args.size(); i += 2) r.headers.emplace_back(args[i], args[i + 1]);
  return r;
}

void put(std::string& out, std::string_view field) {
  out += number(field.size());
  out += ':';
  out += field;
  out += ',';
}

// A failure becomes three fields and a response six; decode tells them apart by the first field
// and insists on those counts.
std::string encode(const Outcome& outcome) {
  std::string out;
  if (const auto* failure = std::get_if<Failure>(&outcome)) {
    put(out, "failure");
    put(out, failure->kind == FailureKind::timeout   ? "timeout"
             : failure->kind == FailureKind::connect ? "connect"
                                                     : "other");
    put(out, failure->text);
    return out;
  }
  const auto& response = std::get<Response>(outcome);
  put(out, "response");
  put(out, number(static_cast<std::uint64_t>(response.status)));
  put(out, response.reason);
  put(out, response.body);
  // The flag is a field of its own so that an error with an empty text still differs from no
  // error.
  put(out, response.body_error ? "1" : "0");
  put(out, response.body_error.value_or(""));
  return out;
}

// Gives views into `text`, which must outlive them. One malformed field discards the whole list,
// and empty text gives an empty list.
std::optional<std::vector<std::string_view>> fields_of(std::string_view text) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto length = read_number(text.substr(0, colon));
    const std::size_t start = colon + 1;
    // Compares by subtraction because `start + *length` could wrap for a huge length. For
    // "5:hello," `start` is 2 and 8 - 2 = 6 exceeds 5, so the comma at index 7 exists before it is
    // read.
    if (!length || text.size() - start <= *length || text[start + *length] != ',') return std::nullopt;
    fields.push_back(text.substr(start, *length));
    text.remove_prefix(start + *length + 1);
  }
  return fields;
}

std::optional<Outcome> decode(std::string_view text) {
  auto fields = fields_of(text);
  if (!fields || fields->empty()) return std::nullopt;
  const auto& f = *fields;
  if (f[0] == "failure" && f.size() == 3) {
    if (f[1] != "timeout" && f[1] != "connect" && f[1] != "other") return std::nullopt;
    FailureKind kind = f[1] == "timeout"   ? FailureKind::timeout
                       : f[1] == "connect" ? FailureKind::connect
                                           : FailureKind::other;
    return Failure{kind, std::string(f[2])};
  }
  if (f[0] != "response" || f.size() != 6 || (f[4] != "0" && f[4] != "1")) return std::nullopt;
  auto status = read_number(f[1]);
  // The bound also keeps the cast to int below from losing anything.
  if (!status || *status > 999) return std::nullopt;
  Response response;
  response.status = static_cast<int>(*status);
  response.reason = f[2];
  response.body = f[3];
  if (f[4] == "1") response.body_error = std::string(f[5]);
  return response;
}

}  // namespace

Outcome get_in_helper(const std::filesystem::path& helper, const Request& request) {
  const std::atomic<bool>* cancel = request.cancel;
  // With a request timeout of 10 s the child is killed only after 25 s, so its own timeout
  // normally reports first. Without a cancel flag the stop check stays false.
  auto ran = run_process({helper, arguments_of(request)}, request.timeout + kStartAllowance,
                         [cancel] { return cancel && cancel->load(); });
  if (!ran) return Failure{FailureKind::other, "the request's helper process could not start: " + ran.error()};
  // libcurl's own text for a transfer its caller ended.
  if (ran->stopped) return Failure{FailureKind::other, "Callback aborted"};
  if (ran->timed_out) return Failure{FailureKind::timeout, "the request's helper process did not answer in time"};
  // Output counts only with exit code 0, so text from a child that failed partway is never taken
  // as an outcome.
  if (ran->run.exit_code == 0)
    if (auto outcome = decode(ran->run.out)) return std::move(*outcome);
  return Failure{FailureKind::other, "the request's helper process ended without an answer (exit code " +
                                         std::to_string(ran->run.exit_code) + ")"};
}

std::optional<int> serve_helper_request(int argc, char** argv) {
  if (argc < 2 || argv[1] != kHelperSwitch) return std::nullopt;
  // Skips the program's name, which puts the switch at index 0 as in arguments_of.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto request = request_of(args);
  if (!request) {
    std::fprintf(stderr, "%s: the request's arguments are not valid\n", argv[0]);
    return kBadArguments;
  }
  auto client = Client::create();
  // A failed request, or a client that could not be created, is still an outcome: it is encoded
  // and the child exits with 0. Other exit codes mean that no usable answer was delivered.
  Outcome outcome = client ? client->get(*request) : Outcome(Failure{FailureKind::other, client.error()});
  const std::string out = encode(outcome);
  // fwrite may only fill the buffer, so the flush is what shows whether the parent's pipe took the
  // bytes.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) return 1;
  return 0;
}

}  // namespace util::http
