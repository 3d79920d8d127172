/*
 * Makes GET requests through a separate helper process and checks that the caller gets the Outcome
 * a request in its own process would give. The comparing tests send one Request both ways and hand
 * the two outcomes to expect_same, with the in-process answer as the reference. The other tests
 * check what the loopback server received, cancellation, helpers that cannot start or answer, and
 * that ordinary program arguments are not taken for a helper request.
 */
#include "util/http_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

#include "support/loopback_http_server.h"

namespace {

using namespace std::chrono_literals;
using testing_support::LoopbackHttpServer;
using testing_support::reply;
using testing_support::ScriptedReply;
using util::http::Failure;
using util::http::Outcome;
using util::http::Request;
using util::http::Response;

// Times in libcurl's texts ("after 0 ms") differ from one run to the next.
std::string without_digits(std::string text) {
  // The unsigned char parameter matters: a negative char passed to std::isdigit is undefined
  // behaviour.
  text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }), text.end());
  return text;
}

void expect_same(const Outcome& helper, const Outcome& here) {
  // Both sides have to hold the same alternative before anything is read, since std::get on the
  // wrong one throws. The message shows the helper's failure text when only the helper failed.
  ASSERT_EQ(helper.index(), here.index()) << (helper.index() ? std::get<Failure>(helper).text : "an answer");
  if (const auto* f = std::get_if<Failure>(&here)) {
    EXPECT_EQ(std::get<Failure>(helper).kind, f->kind);
    EXPECT_EQ(without_digits(std::get<Failure>(helper).text), without_digits(f->text));
    return;
  }
  const auto& a = std::get<Response>(helper);
  const auto& b = std::get<Response>(here);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.reason, b.reason);
  EXPECT_EQ(a.body, b.body);
  EXPECT_EQ(a.body_error, b.body_error);
}

// A client that cannot be created becomes a Failure of kind other, so expect_same still has an
// outcome to compare.
Outcome get_here(const Request& request) {
  auto client = util::http::Client::create();
  return client ? client->get(request) : Outcome(Failure{util::http::FailureKind::other, client.error()});
}

struct Case {
  const char* name;
  ScriptedReply reply;
  bool read_body = true;
  std::size_t max_body = 1 << 20;
  std::chrono::milliseconds timeout = 10s;
};

ScriptedReply closed_early() {
  ScriptedReply r = reply(200, "OK", std::string(400, 'x'));
  r.close_after = 5;
  return r;
}

ScriptedReply silent() {
  ScriptedReply r;
  r.silent = true;
  return r;
}

// Bytes the outcome's own framing uses, a NUL, and more than one pipe's worth.
const std::string kAwkwardBody = std::string("3:a,b:\0,\n", 9) + std::string(200'000, 'z');

class SameOutcome : public testing::TestWithParam<Case> {};

// The one scripted reply has to serve three requests: one from this process and one from each of
// two helpers.
TEST_P(SameOutcome, AsTheRequestMadeInThisProcess) {
  LoopbackHttpServer server;
  server.script("/r", {GetParam().reply});
  Request request;
  request.url = server.url("/r");
  request.user_agent = "Helper-Test/1";
  request.headers = {{"Accept", "application/json"}};
  request.timeout = GetParam().timeout;
  request.read_body = GetParam().read_body;
  request.max_body_bytes = GetParam().max_body;
  Outcome here = get_here(request);
  Outcome helper = util::http::get_in_helper(PARLUNE_HTTP_HELPER, request);
  expect_same(helper, here);
  // A second request through a new helper is answered the same way.
  expect_same(util::http::get_in_helper(PARLUNE_HTTP_HELPER, request), here);
}

// The awkward body is 200,009 bytes, well under the default limit of 1,048,576, while
// body_too_large sets 64 bytes against a limit of 10. The names become part of the test names, so
// they must be unique and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, SameOutcome,
                         testing::Values(Case{"ok_with_awkward_body", reply(200, "OK", kAwkwardBody)},
                                         Case{"server_reason", reply(418, "Short And Stout", "teapot")},
                                         Case{"not_found", reply(404, "Gone Fishing", "")},
                                         Case{"headers_only", reply(200, "OK", "unread"), false},
                                         Case{"body_too_large", reply(200, "OK", std::string(64, 'b')), true, 10},
                                         Case{"closed_early", closed_early()},
                                         Case{"no_answer_in_time", silent(), true, 1 << 20, 800ms}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing is expected to listen on port 1, so no server is set up.
TEST(HttpHelper, RefusedConnectionIsAConnectFailureAsHere) {
  Request request;
  request.url = "http://127.0.0.1:1/";
  expect_same(util::http::get_in_helper(PARLUNE_HTTP_HELPER, request), get_here(request));
}

TEST(HttpHelper, SendsTheRequestsHeaders) {
  LoopbackHttpServer server;
  server.script("/m", {reply(200, "OK", "{}")});
  Request request;
  request.url = server.url("/m");
  request.user_agent = "Parlune-Updater/0.3.57";
  request.headers = {{"Accept", "application/json"}, {"X-Empty", ""}};
  ASSERT_TRUE(std::holds_alternative<Response>(util::http::get_in_helper(PARLUNE_HTTP_HELPER, request)));
  auto seen = server.requests();
  // This has to stop the test on a mismatch, because seen[0] is read next; it also shows that one
  // call sends one request.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("user-agent"), "Parlune-Updater/0.3.57");
  EXPECT_EQ(seen[0].header("accept"), "application/json");
}

TEST(HttpHelper, CancelEndsTheChild) {
  LoopbackHttpServer server;
  server.script("/slow", {silent()});
  std::atomic<bool> cancel{false};
  Request request;
  request.url = server.url("/slow");
  request.timeout = 60s;
  // The request keeps a pointer to the flag, so the flag has to outlive the call. With a 60 s
  // timeout and the flag set after 200 ms, the failure comes from the cancel and not from the time
  // limit.
  request.cancel = &cancel;
  std::thread quitting([&cancel] {
    std::this_thread::sleep_for(200ms);
    cancel = true;
  });
  Outcome outcome = util::http::get_in_helper(PARLUNE_HTTP_HELPER, request);
  // Joined before the assertions: one that fails returns from the test, and destroying a joinable
  // thread ends the whole process.
  quitting.join();
  ASSERT_TRUE(std::holds_alternative<Failure>(outcome));
  EXPECT_EQ(std::get<Failure>(outcome).kind, util::http::FailureKind::other);
  EXPECT_EQ(std::get<Failure>(outcome).text, "Callback aborted");
}

TEST(HttpHelper, AHelperThatCannotStartOrAnswerIsAFailure) {
  Request request;
  request.url = "http://127.0.0.1:1/";
  auto missing = util::http::get_in_helper("/nonexistent/helper", request);
  ASSERT_TRUE(std::holds_alternative<Failure>(missing));
  EXPECT_EQ(std::get<Failure>(missing).text, "the request's helper process could not start: No such file or directory");
  // A program that ends at once without writing anything.
  auto mute = util::http::get_in_helper("/bin/true", request);
  // Exit code 0 does not count as success here; without an answer on record the caller still gets
  // a Failure.
  ASSERT_TRUE(std::holds_alternative<Failure>(mute));
  EXPECT_EQ(std::get<Failure>(mute).text, "the request's helper process ended without an answer (exit code 0)");
}

// An empty result tells main to go on with its normal start, while a value is the exit code to
// return. The arrays are writable because argv is char**, and the list ends in nullptr as main's
// does.
TEST(HttpHelper, AnOrdinaryStartIsNotARequest) {
  char program[] = "parlune";
  char other[] = "--hidden";
  char* argv[] = {program, other, nullptr};
  EXPECT_FALSE(util::http::serve_helper_request(1, argv));
  EXPECT_FALSE(util::http::serve_helper_request(2, argv));
}

}  // namespace
