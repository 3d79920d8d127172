// The connection check against loopback servers: good answers, a bad manifest body, 503, a stalled
// body, a silent listener and a refused port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "shell/network_diagnostics.h"
#include "support/command_runner.h"
#include "support/loopback_server.h"

namespace {

using testing_support::http_reply;
using testing_support::LoopbackServer;
using testing_support::Reply;

// Runs the connection check against three local servers, one for each service, and compares the
// report it builds. A test sets the replies with serve(), takes the addresses from targets(),
// changes a host or time limit where needed, and calls run(). The report's items keep one order
// throughout: updates, app service, Nimbra. The time in the report comes from a fake clock, so
// whole reports can be compared as text.
const std::string kManifest = R"({"version":"0.3.58","platforms":{}})";

struct Diagnostics : ::testing::Test {
  platform::fake::FakeClock clock;
  LoopbackServer update, webapp, api;

  // Plain http is set here because the local servers speak no TLS. Tests change the returned copy,
  // so the settings of one do not reach another.
  shell::DiagnosticsTargets targets() {
    shell::DiagnosticsTargets t;
    t.scheme = "http";
    t.update_host = update.host();
    t.webapp_host = webapp.host();
    t.api_host = api.host();
    // Long enough for a loaded machine: only the test of the time limit waits for it.
    t.timeout = std::chrono::seconds(10);
    return t;
  }
  // The routes are set before the servers start, so no request can arrive at a server that lacks
  // its reply.
  void serve(Reply manifest, Reply health, Reply api_health) {
    update.route("/latest.json", std::move(manifest));
    webapp.route("/health", std::move(health));
    api.route("/health", std::move(api_health));
    update.start(), webapp.start(), api.start();
  }
  records::DiagnosticsReport run() { return run(targets()); }
  // ASSERT needs a function that returns void, so a failed check is recorded with EXPECT and an
  // empty report is returned.
  records::DiagnosticsReport run(const shell::DiagnosticsTargets& t) {
    auto report = shell::network_diagnostics_check(t, clock);
    EXPECT_TRUE(report);
    return report ? *report : records::DiagnosticsReport{};
  }
};

TEST_F(Diagnostics, AllGood) {
  // The 204 reply shows that a success status without a body is enough for the Nimbra check.
  serve(http_reply(200, "OK", kManifest), http_reply(200, "OK", "fine"), http_reply(204, "No Content", ""));
  // The seconds stand for 08:05:09 on 2025-03-01. The 120 milliseconds appear as ".12", since
  // trailing zeros are dropped.
  clock.at = std::chrono::system_clock::time_point(std::chrono::seconds(1'740'816'309)) + std::chrono::milliseconds(120);
  auto report = run();
  std::string u = update.host(), w = webapp.host(), a = api.host();
  // The text is compared whole, which fixes the order of the keys. On success the app service
  // alone has the code "ok"; the other two leave it empty, and no statusCode appears.
  EXPECT_EQ(json::write_compact(report),
            R"({"checkedAt":"2025-03-01T08:05:09.12Z","summary":"ok","message":"Parlune can reach the services it needs.","items":[)"
            R"({"id":"updates","label":"App updates","status":"ok","message":"Parlune can check for new versions.","detail":"Updates use )" +
                u + R"(.","code":""},)"
                    R"({"id":"appService","label":"Parlune app service","status":"ok","message":"Parlune can reach the Parlune app service.","detail":"The app service and the optional usage statistics use )" +
                w + R"(.","code":"ok"},)"
                    R"({"id":"nimbra","label":"Nimbra","status":"ok","message":"Parlune can reach the Nimbra service.","detail":"Nimbra uses )" +
                a + R"(.","code":""}]})");
  auto requests = update.requests();
  // One request is enough for a good answer: the manifest is not fetched twice.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET /latest.json HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(requests[0].find("User-Agent: Parlune-Diagnostics/1.0\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].find("Accept"), std::string::npos) << "no headers beyond the user agent";
}

TEST_F(Diagnostics, ManifestWithoutPlatformsDoesNotLookRight) {
  // The manifest is valid JSON with status 200, so the missing "platforms" is what makes it fail.
  serve(http_reply(200, "OK", R"({"version":"1"})"), http_reply(200, "OK", ""), http_reply(200, "OK", ""));
  auto report = run();
  EXPECT_EQ(report.items[0].status, "failed");
  EXPECT_EQ(report.items[0].message, "Parlune reached the update server, but the reply did not look right.");
  EXPECT_EQ(report.items[0].detail,
            "Try again later. If it repeats only at work, ask IT to allow " + update.host() + ".");
  // One failure out of three gives "partial"; "failed" is for a check in which nothing succeeded.
  EXPECT_EQ(report.summary, "partial");
  EXPECT_EQ(report.message, "Some connections work, but one or more services are blocked on this network.");
}

TEST_F(Diagnostics, StatusOutsideSuccess) {
  // The 403 comes with a good manifest body, so the status must decide before the body is looked
  // at.
  serve(http_reply(403, "Forbidden", kManifest), http_reply(503, "Service Unavailable", ""),
        http_reply(500, "Internal Server Error", ""));
  auto report = run();
  EXPECT_EQ(report.items[0].message, "The update server answered, but did not allow the request.");
  EXPECT_EQ(report.items[0].detail, "Ask IT to allow " + update.host() + " for Parlune. Server status: 403.");
  // The status number is a field of its own for the app service only. For updates it appears just
  // in the detail text.
  EXPECT_FALSE(report.items[0].status_code);
  EXPECT_EQ(report.items[1].code, "refused");
  EXPECT_EQ(report.items[1].status_code, std::optional<std::uint16_t>(503));
  EXPECT_EQ(report.items[1].detail, "Ask IT to allow " + webapp.host() + " for Parlune. Server status: 503.");
  // Once set, the status is written as a number and comes last in the item, after the code.
  EXPECT_NE(json::write_compact(report.items[1]).find(R"("code":"refused","statusCode":503})"), std::string::npos);
  EXPECT_EQ(report.items[2].message, "Nimbra answered, but did not allow the request.");
  EXPECT_EQ(report.items[2].code, "");
  EXPECT_EQ(report.summary, "failed");
  EXPECT_EQ(report.message, "Parlune cannot reach its online services from this network.");
}

TEST_F(Diagnostics, StalledManifestBodyIsABadReplyAndHealthNeedsNoBody) {
  // The header promises 1000 bytes but 11 are sent, so the manifest never completes. The time
  // limit then ends the read, and since a status had arrived, this counts as a bad reply and not
  // as a timeout.
  Reply stalled{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"version\":", true};
  Reply stalled_health{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", true};
  serve(stalled, stalled_health, stalled_health);
  auto t = targets();
  t.timeout = std::chrono::seconds(2);  // the stalled bodies end only at the limit
  auto report = run(t);
  EXPECT_EQ(report.items[0].message, "Parlune reached the update server, but the reply did not look right.");
  // The health checks are judged by the status alone: their bodies stall in the same way and they
  // still pass.
  EXPECT_EQ(report.items[1].status, "ok");
  EXPECT_EQ(report.items[2].status, "ok");
}

TEST_F(Diagnostics, SilentListenerTimesOut) {
  serve(http_reply(200, "OK", kManifest), http_reply(200, "OK", ""), http_reply(200, "OK", ""));
  LoopbackServer silent;
  silent.start_silent();
  auto t = targets();
  // All three services point at the listener that never answers, so the replies set by serve()
  // play no part.
  t.update_host = t.webapp_host = t.api_host = silent.host();
  t.timeout = std::chrono::milliseconds(700);
  auto report = run(t);
  for (const auto& item : report.items) {
    EXPECT_EQ(item.message, "No answer before the check timed out. This network may be blocking Parlune.");
    EXPECT_EQ(item.detail, "Ask IT to allow Parlune to reach " + silent.host() + " over HTTPS.");
  }
  // The cause is given as a code for the app service only; the updates item tells it in its
  // message and leaves the code empty.
  EXPECT_EQ(report.items[1].code, "timeout");
  EXPECT_EQ(report.items[0].code, "");
  EXPECT_EQ(report.summary, "failed");
}

// Quitting ends the check at once: the running request is cut short and the later ones never start.
TEST_F(Diagnostics, QuittingEndsTheCheck) {
  LoopbackServer silent;
  silent.start_silent();
  std::atomic<bool> quitting{false};
  // serve() is not called here, as all three hosts are replaced by the silent one.
  auto t = targets();
  t.update_host = t.webapp_host = t.api_host = silent.host();
  // With a limit of ten minutes, a check that ignored the flag would hang here, so an early return
  // can only come from quitting.
  t.timeout = std::chrono::minutes(10);
  // The check reads the flag through this pointer, so the flag must outlive the run.
  t.cancel = &quitting;
  std::thread quitter([&] {
    // The pause lets the first request get under way, so that a running request is cut short and
    // not just one that has yet to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    quitting.store(true);
  });
  auto report = run(t);
  // The thread must be joined before it goes out of scope; destroying a joinable std::thread ends
  // the program.
  quitter.join();
  EXPECT_EQ(report.summary, "failed");
}

TEST_F(Diagnostics, RefusedPortCannotConnect) {
  serve(http_reply(200, "OK", kManifest), http_reply(200, "OK", ""), http_reply(200, "OK", ""));
  auto t = targets();
  // Nothing accepts connections on this port, so the attempt fails at once with "connect", unlike
  // the silent listener, which runs into the time limit.
  t.webapp_host = "127.0.0.1:" + std::to_string(LoopbackServer::refused_port());
  auto report = run(t);
  EXPECT_EQ(report.items[1].status, "failed");
  EXPECT_EQ(report.items[1].code, "connect");
  EXPECT_EQ(report.items[1].message, "Parlune could not connect from this network.");
  // No HTTP reply arrived, so there is no status to report.
  EXPECT_FALSE(report.items[1].status_code);
  EXPECT_EQ(report.summary, "partial");
}

TEST(DiagnosticsCommand, UsesTheContextsHostsOverHttps) {
  testing_support::AppFixture f;
  std::string refused = "127.0.0.1:" + std::to_string(LoopbackServer::refused_port());
  // The command takes its hosts from the context, not from its arguments. One refused port stands
  // for all three services, so the summary must be "failed".
  f.context.hosts = config::Hosts{refused, refused, refused, "help@example.test"};
  // These seconds are midnight exactly, so the time is written without a fraction.
  f.clock.set_unix_seconds(1'740'787'200);
  auto answer = testing_support::call_command(f, "network_diagnostics_check");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text.rfind(R"({"checkedAt":"2025-03-01T00:00:00Z","summary":"failed",)", 0), 0u) << answer.text;
  EXPECT_NE(answer.text.find(R"("code":"connect")"), std::string::npos);
  EXPECT_NE(answer.text.find("Ask IT to allow Parlune to reach " + refused + " over HTTPS."), std::string::npos);
}

TEST(DiagnosticsCheckedAt, Forms) {
  using namespace std::chrono;
  // Builds a time from whole seconds plus nanoseconds, which may lie before 1970.
  auto at = [](long long s, long long ns) { return system_clock::time_point(seconds(s)) + nanoseconds(ns); };
  // 123456700 nanoseconds give ".1234567": the two trailing zeros go, the other seven digits stay.
  EXPECT_EQ(shell::diagnostics_checked_at(at(1'740'816'309, 123'456'700)), "2025-03-01T08:05:09.1234567Z");
  EXPECT_EQ(shell::diagnostics_checked_at(at(0, 0)), "1970-01-01T00:00:00Z");
  // Half a second before 1970 belongs to the second 23:59:59 with a fraction of .5. Rounding
  // towards zero would give the wrong second, so the seconds must be rounded down.
  EXPECT_EQ(shell::diagnostics_checked_at(at(-1, 500'000'000)), "1969-12-31T23:59:59.5Z");
  // The clock's nanosecond time points end in 2262, so the year limit of the form is never reached.
  EXPECT_EQ(shell::diagnostics_checked_at(system_clock::time_point::max()), "2262-04-11T23:47:16.854775807Z");
}

}  // namespace
