/*
 * Drives model downloads against a loopback server that plays scripted replies for a mirror and an
 * upstream host. A download goes through the registry, which holds its cancel flag, writes to a
 * partial file, checks the digest and then puts the finished file in place and selects it; events
 * report progress and the outcome. The tests read the requests, events and files left behind to
 * show when a try resumes, starts over, moves to the other host or stops. The last tests call the
 * registry, the range parser, the progress throttle, the rehashing and the source list directly.
 */
#include "engine/model_download.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "support/engine_fixture.h"
#include "support/loopback_http_server.h"

namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackHttpServer;
using testing_support::reply;
using testing_support::ScriptedReply;

// 6 MiB, several times the 1 MiB step between reports, so that a quick local transfer still
// produces progress events.
constexpr std::size_t kBigSize = 6u << 20;
// The fixed start of a failure text once sources have been tried; tests append the details. The
// address in it has to match the support_email set in the fixture.
constexpr const char* kWrapStart =
    "The model download could not be completed. Check your internet connection and try again \u2014 the download "
    "resumes where it left off. If this keeps happening, please write to help@parlune.example.\nDetails: ";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Event {
  std::string name;
  json::Value payload;
};

// Owns one server, registry and event log per test. Tests read the log after download() has
// returned.
class ModelDownload : public ::testing::Test {
 protected:
  testing_support::EngineFixture f;
  LoopbackHttpServer server;
  engine::DownloadSettings settings;
  engine::ModelDownloadRegistry registry;
  std::mutex events_mutex;
  std::vector<Event> events;
  // The raw text is kept beside the parsed value because some tests check the order of the keys.
  std::vector<std::string> payload_texts;
  std::function<void(const Event&)> on_event;
  // These have to be the bytes whose digest the tiny row carries, or a finished download would
  // fail its check.
  const std::string tiny = testing_support::model_bytes(testing_support::EngineFixture::kTinySize, 'a');
  const std::string big = testing_support::model_bytes(kBigSize, 's');

  ModelDownload() {
    settings.mirror_prefix = server.url("/m/");
    settings.upstream_prefix = server.url("/u/");
    settings.support_email = "help@parlune.example";
    // Short limits let the silent and stalled cases run out in under half a second a try.
    settings.head_limit = std::chrono::milliseconds(400);
    settings.stall_limit = std::chrono::milliseconds(400);
    settings.retry_pause = std::chrono::milliseconds(5);
    // Gives the "small" row the size and digest of big, so that a 6 MiB body passes for the
    // complete model.
    f.set_row("small", kBigSize, big);
  }

  // Runs a download on the calling thread and records its events on the way.
  util::Result<records::QuirenStatus> download(const std::string& id) {
    return engine::download_quiren_model(
        f.ctx, settings, registry,
        [this](std::string_view name, const std::string& payload) {
          Event e{std::string(name), *json::parse(payload)};
          {
            // The lock ends before on_event runs, so a handler is free to cancel the download or
            // read the log.
            std::lock_guard lock(events_mutex);
            events.push_back(e);
            payload_texts.push_back(payload);
          }
          if (on_event) on_event(e);
        },
        id);
  }

  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    return names;
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.path);
    return out;
  }
  fs::path final_of(const std::string& id) { return f.models() / ("ggml-" + id + ".bin"); }
  fs::path partial_of(const std::string& id) { return f.models() / ("ggml-" + id + ".bin.partial"); }
  // nullopt means that no selection was ever written, which failed and cancelled downloads must
  // leave so.
  std::optional<std::string> selected() {
    auto path = f.home() / "selected-model.txt";
    if (!fs::exists(path)) return std::nullopt;
    return read_file(path);
  }
};

// With honor_range the server answers a Range request with the remaining bytes alone, so one
// script serves fresh and resumed downloads.
ScriptedReply body_reply(const std::string& body) {
  auto r = reply(200, "OK", body);
  r.honor_range = true;
  return r;
}

TEST_F(ModelDownload, InstalledModelIsSelectedWithoutARequest) {
  f.install("tiny");
  auto status = download("tiny");
  ASSERT_TRUE(status) << status.error();
  // A model already in place needs no network: it is just selected and reported as done.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(event_names(), std::vector<std::string>{"quiren-download-done"});
  EXPECT_EQ(payload_texts.back(), R"({"modelId":"tiny"})");
  EXPECT_EQ(selected(), "tiny");
}

TEST_F(ModelDownload, FreshDownloadLandsSelectedAndReportsDone) {
  server.script("/m/ggml-tiny.bin", {body_reply(tiny)});
  auto status = download("tiny");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(read_file(final_of("tiny")), tiny);
  EXPECT_FALSE(fs::exists(partial_of("tiny")));
  EXPECT_EQ(selected(), "tiny");
  EXPECT_EQ(status->model_id, "tiny");
  EXPECT_EQ(event_names().back(), "quiren-download-done");
  auto r = server.requests().at(0);
  EXPECT_EQ(r.method, "GET");
  // Without a partial file there must be no Range header, not one that starts at zero.
  EXPECT_FALSE(r.header("range"));
}

TEST_F(ModelDownload, ResumesFromThePartialFileWithARange) {
  // 2 MiB is 2097152 bytes, and since offsets count from zero that is also the first byte still
  // missing.
  const std::size_t have = 2u << 20;
  testing_support::write_file(partial_of("small"), big.substr(0, have));
  server.script("/m/ggml-small.bin", {body_reply(big)});
  auto status = download("small");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(server.requests().at(0).header("range"), "bytes=2097152-");
  EXPECT_EQ(read_file(final_of("small")), big);
  ASSERT_GE(events.size(), 2u);
  // The first chunk is already more than 1 MiB above the last report (0), so it is reported.
  EXPECT_EQ(events[0].name, "quiren-download-progress");
  // The count includes the bytes that were on disk already, so a resumed progress bar does not
  // jump back to zero.
  EXPECT_GT(events[0].payload.find("receivedBytes")->as_integer().bits, have);
  EXPECT_EQ(events[0].payload.find("totalBytes")->as_integer().bits, kBigSize);
  EXPECT_EQ(events[0].payload.find("source")->as_string(), "mirror");
  EXPECT_TRUE(payload_texts[0].starts_with(R"({"modelId":"small","receivedBytes":)")) << payload_texts[0];
}

TEST_F(ModelDownload, FullReplyToAResumeStartsOverInTheSameAttempt) {
  // 3 MiB of wrong bytes. The server ignores the Range and sends the whole file with a 200;
  // appending would give 9 MiB, so the partial has to be emptied and its digest restarted before
  // the body is written.
  testing_support::write_file(partial_of("small"), std::string(3u << 20, 'x'));
  server.script("/m/ggml-small.bin", {reply(200, "OK", big)});
  auto status = download("small");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(read_file(final_of("small")), big);
}

TEST_F(ModelDownload, SourcesAndRetriesFollowTheStatus) {
  struct Case {
    const char* name;
    std::vector<ScriptedReply> mirror;
    std::vector<std::string> expected_paths;
  };
  const std::string m = "/m/ggml-tiny.bin", u = "/u/ggml-tiny.bin";
  // 403 and 404 will not change on a second request, so the next host is asked at once. Other bad
  // replies may pass and use up to three tries: a lasting 503 gives three mirror requests, then
  // one upstream. A 204 or a redirect without a target costs one try, and the second one succeeds.
  const Case cases[] = {
      {"404 moves on at once", {reply(404, "Not Found")}, {m, u}},
      {"403 moves on at once", {reply(403, "Forbidden")}, {m, u}},
      {"503 is tried three times", {reply(503, "Service Unavailable")}, {m, m, m, u}},
      {"a 2xx other than 200 and 206 is retried", {reply(204, "No Content"), body_reply(tiny)}, {m, m}},
      {"a redirect without a target is retried", {reply(302, "Found"), body_reply(tiny)}, {m, m}},
  };
  for (const auto& c : cases) {
    // A new server per case starts with an empty request list, so the paths compared are those of
    // this case alone.
    LoopbackHttpServer fresh;
    settings.mirror_prefix = fresh.url("/m/");
    settings.upstream_prefix = fresh.url("/u/");
    fresh.script(m, c.mirror);
    fresh.script(u, {body_reply(tiny)});
    // Removes the model the previous case installed; otherwise this download would end without a
    // request.
    fs::remove_all(f.models());
    auto status = download("tiny");
    ASSERT_TRUE(status) << c.name << ": " << status.error();
    std::vector<std::string> got;
    for (const auto& r : fresh.requests()) got.push_back(r.path);
    EXPECT_EQ(got, c.expected_paths) << c.name;
    EXPECT_EQ(read_file(final_of("tiny")), tiny) << c.name;
  }
}

TEST_F(ModelDownload, FollowsRedirects) {
  // The target is a path without a host, so it has to be resolved against the address just
  // requested.
  server.script("/m/ggml-tiny.bin", {reply(302, "Found", "", {{"Location", "/cdn/tiny"}})});
  server.script("/cdn/tiny", {body_reply(tiny)});
  auto status = download("tiny");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(read_file(final_of("tiny")), tiny);
}

TEST_F(ModelDownload, BothSourcesFailingGiveTheWrappedLastError) {
  // One scripted reply answers all tries for its path, so three tries at two hosts make the six
  // requests counted below.
  server.script("/m/ggml-tiny.bin", {reply(503, "Service Unavailable")});
  server.script("/u/ggml-tiny.bin", {reply(500, "Internal Server Error")});
  auto status = download("tiny");
  ASSERT_FALSE(status);
  // The error shown is that of the last host tried; the mirror's 503 is not mentioned.
  const std::string expected = kWrapStart + server.url("/u/ggml-tiny.bin") + " returned 500 Internal Server Error";
  EXPECT_EQ(status.error(), expected);
  EXPECT_EQ(server.requests().size(), 6u);
  ASSERT_EQ(event_names(), std::vector<std::string>{"quiren-download-failed"});
  // The expected text is parsed and written again, so the line break and the dash in it are
  // escaped the way the event writer does it.
  EXPECT_EQ(payload_texts[0],
            json::write_compact(*json::parse("{\"message\":" + json::write_compact(json::Value::string(expected)) +
                                             ",\"modelId\":\"tiny\"}")));
  EXPECT_TRUE(payload_texts[0].starts_with(R"({"message":")"));
  EXPECT_FALSE(selected());
}

TEST_F(ModelDownload, ChecksumMismatchDeletesBothFilesAndStartsOver) {
  testing_support::write_file(partial_of("tiny"), tiny.substr(0, 100));
  // Same size as the real model but other content, so the length gives nothing away and the digest
  // is what exposes it.
  auto wrong = testing_support::model_bytes(testing_support::EngineFixture::kTinySize, 'z');
  auto wrong_reply = reply(206, "Partial Content", wrong.substr(100));
  server.script("/m/ggml-tiny.bin", {wrong_reply, body_reply(tiny)});
  auto status = download("tiny");
  ASSERT_TRUE(status) << status.error();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("range"), "bytes=100-");
  // The retry carries no Range: what the failed try left on disk is gone. Going on from wrong
  // bytes could not reach the right digest however often it was repeated.
  EXPECT_FALSE(requests[1].header("range"));
  EXPECT_EQ(read_file(final_of("tiny")), tiny);
}

TEST_F(ModelDownload, ChecksumMismatchOnEveryTryNamesBothDigests) {
  // One try per host is enough, because both send the same wrong bytes.
  settings.tries_per_source = 1;
  auto wrong = testing_support::model_bytes(testing_support::EngineFixture::kTinySize, 'z');
  server.script("/m/ggml-tiny.bin", {reply(200, "OK", wrong)});
  server.script("/u/ggml-tiny.bin", {reply(200, "OK", wrong)});
  auto status = download("tiny");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), kWrapStart + std::string("Checksum mismatch (expected ") + util::sha256_hex(tiny) +
                                ", got " + util::sha256_hex(wrong) + ").");
  // Nothing with a wrong digest may stay, neither as a model nor as a start for a later resume.
  EXPECT_FALSE(fs::exists(partial_of("tiny")));
  EXPECT_FALSE(fs::exists(final_of("tiny")));
}

TEST_F(ModelDownload, DigestIsComparedIgnoringCase) {
  // Puts the catalogue's digest in upper case while the computed one is in lower case; a plain
  // string comparison would reject a good file.
  for (auto& row : f.catalog.rows)
    if (row.id == "tiny")
      for (auto& c : row.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  server.script("/m/ggml-tiny.bin", {body_reply(tiny)});
  ASSERT_TRUE(download("tiny"));
}

TEST_F(ModelDownload, RangeFromTheFirstByteStartsOverInTheSameAttempt) {
  // The request asks for bytes from 600 on, but the 206 announces a range from 0. Its body is the
  // whole file, so it replaces the partial and no second request is needed.
  testing_support::write_file(partial_of("tiny"), std::string(600, 'x'));
  server.script("/m/ggml-tiny.bin",
                {reply(206, "Partial Content", tiny, {{"Content-Range", "bytes 0-999/1000"}}), body_reply(tiny)});
  auto status = download("tiny");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(read_file(final_of("tiny")), tiny);
}

TEST_F(ModelDownload, OtherRangeThanRequestedIsNeverAppended) {
  // A start at 700 instead of 600, a range without positions, and no header at all. Appending
  // would leave a gap: 600 bytes held plus 300 sent make 900, with 100 missing in the middle.
  for (const char* range : {"bytes 700-999/1000", "bytes */1000", ""}) {
    // What the partial file holds is right; the server answers a range further on.
    testing_support::write_file(partial_of("tiny"), tiny.substr(0, 600));
    std::vector<std::pair<std::string, std::string>> headers;
    if (*range) headers = {{"Content-Range", range}};
    auto wrong = reply(206, "Partial Content", tiny.substr(700), headers);
    server.script("/m/ggml-tiny.bin", {wrong, wrong, wrong});
    server.script("/u/ggml-tiny.bin", {wrong, wrong, wrong});
    // The server lives across the three rounds and its list keeps growing, so each round counts
    // from here.
    const std::size_t before = server.requests().size();
    auto status = download("tiny");
    ASSERT_FALSE(status) << range;
    EXPECT_EQ(status.error(), std::string(kWrapStart) + "Server sent another range than requested; partial discarded.");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 6) << range;
    // Just the first try has a partial to resume; once that is thrown away, the other five have
    // nothing to ask a range for.
    EXPECT_EQ(requests[before].header("range"), "bytes=600-");
    for (std::size_t i = before + 1; i < requests.size(); ++i)
      EXPECT_FALSE(requests[i].header("range")) << range << ": later tries start from zero";
    EXPECT_FALSE(fs::exists(partial_of("tiny")));
  }
}

TEST_F(ModelDownload, HostSendingMoreThanTheModelIsLeftAtOnce) {
  const std::string flood(8u << 20, 'f');  // far beyond the catalogue's 1000 bytes
  auto endless = reply(200, "OK", flood);
  // Once past the limit the download must leave by itself: waiting for the end of this body would
  // run into the stall limit and report another error.
  endless.stall_after = 4u << 20;  // and then it would hold the line
  server.script("/m/ggml-tiny.bin", {endless});
  server.script("/u/ggml-tiny.bin", {reply(200, "OK", flood)});
  auto status = download("tiny");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), std::string(kWrapStart) + server.url("/u/ggml-tiny.bin") +
                                " sent more than the model's 1000 bytes; partial discarded.");
  // Sending too much is not retried at the same host, unlike a 503.
  EXPECT_EQ(paths(), (std::vector<std::string>{"/m/ggml-tiny.bin", "/u/ggml-tiny.bin"})) << "each host asked once";
  EXPECT_FALSE(fs::exists(partial_of("tiny")));
  EXPECT_FALSE(fs::exists(final_of("tiny")));
  // Bytes beyond the model's size must not be reported either, or a progress bar would pass 100
  // percent.
  for (const auto& e : events) {
    if (e.name == "quiren-download-progress") {
      EXPECT_LE(e.payload.find("receivedBytes")->as_integer().bits, 1000u);
    }
  }
}

TEST_F(ModelDownload, RejectedRangeDiscardsThePartial) {
  // 2000 bytes are more than the model's 1000, so no range from there can be served. Keeping the
  // partial would bring the same 416 on each later try.
  testing_support::write_file(partial_of("tiny"), std::string(2000, 'x'));
  server.script("/m/ggml-tiny.bin", {reply(416, "Range Not Satisfiable"), body_reply(tiny)});
  auto status = download("tiny");
  ASSERT_TRUE(status) << status.error();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("range"), "bytes=2000-");
  EXPECT_FALSE(requests[1].header("range"));
}

TEST_F(ModelDownload, InterruptedBodiesResumeOnTheNextTry) {
  auto stalled = body_reply(tiny);
  stalled.stall_after = 300;
  auto closed = body_reply(tiny);
  closed.close_after = 300;
  const std::pair<const char*, ScriptedReply> cases[] = {{"stall", stalled}, {"close", closed}};
  for (const auto& [name, first] : cases) {
    LoopbackHttpServer fresh;
    settings.mirror_prefix = fresh.url("/m/");
    // With one try the mirror cannot resume within this download, so the partial is seen as the
    // interruption left it.
    settings.tries_per_source = 1;
    settings.upstream_prefix = fresh.url("/u/");
    fs::remove_all(f.models());
    fresh.script("/m/ggml-tiny.bin", {first});
    // The upstream's 404 must not cost the bytes the mirror delivered: the 300 are still there
    // afterwards.
    fresh.script("/u/ggml-tiny.bin", {reply(404, "Not Found")});
    auto failed = download("tiny");
    ASSERT_FALSE(failed) << name;
    // The 9 is the length of "Details: ", which leaves the bare cause.
    const std::string details = failed.error().substr(failed.error().find("Details: ") + 9);
    if (std::string(name) == "stall") {
      EXPECT_EQ(details, fresh.url("/u/ggml-tiny.bin") + " returned 404 Not Found");
    }
    EXPECT_EQ(fs::file_size(partial_of("tiny")), 300u) << name;

    // Replaces the script, so the second download gets a mirror that works and has to ask for byte
    // 300 onwards.
    fresh.script("/m/ggml-tiny.bin", {body_reply(tiny)});
    auto status = download("tiny");
    ASSERT_TRUE(status) << name << ": " << status.error();
    EXPECT_EQ(fresh.requests().back().header("range"), "bytes=300-") << name;
    EXPECT_EQ(read_file(final_of("tiny")), tiny) << name;
  }
}

TEST_F(ModelDownload, TransportFailuresAndTimeLimitsHaveTheirTexts) {
  settings.tries_per_source = 1;
  // Never sends a reply head, so head_limit runs out, whereas the stalled reply sends 10 bytes and
  // then runs into stall_limit.
  auto silent = reply(200, "OK");
  silent.silent = true;
  auto stalled = body_reply(tiny);
  stalled.stall_after = 10;
  auto cut = body_reply(tiny);
  cut.close_after = 10;
  struct Case {
    const char* name;
    ScriptedReply upstream;
    std::string details_start;
  };
  const Case cases[] = {
      {"no head", silent, "Timed out waiting for server response."},
      {"no chunk", stalled, "Download stalled (no data received)."},
      {"body cut", cut, "Connection error: "},
  };
  for (const auto& c : cases) {
    fs::remove_all(f.models());
    // The mirror is out of the way at once, which makes the upstream's failure the last error and
    // so the one reported.
    server.script("/m/ggml-tiny.bin", {reply(404, "Not Found")});
    server.script("/u/ggml-tiny.bin", {c.upstream});
    auto status = download("tiny");
    ASSERT_FALSE(status) << c.name;
    // Just the start is compared, since a connection error ends with the system's own words.
    EXPECT_TRUE(status.error().starts_with(kWrapStart + c.details_start)) << c.name << ": " << status.error();
  }

  // The temporary server is gone at the end of this statement, so its port has no listener and the
  // connection is refused.
  settings.mirror_prefix = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer().port()) + "/m/";
  settings.upstream_prefix = settings.mirror_prefix;
  auto refused = download("tiny");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(kWrapStart + std::string("Connection failed: "))) << refused.error();
}

TEST_F(ModelDownload, CancelDuringTheBodyKeepsThePartialForLater) {
  server.script("/m/ggml-small.bin", {body_reply(big)});
  // Cancels from inside a progress event, so the flag is set while the body is still arriving,
  // without a second thread or a timing guess.
  on_event = [&](const Event& e) {
    if (e.name == "quiren-download-progress") {
      EXPECT_TRUE(engine::cancel_quiren_download(registry, "small"));
    }
  };
  auto status = download("small");
  // A cancel is not an error: the call returns a status, and the event tells the page what
  // happened.
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(event_names().back(), "quiren-download-cancelled");
  EXPECT_EQ(payload_texts.back(), R"({"modelId":"small"})");
  ASSERT_TRUE(fs::exists(partial_of("small")));
  const auto kept = fs::file_size(partial_of("small"));
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, kBigSize);
  EXPECT_FALSE(fs::exists(final_of("small")));
  EXPECT_FALSE(selected());
  // The registration ends with the download, so there is nothing left to cancel.
  EXPECT_FALSE(engine::cancel_quiren_download(registry, "small"));

  // Without this the handler would cancel the second download at its first progress event too.
  on_event = nullptr;
  auto resumed = download("small");
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(server.requests().back().header("range"), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(read_file(final_of("small")), big);
}

// A server that falls silent after some bytes: the cancel ends the download at once as cancelled,
// not after the stall limit as a failure, and the bytes received so far stay for a resume.
TEST_F(ModelDownload, CancelWhileTheServerIsSilentEndsCancelled) {
  auto r = body_reply(big);
  r.stall_after = 300'000;
  server.script("/m/ggml-small.bin", {r});
  // Raised far above the length of the test, so just the cancel can end the wait.
  settings.stall_limit = std::chrono::minutes(5);
  // Waits for the request before it cancels: a cancel before the start would end the download
  // without a byte, which is another case.
  std::thread canceller([&] {
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server is silent by now
    registry.cancel_all();
  });
  auto status = download("small");
  // Joined before the assertions, because a failed ASSERT returns from the test and destroying a
  // running thread ends the program.
  canceller.join();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(event_names().back(), "quiren-download-cancelled");
  const auto kept = fs::file_size(partial_of("small"));
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, 300'000u);
}

TEST_F(ModelDownload, ADownloadAfterQuittingEndsCancelledWithoutARequest) {
  // The flag of any later download is set from its beginning, so it stops before it asks a server.
  registry.cancel_all();
  auto status = download("small");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(event_names(), std::vector<std::string>{"quiren-download-cancelled"});
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ModelDownload, UnknownLengthReportsTotalEqualToReceived) {
  auto r = reply(200, "OK", big);
  // Without a Content-Length the total is unknown. Each event then gives the received count as the
  // total, although the catalogue has a size.
  r.content_length = false;
  server.script("/m/ggml-small.bin", {r});
  ASSERT_TRUE(download("small"));
  int progress = 0;
  for (const auto& e : events) {
    if (e.name != "quiren-download-progress") continue;
    ++progress;
    EXPECT_EQ(e.payload.find("totalBytes")->as_integer().bits, e.payload.find("receivedBytes")->as_integer().bits);
  }
  EXPECT_GT(progress, 0);
}

TEST_F(ModelDownload, EarlyFailuresSendNoEvent) {
  auto unknown = download("huge");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Unsupported Quiren model: huge");
  // Registers the id by hand, which looks to the next call like a download in progress.
  ASSERT_TRUE(registry.begin_download("tiny"));
  auto twice = download("tiny");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "tiny is already downloading.");
  // A refusal must stay silent: an event for "tiny" would reach the page as the end of the
  // download that is still running.
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ModelDownload, NoEngineHomeFailsUnwrappedWithAnEvent) {
  // With all three folders gone there is no place to store a model. This comes after the
  // registration, so an event is sent, but no host was tried and the advice about the connection
  // is left out.
  f.folders.local.reset();
  f.folders.roaming.reset();
  f.folders.home_dir.reset();
  auto status = download("tiny");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Unable to resolve Quiren data directory.");
  EXPECT_EQ(event_names(), std::vector<std::string>{"quiren-download-failed"});
}

TEST(ModelDownloadRegistry, ANewerDownloadStaysCancellable) {
  engine::ModelDownloadRegistry registry;
  EXPECT_FALSE(registry.cancel("tiny"));
  auto older = registry.begin_download("tiny");
  ASSERT_TRUE(older);
  EXPECT_FALSE(registry.begin_download("tiny"));
  // Takes the flag as well as the id, because the same id can belong to a newer download by the
  // time an older one cleans up.
  registry.unregister_download("tiny", *older);
  auto newer = registry.begin_download("tiny");
  ASSERT_TRUE(newer);
  registry.unregister_download("tiny", *older);  // a late clean-up of the older one keeps the newer flag
  EXPECT_TRUE(registry.cancel("tiny"));
  EXPECT_TRUE((*newer)->load());
  // The older flag stays as it was: a cancel reaches just the download registered now.
  EXPECT_FALSE((*older)->load());
  registry.unregister_download("tiny", *newer);
  EXPECT_FALSE(registry.cancel("tiny"));
}

// Quitting cancels what runs and whatever begins afterwards.
TEST(ModelDownloadRegistry, CancelAllReachesRunningAndLaterDownloads) {
  engine::ModelDownloadRegistry registry;
  auto running = registry.begin_download("tiny");
  ASSERT_TRUE(running);
  registry.cancel_all();
  EXPECT_TRUE((*running)->load());
  auto later = registry.begin_download("small");
  ASSERT_TRUE(later);
  EXPECT_TRUE((*later)->load());
}

TEST(ContentRangeTotal, ReadsTheNumberAfterTheLastSlash) {
  // The largest 64-bit value is read and one more is rejected, not wrapped round to 0. A leading
  // plus is accepted; a minus, a star, trailing characters and an empty number are not. A value
  // without a slash has no total, even when it is a number.
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"bytes 100-199/200", 200},
      {"bytes 0-0/+7", 7},
      {"bytes\t0-0/18446744073709551615", 18446744073709551615ull},
      {"bytes 0-0/18446744073709551616", std::nullopt},
      {"bytes 0-0/*", std::nullopt},
      {"bytes */", std::nullopt},
      {"bytes 0-0/-5", std::nullopt},
      {"bytes 0-0/12a", std::nullopt},
      {"bytes 0-0/5\x01", std::nullopt},
      {"bytes 0-0/\xc3\xa9", std::nullopt},
      {"200", std::nullopt},
  };
  for (const auto& [value, total] : cases) EXPECT_EQ(engine::content_range_total(value), total) << value;
}

TEST(ReportDownloadProgress, ThrottlesBy250MsOr1MiB) {
  using std::chrono::milliseconds;
  engine::ProgressThrottle throttle;
  const auto start = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
  // Sets the last report to the start; the 250 ms are counted from here.
  throttle.last = start;
  std::vector<std::string> sent;
  auto sink = [&](std::string_view name, const std::string& payload) {
    EXPECT_EQ(name, "quiren-download-progress");
    sent.push_back(payload);
  };
  struct Step {
    int at_ms;
    std::uint64_t received;
    bool sends;
  };
  // At 249 ms 1048575 bytes meet neither limit, and one byte more reaches 1 MiB and is sent. The
  // next report is due at 249 + 250 = 499 ms, then at 749. At 760 the count falls to 1000, as
  // after a fresh start: the difference must not wrap round to a huge gain, so nothing is sent
  // until time allows it at 1100.
  const Step steps[] = {
      {10, 1000, false},     {249, 1048575, false}, {249, 1048576, true}, {300, 1048577, false}, {499, 2000000, true},
      {500, 2000001, false}, {749, 2000002, true},  {760, 1000, false},   {1100, 1000, true},
  };
  std::size_t expected = 0;
  for (const auto& s : steps) {
    engine::report_download_progress(throttle, start + milliseconds(s.at_ms), sink, "tiny", s.received, s.received + 5,
                                     "upstream");
    if (s.sends) ++expected;
    ASSERT_EQ(sent.size(), expected) << s.at_ms;
  }
  // The total is 1048576 + 5, and the keys come in alphabetical order.
  EXPECT_EQ(sent[0], R"({"modelId":"tiny","receivedBytes":1048576,"source":"upstream","totalBytes":1048581})");
}

// A fast connection gains a MiB every few milliseconds: after the first event, the pages hear at
// most one every 100 ms, however much arrived.
TEST(ReportDownloadProgress, KeepsEventsAtLeast100MsApartAfterTheFirst) {
  using std::chrono::milliseconds;
  engine::ProgressThrottle throttle;
  const auto start = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
  throttle.last = start;
  std::vector<std::uint64_t> sent;
  auto sink = [&](std::string_view, const std::string& payload) { sent.push_back(payload.size()); };
  constexpr std::uint64_t MiB = 1 << 20;
  // The first report goes out after 2 ms because 2 MiB have arrived. From then on time decides: 50
  // and 101 ms are less than 100 ms after it, 102 is exactly 100. Likewise 201 is 99 ms after that
  // report and 202 is 100.
  const std::pair<int, std::uint64_t> steps[] = {
      {2, 2 * MiB}, {50, 40 * MiB}, {101, 60 * MiB}, {102, 90 * MiB}, {201, 95 * MiB}, {202, 200 * MiB},
  };
  const bool sends[] = {true, false, false, true, false, true};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto before = sent.size();
    engine::report_download_progress(throttle, start + milliseconds(steps[i].first), sink, "tiny", steps[i].second,
                                     300 * MiB, "mirror");
    EXPECT_EQ(sent.size() > before, sends[i]) << steps[i].first;
  }
}

TEST(RehashPartialPrefix, CoversTheFileOrStartsFresh) {
  testing_support::TempDir temp;
  // A missing file is no error: the offset is 0 and the digest that of no bytes, so the download
  // begins afresh.
  auto missing = engine::rehash_partial_prefix(temp.path() / "none.partial");
  EXPECT_EQ(missing.offset, 0u);
  EXPECT_EQ(missing.state.finish_hex(), util::sha256_hex(""));
  // 2 MiB and 17 bytes, so reading in whole blocks has to deal with a short last piece as well.
  std::string bytes = testing_support::model_bytes((1u << 20) * 2 + 17);
  testing_support::write_file(temp.path() / "a.partial", bytes);
  auto hash = engine::rehash_partial_prefix(temp.path() / "a.partial");
  EXPECT_EQ(hash.offset, bytes.size());
  EXPECT_EQ(hash.state.finish_hex(), util::sha256_hex(bytes));
  // A folder opens but cannot be read: it is removed and the state is fresh.
  fs::create_directories(temp.path() / "dir.partial");
  auto unreadable = engine::rehash_partial_prefix(temp.path() / "dir.partial");
  EXPECT_EQ(unreadable.offset, 0u);
  EXPECT_FALSE(fs::exists(temp.path() / "dir.partial"));
}

// The order is the order of use: the mirror first, the public host when that fails. The upstream
// path names one fixed commit, so the file there cannot change away from the catalogue's digest.
TEST(DownloadSources, MirrorThenPinnedUpstream) {
  auto settings = engine::production_download_settings("downloads.parlune.app", "support@parlune.app");
  auto sources = engine::download_sources(settings, "small");
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].url, "https://downloads.parlune.app/models/ggml-small.bin");
  EXPECT_EQ(sources[0].tag, "mirror");
  EXPECT_EQ(sources[1].url,
            "https://huggingface.co/ggerganov/whisper.cpp/resolve/5359861c739e955e79d9a303bcbc70fb988958b1/"
            "ggml-small.bin");
  EXPECT_EQ(sources[1].tag, "upstream");
}

}  // namespace
