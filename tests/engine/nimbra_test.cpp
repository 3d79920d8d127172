/*
 * Runs the Nimbra transcription request against an HTTP server on the loopback address, so
 * headers, body, redirects and failures are checked over a real connection. A test scripts the
 * reply for a path, makes the request, then reads back what the server recorded. A readable JSON
 * reply is a result even with an error status; failures come back as strings that are compared in
 * full. Two tests need no server.
 */
#include "engine/nimbra.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/loopback_http_server.h"

namespace {

using testing_support::LoopbackHttpServer;
using testing_support::reply;

constexpr const char* kPath = "/v1/nimbra/transcribe";
// These three share one code, so the message alone tells a failed connection, a timeout and other
// network failures apart. Comparing the whole string also pins the key order.
const std::string kReach =
    R"({"code":"nimbra_network_error","message":"Couldn't reach the Nimbra service. Check your internet connection and try again."})";
const std::string kTimedOut =
    R"({"code":"nimbra_network_error","message":"Nimbra timed out while transcribing with Nimbra. Try again in a moment."})";
const std::string kOther =
    R"({"code":"nimbra_network_error","message":"Network error while transcribing with Nimbra. Try again in a moment."})";
const std::string kUnexpected = "Nimbra returned an unexpected response while transcribing with Nimbra.";

engine::NimbraRequest request_to(const std::string& base, json::Value body = json::Value()) {
  return engine::NimbraRequest{base, std::nullopt, std::nullopt, std::move(body)};
}

TEST(ValidateNimbraBaseUrl, CleansOrRefuses) {
  struct Case {
    std::string input;
    std::optional<std::string> cleaned;  // none: refused
  };
  const Case cases[] = {
      {"  https://api.example.com///  ", "https://api.example.com"},
      {"https://api.example.com/base/", "https://api.example.com/base"},
      {"\u3000https://api.example.com\u00a0", "https://api.example.com"},
      {"https://", std::nullopt},
      {"HTTPS://api.example.com", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"ftp://api.example.com", std::nullopt},
      {"http://localhost", "http://localhost"},
      {"http://localhost:8787/", "http://localhost:8787"},
      {"http://127.0.0.1", "http://127.0.0.1"},
      {"http://127.0.0.1:3000/api", "http://127.0.0.1:3000/api"},
      {"http://api.example.com", std::nullopt},
      {"http://localhost.evil.example", std::nullopt},
      {"http://localhostevil.example", std::nullopt},
      {"http://localhost:x@evil.example/", std::nullopt},
      {"http://localhost@evil.example", std::nullopt},
      {"http://127.0.0.1:80@evil.example", std::nullopt},
      {"http://127.0.0.1.evil.example", std::nullopt},
      {"http://localhost:", std::nullopt},
      {"http://LOCALHOST", std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = engine::validate_nimbra_base_url(c.input);
    if (c.cleaned) {
      ASSERT_TRUE(result) << c.input;
      EXPECT_EQ(*result, *c.cleaned) << c.input;
    } else {
      ASSERT_FALSE(result) << c.input;
      EXPECT_EQ(result.error(), "Nimbra API URL must use HTTPS.") << c.input;
    }
  }
}

TEST(MapNimbraNetworkError, WritesThePayloadText) {
  EXPECT_EQ(engine::map_nimbra_network_error(engine::NimbraFailure::connect, engine::kNimbraActivity), kReach);
  EXPECT_EQ(engine::map_nimbra_network_error(engine::NimbraFailure::timeout, engine::kNimbraActivity), kTimedOut);
  EXPECT_EQ(engine::map_nimbra_network_error(engine::NimbraFailure::other, engine::kNimbraActivity), kOther);
  EXPECT_EQ(engine::map_nimbra_network_error(engine::NimbraFailure::other, "say \"hi\""),
            R"({"code":"nimbra_network_error","message":"Network error while say \"hi\". Try again in a moment."})");
}

// GoogleTest builds a new fixture for each test, so the request log starts empty and a changed
// time limit or cancel pointer does not carry over.
class NimbraRelay : public ::testing::Test {
 protected:
  LoopbackHttpServer server;
  engine::NimbraSettings settings = engine::nimbra_settings("0.3.57");
  std::string base() const { return server.url(""); }
};

TEST_F(NimbraRelay, SendsHeadersAndBodyAndRelaysTheReply) {
  server.script(kPath, {reply(200, "OK", R"({"text":"hello","error":null})")});
  auto body = *json::parse(R"({"audio":"AAAA","language":"en","n":[1,2]})");
  engine::NimbraRequest request{"  " + base() + "///", std::string("  Bearer abc "), std::string("user-7"), body};
  auto result = engine::nimbra_transcription_request(request, settings);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->status, 200);
  // The keys arrive as text, error and leave as error, text: the body is parsed and written again,
  // not passed on byte for byte.
  EXPECT_EQ(json::write_compact(*result), R"({"status":200,"body":{"error":null,"text":"hello"}})");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, kPath);
  EXPECT_EQ(r.header("accept"), "application/json");
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("user-agent"), "Parlune-Nimbra/0.3.57");
  EXPECT_EQ(r.header("x-user-id"), "user-7");
  // The server strips the blanks after the colon; the trailing one shows the value was not trimmed.
  EXPECT_EQ(r.header("authorization"), "Bearer abc ");
  EXPECT_EQ(r.body, json::write_compact(body));
}

TEST_F(NimbraRelay, BlankOrAbsentOptionalHeadersAreNotSent) {
  server.script(kPath, {reply(200, "OK", "{}")});
  // An authorization of blanks alone is dropped as if absent, although a value with other content
  // keeps its trailing blank, as the first relay test shows.
  engine::NimbraRequest request{base(), std::string("  "), std::nullopt, json::Value()};
  ASSERT_TRUE(engine::nimbra_transcription_request(request, settings));
  auto r = server.requests().at(0);
  EXPECT_FALSE(r.header("authorization"));
  EXPECT_FALSE(r.header("x-user-id"));
  EXPECT_EQ(r.body, "null");
}

TEST_F(NimbraRelay, PathOfTheBaseUrlStaysInFront) {
  server.script("/api/v1/nimbra/transcribe", {reply(200, "OK", "[1]")});
  auto result = engine::nimbra_transcription_request(request_to(base() + "/api/"), settings);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(server.requests().at(0).path, "/api/v1/nimbra/transcribe");
}

TEST_F(NimbraRelay, ErrorStatusWithJsonIsAReply) {
  server.script(kPath, {reply(401, "Unauthorized", R"({"error":"unauthorized"})")});
  auto result = engine::nimbra_transcription_request(request_to(base()), settings);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(json::write_compact(*result), R"({"status":401,"body":{"error":"unauthorized"}})");
}

// One text covers each case where a reply began but held no single JSON value. The status plays no
// part: a 502 with HTML and an empty 200 end alike, and {} {} fails although its first value
// parses.
TEST_F(NimbraRelay, UnreadableRepliesAreUnexpected) {
  struct Case {
    const char* name;
    testing_support::ScriptedReply reply;
  };
  auto cut = reply(200, "OK", R"({"text":"a long answer"})");
  cut.close_after = 5;
  const Case cases[] = {
      {"html error page", reply(502, "Bad Gateway", "<html>bad gateway</html>")},
      {"empty 2xx body", reply(200, "OK", "")},
      {"two values", reply(200, "OK", "{} {}")},
      {"connection lost in the body", cut},
  };
  for (const auto& c : cases) {
    server.script(kPath, {c.reply});
    auto result = engine::nimbra_transcription_request(request_to(base()), settings);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), kUnexpected) << c.name;
  }
}

TEST_F(NimbraRelay, BodyThatOutlastsTheTotalLimitIsUnexpected) {
  auto slow = reply(200, "OK", R"({"text":"a long answer"})");
  slow.stall_after = 3;
  server.script(kPath, {slow});
  // The limit covers reading the body as well as waiting for the reply. Here it runs out once the
  // body has begun, so the error is the unexpected one; the silent server below, under the same
  // limit, gives the timeout text.
  settings.total_limit = std::chrono::milliseconds(300);
  auto result = engine::nimbra_transcription_request(request_to(base()), settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kUnexpected);
}

TEST_F(NimbraRelay, SilentServerTimesOut) {
  auto silent = reply(200, "OK");
  silent.silent = true;
  server.script(kPath, {silent});
  settings.total_limit = std::chrono::milliseconds(300);
  auto result = engine::nimbra_transcription_request(request_to(base()), settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kTimedOut);
}

// A quit while the server says nothing ends the request at once rather than at the total limit.
TEST_F(NimbraRelay, QuitEndsARequestTheServerNeverAnswers) {
  auto silent = reply(200, "OK");
  silent.silent = true;
  server.script(kPath, {silent});
  std::atomic<bool> quitting{false};
  // The settings hold a pointer, so the request sees the store made by the other thread while it
  // is waiting. The flag has to outlive the request.
  settings.cancel = &quitting;
  settings.total_limit = std::chrono::minutes(2);  // far beyond the test's own time-out
  // Waits until the server has recorded the request, so that the flag is set in the middle of it.
  // Set earlier, the test would show no more than NothingIsSentOnceQuitting does.
  std::thread quit([&] {
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    quitting.store(true);
  });
  auto result = engine::nimbra_transcription_request(request_to(base()), settings);
  // Joined before the assertions: a failing ASSERT returns at once, and destroying a thread that
  // is still joinable ends the process.
  quit.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kOther);
}

TEST_F(NimbraRelay, NothingIsSentOnceQuitting) {
  server.script(kPath, {reply(200, "OK", "{}")});
  std::atomic<bool> quitting{true};
  settings.cancel = &quitting;
  auto result = engine::nimbra_transcription_request(request_to(base()), settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kOther);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(NimbraRelay, RefusedConnectionCannotReach) {
  int port;
  {
    // The inner block destroys this server and frees its port, leaving a number where nothing
    // listens and a connection is refused.
    LoopbackHttpServer closed;
    port = closed.port();
  }
  auto result = engine::nimbra_transcription_request(request_to("http://127.0.0.1:" + std::to_string(port)), settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kReach);
}

TEST_F(NimbraRelay, HeaderValuesWithControlCharactersAreRefusedBeforeSending) {
  server.script(kPath, {reply(200, "OK", "{}")});
  // Each pair is an authorization and a user id. A carriage return or line feed would end the
  // header line and let the rest stand as another header; 0x7f and NUL are refused as well. The
  // length 3 keeps the NUL inside the string, since building it from the literal alone would stop
  // at a.
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::string("Bearer x\r\nX-Injected: 1"), std::nullopt},
      {std::nullopt, std::string("id\nX-Injected: 1")},
      {std::string("Bearer \x7f"), std::nullopt},
      {std::nullopt, std::string(std::string("a\0b", 3))},
  };
  for (const auto& [authorization, user_id] : cases) {
    engine::NimbraRequest request{base(), authorization, user_id, json::Value()};
    auto result = engine::nimbra_transcription_request(request, settings);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kOther);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(engine::is_legal_header_value("Bearer\ta b \xc3\xa9"));
}

TEST_F(NimbraRelay, FollowsSameOriginRedirectsOnly) {
  // 307 repeats the POST on the same origin.
  server.script(kPath, {reply(307, "Temporary Redirect", "", {{"Location", "/moved"}})});
  server.script("/moved", {reply(200, "OK", R"({"ok":true})")});
  auto followed = engine::nimbra_transcription_request(request_to(base(), json::Value::string("x")), settings);
  ASSERT_TRUE(followed) << followed.error();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, "\"x\"");

  // Another host (the loopback name is another host than the address), another scheme.
  const std::string targets[] = {"http://localhost:" + std::to_string(server.port()) + "/moved",
                                 "https://127.0.0.1:" + std::to_string(server.port()) + "/moved",
                                 "http://evil.example/moved"};
  for (const auto& target : targets) {
    server.script(kPath, {reply(302, "Found", "", {{"Location", target}})});
    // The log keeps growing from case to case, so the count is compared with the one before. The
    // localhost target leads back to this same server, where a followed redirect would show as a
    // second request.
    auto before = server.requests().size();
    auto result = engine::nimbra_transcription_request(request_to(base()), settings);
    ASSERT_FALSE(result) << target;
    EXPECT_EQ(result.error(), kOther) << target;
    EXPECT_EQ(server.requests().size(), before + 1) << target;
  }
}

TEST_F(NimbraRelay, RedirectLoopEndsAsNetworkError) {
  server.script(kPath, {reply(302, "Found", "", {{"Location", kPath}})});
  auto result = engine::nimbra_transcription_request(request_to(base()), settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kOther);
  // The reply scripted once serves each hop. Eleven is the first request plus ten followed
  // redirects; the redirect after that ends the request.
  EXPECT_EQ(server.requests().size(), 11u);
}

TEST_F(NimbraRelay, RefusedBaseUrlSendsNothing) {
  // localhost:1 before the @ is user information, and the real host is this live server. Had the
  // check let the URL through, the request would show up in the log.
  auto result = engine::nimbra_transcription_request(
      request_to("http://localhost:1@127.0.0.1:" + std::to_string(server.port())), settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Nimbra API URL must use HTTPS.");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
