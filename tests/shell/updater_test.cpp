// The updater against a loopback server, with a minisign key pair made at test time: checks,
// the event, the install that replaces the program file only for a good signature, the restart
// marker, and the daily schedule with a short period.
#include "shell/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/fake/fake_program_install.h"
#include "shell/minisign.h"
#include "shell/restart_marker.h"
#include "support/command_runner.h"
#include "support/eventually.h"
#include "support/loopback_server.h"
#include "util/base64.h"
#include "util/process_runner.h"

namespace {

using testing_support::http_reply;
using testing_support::LoopbackServer;

// Takes the updater from check to installed file: a loopback server gives out a manifest and a
// package, the minisign tool signs the bytes, and the program to replace is a plain file in a
// temporary folder. Most tests lay the routes with serve(), check or install through a command or
// a direct call, and then look at the answer, the program file, the restart marker, the lifecycle
// flags and the requests the server saw. Signatures, dates, version order and leftover names are
// also tested alone. Tests that start the schedule shut the runtime down before they end.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces an existing file's whole content; the folder must already exist.
void write_file(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Drops the padding, so a decoder that insists on it would refuse the updater's key whenever its
// length calls for any.
std::string unpadded_base64(const std::string& bytes) {
  std::string text = util::base64_encode(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// A key pair of Debian's minisign, made in `dir`.
struct KeyPair {
  std::filesystem::path dir, pub, sec;
  explicit KeyPair(const std::filesystem::path& d) : dir(d), pub(d / "key.pub"), sec(d / "key.sec") {
    std::filesystem::create_directories(dir);
    // -G makes the pair and -W leaves the secret key without a password, so the tool never has to
    // ask for one during a test.
    auto made = util::run_process({"/usr/bin/minisign", {"-G", "-W", "-p", pub.string(), "-s", sec.string()}});
    EXPECT_TRUE(made && made->run.exit_code == 0);
  }
  // The .minisig text for `bytes` with the trusted comment `comment` (minisign's own when empty);
  // `legacy` makes an unhashed ("Ed") signature.
  std::string sign(const std::string& bytes, const std::string& comment = "", bool legacy = false) {
    // Each call overwrites the same payload and signature files. Earlier results stay good because
    // the signature text is returned as a string.
    auto file = dir / "payload";
    write_file(file, bytes);
    std::vector<std::string> args{"-S", "-s", sec.string(), "-m", file.string(), "-x", (dir / "payload.sig").string()};
    if (!comment.empty()) args.insert(args.end(), {"-t", comment});
    if (legacy) args.push_back("-l");
    auto signed_ = util::run_process({"/usr/bin/minisign", args});
    EXPECT_TRUE(signed_ && signed_->run.exit_code == 0);
    return read_file(dir / "payload.sig");
  }
  // The whole public key file is encoded, its comment line included, and not just the key on its
  // second line.
  std::string pubkey_setting() { return unpadded_base64(read_file(pub)); }
};

TEST(Minisign, VerifiesHashedAndLegacySignaturesAndNothingElse) {
  testing_support::TempDir temp;
  // Two pairs, so that a sound signature can also be tried against the wrong key.
  KeyPair keys(temp.path() / "a"), other(temp.path() / "b");
  auto key = shell::parse_minisign_public_key(read_file(keys.pub));
  ASSERT_TRUE(key) << key.error();
  std::string package = "new program bytes";
  auto hashed = keys.sign(package, "version:1.2.3 platform:linux-x86_64");
  auto verified = shell::minisign_verify(*key, hashed, package);
  ASSERT_TRUE(verified) << verified.error();
  EXPECT_EQ(*verified, "version:1.2.3 platform:linux-x86_64") << "the trusted comment is what was signed";
  EXPECT_TRUE(shell::minisign_verify(*key, keys.sign(package, "", true), package));

  EXPECT_FALSE(shell::minisign_verify(*key, hashed, package + "x"));
  EXPECT_FALSE(shell::minisign_verify(*key, other.sign(package), package));
  auto forged_comment = hashed;
  // The search text is 18 characters long with its line end, so the first letter of the comment is
  // changed and "version" becomes "Xersion". The leading line end keeps the search from matching
  // inside "untrusted comment: ". The package's own signature still fits, so the refusal has to
  // come from the signature over the comment.
  forged_comment.replace(forged_comment.find("\ntrusted comment: ") + 18, 1, "X");
  EXPECT_FALSE(shell::minisign_verify(*key, forged_comment, package));
  EXPECT_FALSE(shell::minisign_verify(*key, "", package));
  EXPECT_FALSE(shell::parse_minisign_public_key("untrusted comment: x\nnot base64!"));
}

TEST(PubDate, Forms) {
  // Parses and formats again, so one comparison covers both directions.
  auto formatted = [](const char* text) { return shell::format_pub_date(shell::parse_pub_date(text)); };
  EXPECT_EQ(formatted("2025-03-01T00:00:00Z"), "2025-03-01T00:00:00Z");
  EXPECT_EQ(formatted("2025-03-01T10:30:00+05:30"), "2025-03-01T10:30:00+05:30");
  // Zeros at the end of the fraction are dropped: .120 comes back as .12, with the offset kept.
  EXPECT_EQ(formatted("2025-03-01T10:30:00.120-01:00"), "2025-03-01T10:30:00.12-01:00");
  // Lower-case t and z are accepted and written back as capitals; nine digits of fraction survive
  // in full.
  EXPECT_EQ(formatted("2025-03-01t10:30:00.000000001z"), "2025-03-01T10:30:00.000000001Z");
  EXPECT_EQ(shell::format_pub_date(std::nullopt), "");
  shell::PubDate odd;
  // 3601 seconds are one hour and one second, which an offset written as hours and minutes cannot
  // express, so the result is empty text.
  odd.offset_seconds = 3601;
  EXPECT_EQ(shell::format_pub_date(odd), "") << "an offset with seconds";
  odd = {};
  // The year has four digits in this form, and 10000 does not fit.
  odd.year = 10000;
  EXPECT_EQ(shell::format_pub_date(odd), "");
  // In turn: 2025 has no 29 February, the time is missing, hour 24, no offset, a one-digit offset
  // hour, a dot without digits, and ten digits of fraction.
  for (auto bad : {"2025-02-29T00:00:00Z", "2025-03-01", "2025-03-01T24:00:00Z", "2025-03-01T00:00:00",
                   "2025-03-01T00:00:00+5:30", "2025-03-01T00:00:00.Z", "2025-03-01T00:00:00.1234567890Z"})
    EXPECT_FALSE(shell::parse_pub_date(bad)) << bad;
}

TEST(Versions, StrictlyNewerOnly) {
  struct Case {
    const char *a, *b;
    int order;
  };
  // Parts are compared as numbers, so 0.10.0 is above 0.9.9 and beta.2 is below beta.11. A
  // pre-release comes before its release, a number before a word, and a shorter list before the
  // same list with more parts. Build text after the plus does not count.
  for (auto c : {Case{"0.3.58", "0.3.57", 1}, Case{"0.3.57", "0.3.57", 0}, Case{"0.3.56", "0.3.57", -1},
                 Case{"0.10.0", "0.9.9", 1}, Case{"1.0.0-beta", "1.0.0", -1}, Case{"1.0.0-beta.2", "1.0.0-beta.11", -1},
                 Case{"1.0.0-beta", "1.0.0-alpha.1", 1}, Case{"1.0.0-1", "1.0.0-a", -1},
                 Case{"1.0.0-a", "1.0.0-a.1", -1}, Case{"0.3.57+build.9", "0.3.57", 0}})
    EXPECT_EQ(shell::compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
  // Exactly three numbers are required, with no prefix, no empty part and no bare hyphen at the
  // end.
  for (auto bad : {"", "1.2", "1.2.3.4", "v1.2.3", "1.2.x", "1.2.3-", "1..3"})
    EXPECT_FALSE(shell::compare_versions(bad, "1.2.3")) << bad;
}

// Ties the server, the keys and the program file together. `keys` uses the temporary folder of `f`
// and has to be declared after it. The server is destroyed before `f`, so a test that leaves
// checks running in the background must stop the runtime itself.
struct Updates : ::testing::Test {
  testing_support::AppFixture f;
  LoopbackServer server;
  KeyPair keys{f.temp.path() / "keys"};
  platform::fake::FakeProgramInstall& install = f.program_install;
  const std::string package = "#!/bin/sh\necho new parlune\n";

  Updates() {
    std::filesystem::create_directories(f.temp.path() / "opt");
    // The program gets a folder to itself, so that counting the entries there reveals any file an
    // install leaves behind.
    install.file = f.temp.path() / "opt" / "parlune";
    write_file(install.file, "old program");
    ::chmod(install.file.c_str(), 0750);
    f.context.identity.version = "0.3.57";
    // The address is taken before the server is started, and the manifests do the same for the
    // package.
    f.context.updater.endpoints = {server.url("/latest.json")};
    f.context.updater.pubkey = keys.pubkey_setting();
    // Without this the server's plain http address would be refused before any request.
    f.context.updater.allow_loopback_http = true;
    f.env.argv = {"/opt/parlune/parlune", "--autostart"};
  }
  // Builds the manifest text. `extra` is pasted in as raw JSON members and must end with a comma,
  // because "platforms" follows directly. An empty `url` stands for this server's package, and the
  // signature file's text goes in as base64.
  std::string manifest(const std::string& version, const std::string& signature, const std::string& extra = "",
                       const std::string& url = "") {
    return R"({"version":")" + version + R"(",)" + extra + R"("platforms":{"linux-x86_64":{"url":")" +
           (url.empty() ? server.url("/pkg") : url) + R"(","signature":")" + util::base64_encode(signature) + R"("}}})";
  }
  // The package signed as what it should be: `version` for this platform.
  std::string signed_as(const std::string& version) {
    // An install reads the version and the platform from this signed comment; the entries around
    // them show that others may be present.
    return keys.sign(package, "timestamp:1767225600 version:" + version + " platform:linux-x86_64 file:parlune");
  }
  void serve(const std::string& manifest_text, testing_support::Reply pkg) {
    // Both routes are laid before the server starts taking requests.
    server.route("/latest.json", http_reply(200, "OK", manifest_text));
    server.route("/pkg", std::move(pkg));
    server.start();
  }
  // Needs a data directory, since the path is used without checking that there is one.
  bool marker_exists() { return std::filesystem::exists(*shell::restart_marker_path(f.env, f.folders)); }
  // Counts folders as well as files; 1 means that the program is alone.
  std::size_t files_in_program_folder() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(install.file.parent_path()), {}));
  }
};

TEST_F(Updates, NewerVersionIsAnnouncedBeforeTheAnswer) {
  // This signature's comment names no version. A check announces the update all the same; the
  // comment matters when installing.
  serve(manifest("0.3.58", keys.sign(package),
                 R"("notes":"Faster \"paste\".","pub_date":"2025-03-01T10:30:00.120+05:30",)"),
        http_reply(200, "OK", package));
  auto answer = testing_support::call_command(f, "updater_check_now");
  std::string info =
      R"({"version":"0.3.58","currentVersion":"0.3.57","pubDate":"2025-03-01T10:30:00.12+05:30","notes":"Faster \"paste\"."})";
  EXPECT_EQ(answer.text, R"({"kind":"available","info":)" + info + R"(,"error":null})");
  auto events = f.desktop.events();
  // The event is already there when the command has answered, and it carries the same JSON object
  // as the answer's "info".
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "parlune://update-available");
  // An empty target means that the event was not addressed to one window.
  EXPECT_EQ(events[0].target, "");
  EXPECT_EQ(events[0].payload, info);
}

// The first scheduled check can come before a slow start has loaded the page: a page that starts
// listening afterwards hears of the update then, as long as no later check found the program up to date.
TEST_F(Updates, APageThatListensAfterTheAnnouncementHearsOfIt) {
  serve(manifest("0.3.58", keys.sign(package)), http_reply(200, "OK", package));
  const std::string event = "parlune://update-available";
  shell::on_page_listens(f.app, "main", event);
  EXPECT_TRUE(f.desktop.events().empty()) << "told of an update before any check";

  ASSERT_EQ(shell::check_for_update(f.app).kind, records::UpdateCheckKind::available);
  // Listening for some other event must not bring the announcement back.
  shell::on_page_listens(f.app, "main", "quiren-download-progress");
  shell::on_page_listens(f.app, "main", event);
  auto events = f.desktop.events();
  // One event came from the check itself, the other from the page that began to listen.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].event, event);
  EXPECT_EQ(events[1].target, "main") << "only the page that listens now";
  EXPECT_EQ(events[1].payload, events[0].payload);

  f.context.identity.version = "0.4.0";  // the offered version is no longer newer
  ASSERT_EQ(shell::check_for_update(f.app).kind, records::UpdateCheckKind::up_to_date);
  // A check that finds the program up to date makes the updater forget the earlier offer, so this
  // listener is told nothing.
  shell::on_page_listens(f.app, "main", event);
  EXPECT_EQ(f.desktop.events().size(), 2u) << "told of an update the last check no longer found";
}

// The program's own checks run in a child process (the request helper); the download does not.
TEST_F(Updates, ChecksThroughTheRequestHelperAndInstalls) {
  serve(manifest("0.3.58", signed_as("0.3.58")), http_reply(200, "OK", package));
  install.helper = "/bin/true";  // a child that answers nothing: the check does go through it
  auto failed = shell::check_for_update(f.app);
  EXPECT_EQ(failed.kind, records::UpdateCheckKind::failed);
  // An exit code of 0 does not count as success when the helper wrote no answer.
  EXPECT_EQ(failed.error, "Update check failed: the request's helper process ended without an answer (exit code 0)");

  // The real helper, whose path is supplied by the build.
  install.helper = PARLUNE_HTTP_HELPER;
  EXPECT_EQ(shell::check_for_update(f.app).kind, records::UpdateCheckKind::available);
  EXPECT_EQ(shell::check_for_update(f.app).kind, records::UpdateCheckKind::available) << "a second check alike";
  auto answer = testing_support::call_command(f, "updater_install");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(read_file(install.file), package);
}

TEST_F(Updates, ManifestWithoutNotesOrDateGivesEmptyTexts) {
  serve(manifest("1.0.0", keys.sign(package)), http_reply(200, "OK", package));
  auto result = shell::check_for_update(f.app);
  ASSERT_TRUE(result.info);
  // Missing members become empty text, so a page gets strings in either case.
  EXPECT_EQ(result.info->pub_date, "");
  EXPECT_EQ(result.info->notes, "");
}

TEST_F(Updates, SameOrOlderVersionIsUpToDate) {
  serve(manifest("0.3.57", keys.sign(package)), http_reply(200, "OK", package));
  EXPECT_EQ(testing_support::call_command(f, "updater_check_now").text,
            R"({"kind":"upToDate","info":null,"error":null})");
  // Raising the running version turns the same manifest into an offer of an older program.
  f.context.identity.version = "0.4.0";
  EXPECT_EQ(shell::check_for_update(f.app).kind, records::UpdateCheckKind::up_to_date);
  EXPECT_TRUE(f.desktop.events().empty());

  auto answer = testing_support::call_command(f, "updater_install");
  EXPECT_EQ(answer.text, "No update is currently available.");
  // With nothing to install the marker is not written; otherwise the next autostart would open the
  // window for no reason.
  EXPECT_FALSE(marker_exists());
}

TEST_F(Updates, UnpreparedUpdaterTextsDifferByPrefix) {
  f.context.updater.pubkey = "not a key";
  // No route is laid, so a request would end in a 404. The key's own error text shows that the key
  // is refused first.
  server.start();
  auto check = testing_support::call_command(f, "updater_check_now");
  EXPECT_EQ(
      check.text,
      R"({"kind":"failed","info":null,"error":"Updater plugin unavailable: the updater's public key is not base64 text"})");
  auto install_answer = testing_support::call_command(f, "updater_install");
  // The installing command gives the bare cause, while the check puts "Updater plugin unavailable:
  // " before it.
  EXPECT_EQ(install_answer.text, "the updater's public key is not base64 text");
}

TEST_F(Updates, FailedCheck) {
  server.start();  // no route: 404
  auto result = shell::check_for_update(f.app);
  EXPECT_EQ(result.kind, records::UpdateCheckKind::failed);
  EXPECT_EQ(result.error, "Update check failed: Manifest request failed with status: 404 Not Found");
  // Here both commands give the same text, prefix included, because the install runs into the
  // failed check.
  EXPECT_EQ(testing_support::call_command(f, "updater_install").text,
            "Update check failed: Manifest request failed with status: 404 Not Found");
}

TEST_F(Updates, GoodSignatureReplacesTheProgramAndRestarts) {
  serve(manifest("0.3.58", signed_as("0.3.58")), http_reply(200, "OK", package));
  // No check was made before: the install fetches the manifest itself, as the list of requests
  // further down shows.
  auto answer = testing_support::call_command(f, "updater_install");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "null");
  EXPECT_EQ(read_file(install.file), package);
  struct stat st {};
  ::stat(install.file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0750u) << "the installed file keeps its mode";
  EXPECT_EQ(files_in_program_folder(), 1u) << "no temporary file is left";
  EXPECT_TRUE(marker_exists());
  EXPECT_TRUE(f.state.lifecycle.quitting.load());
  // The restart waits for the normal shutdown: the loop is ended from the main thread first.
  EXPECT_TRUE(f.state.lifecycle.restart_requested.load());
  // The install only sets the flags; starting the new program is left until the loop has ended.
  EXPECT_TRUE(install.restarts.empty());
  EXPECT_TRUE(testing_support::eventually([&] { return f.desktop.exit_code.load() == 0; }));
  EXPECT_TRUE(f.desktop.events().empty()) << "install sends no event";
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("GET /latest.json ", 0), 0u);
  EXPECT_EQ(requests[1].rfind("GET /pkg ", 0), 0u);
}

// Quitting ends a check that waits on a silent server at once, not after its ten-minute limit.
TEST_F(Updates, QuittingEndsARunningCheck) {
  LoopbackServer silent;
  silent.start_silent();
  f.context.updater.endpoints = {silent.url("/latest.json")};
  std::thread quitter([&] {
    // Gives the check time to be waiting on the server when the flag is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    f.state.lifecycle.quitting.store(true);
  });
  auto result = shell::check_for_update(f.app);
  // The thread has to be joined before it is destroyed, as a std::thread that is still joinable
  // ends the whole program.
  quitter.join();
  EXPECT_EQ(result.kind, records::UpdateCheckKind::failed);
}

TEST_F(Updates, BadSignatureInstallsNothing) {
  // The key is the right one, but the signature was made for other bytes than those the server
  // sends.
  serve(manifest("0.3.58", keys.sign(package + "tampered")), http_reply(200, "OK", package));
  auto answer = testing_support::call_command(f, "updater_install");
  EXPECT_EQ(answer.text, "Install failed: the signature does not match the update package");
  EXPECT_EQ(read_file(install.file), "old program");
  // The download's temporary file is removed after a failure too.
  EXPECT_EQ(files_in_program_folder(), 1u);
  EXPECT_TRUE(marker_exists()) << "the marker is written before the download and stays";
  // The program goes on running as before, with neither a quit nor a restart requested.
  EXPECT_FALSE(f.state.lifecycle.quitting.load());
  EXPECT_FALSE(f.state.lifecycle.restart_requested.load());
}

TEST_F(Updates, SignatureOfAnotherKeyInstallsNothing) {
  KeyPair stranger(f.temp.path() / "stranger");
  // A sound signature for these very bytes, only from a key the program does not know. The error
  // text differs from the one for changed bytes.
  serve(manifest("0.3.58", stranger.sign(package)), http_reply(200, "OK", package));
  auto answer = testing_support::call_command(f, "updater_install");
  EXPECT_EQ(answer.text, "Install failed: the signature was made with another key");
  EXPECT_EQ(read_file(install.file), "old program");
}

TEST_F(Updates, DownloadStatusIsReported) {
  serve(manifest("0.3.58", keys.sign(package)), http_reply(404, "Gone Fishing", ""));
  auto answer = testing_support::call_command(f, "updater_install");
  // The text has the standard phrase for 404 and not the phrase the server sent.
  EXPECT_EQ(answer.text, "Install failed: `Download request failed with status: 404 Not Found`");
  EXPECT_TRUE(marker_exists());
  auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  // The last request is the one for the package, and it asks for plain bytes.
  EXPECT_NE(requests.back().find("\r\nAccept: application/octet-stream\r\n"), std::string::npos) << requests.back();
}

struct IdentityCase {
  const char* comment;  // the package's signed trusted comment; the manifest offers 0.3.58
  const char* answer;
};

class SignedIdentity : public Updates, public testing::WithParamInterface<IdentityCase> {};

// The manifest is not signed: only the signature's trusted comment says what the package is.
TEST_P(SignedIdentity, PackageIsInstalledOnlyAsWhatItIsSignedAs) {
  // The bytes and the key are right in each case, so only the signed comment can stop the install.
  serve(manifest("0.3.58", keys.sign(package, GetParam().comment)), http_reply(200, "OK", package));
  auto answer = testing_support::call_command(f, "updater_install");
  EXPECT_EQ(answer.text, GetParam().answer);
  EXPECT_EQ(read_file(install.file), "old program");
  EXPECT_TRUE(install.restarts.empty());
}

// Versions are compared whole: 0.3.580 begins with 0.3.58 and is still refused. An entry that is
// missing is refused just as a wrong one is.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignedIdentity,
    testing::Values(
        // An old package, rightly signed, offered as the newer version.
        IdentityCase{"version:0.3.56 platform:linux-x86_64",
                     "Install failed: the update package is signed as version 0.3.56, not 0.3.58"},
        IdentityCase{"version:0.3.580 platform:linux-x86_64",
                     "Install failed: the update package is signed as version 0.3.580, not 0.3.58"},
        IdentityCase{"timestamp:1767225600 file:parlune",
                     "Install failed: the update package's signature does not name its version"},
        IdentityCase{"version:0.3.58", "Install failed: the update package's signature does not name its platform"},
        IdentityCase{"version:0.3.58 platform:windows-x86_64",
                     "Install failed: the update package is signed for windows-x86_64, not linux-x86_64"}));

TEST_F(Updates, SignedVersionMustBeNewerThanTheRunningOne) {
  server.route("/pkg", http_reply(200, "OK", package));
  server.start();
  // The updater is called directly because the command would stop earlier: a manifest with the
  // running version counts as up to date and no download would follow. The manifest has no route,
  // as the offer is written by hand.
  auto updater = shell::Updater::prepare(
      {server.url("/latest.json"), keys.pubkey_setting(), "0.3.57", install.file, std::chrono::seconds(30), true});
  ASSERT_TRUE(updater) << updater.error();
  // Offered and running version are both 0.3.57, and the signature names that version too, so only
  // the comparison with the running program is left to refuse it.
  shell::OfferedUpdate same{"0.3.57",     "0.3.57",           std::nullopt,
                            std::nullopt, server.url("/pkg"), util::base64_encode(signed_as("0.3.57"))};
  auto installed = updater->download_and_install(same);
  ASSERT_FALSE(installed);
  // The "Install failed: " prefix is missing here because the command adds it, not the updater.
  EXPECT_EQ(installed.error(), "the update package's version 0.3.57 is not newer than the running version 0.3.57");
  EXPECT_EQ(read_file(install.file), "old program");
}

TEST_F(Updates, OnlyHttpsAddressesAreFetched) {
  // The package's address is plain http on a different loopback number. The allowance that lets
  // the test server in does not cover it.
  serve(manifest("0.3.58", signed_as("0.3.58"), "", "http://127.0.0.2:1/pkg"), http_reply(200, "OK", package));
  EXPECT_EQ(testing_support::call_command(f, "updater_install").text,
            "Install failed: the update package's address is not an https address");
  EXPECT_EQ(server.requests().size(), 1u) << "the manifest only";

  // The setting is read again for each check, so the change takes effect without a restart.
  f.context.updater.allow_loopback_http = false;  // as in a release build
  EXPECT_EQ(shell::check_for_update(f.app).error,
            "Updater plugin unavailable: the update endpoint is not an https address");
  EXPECT_EQ(testing_support::call_command(f, "updater_install").text, "the update endpoint is not an https address");
  // The count has not moved, so the endpoint was refused before anything was sent.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(read_file(install.file), "old program");
}

// Names beside a program "parlune": only the temporary files of its own installs are leftovers.
TEST(UpdateLeftovers, AreTheProgramsOwnTemporaryFilesOnly) {
  struct Case {
    const char* name;
    bool leftover;
  };
  // A leftover is named with a dot, the program's name, ".update-" and exactly six ASCII letters
  // or digits. Five or seven are refused, as are "!" and "/" among them. A program whose name
  // merely begins alike, such as parlune-cli, keeps its files.
  for (auto c :
       {Case{".parlune.update-a1B2c3", true}, Case{".parlune.update-XXXXXX", true}, Case{"parlune", false},
        Case{".parlune.update-", false}, Case{".parlune.update-a1B2c", false}, Case{".parlune.update-a1B2c3d", false},
        Case{".parlune.update-a1B2c!", false}, Case{".parlune.update-a1B/c3", false},
        Case{"parlune.update-a1B2c3", false}, Case{".parlune-cli.update-a1B2c3", false},
        Case{".other.update-a1B2c3", false}, Case{".parlune.updatexa1B2c3", false}})
    EXPECT_EQ(shell::is_update_leftover(c.name, "parlune"), c.leftover) << c.name;
  // With an empty name the prefix would be "..update-", which this name fits, so the empty name
  // has to be refused by itself.
  EXPECT_FALSE(shell::is_update_leftover("..update-a1B2c3", "")) << "a program needs a name";
}

TEST_F(Updates, AnInterruptedInstallsLeftoverGoesAtTheNextInstall) {
  const auto folder = install.file.parent_path();
  write_file(folder / ".parlune.update-Ab12Cd", std::string(4096, 'x'));
  write_file(folder / "notes.txt", "the user's");
  // "dir123" is six letters and digits, so the name fits the pattern and only being a folder saves
  // it.
  std::filesystem::create_directory(folder / ".parlune.update-dir123");
  serve(manifest("0.3.58", signed_as("0.3.58")), http_reply(200, "OK", package));
  auto answer = testing_support::call_command(f, "updater_install");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(read_file(install.file), package);
  EXPECT_FALSE(std::filesystem::exists(folder / ".parlune.update-Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / ".parlune.update-dir123")) << "only files are leftovers";
}

TEST_F(Updates, LeftoversGoWhenTheScheduleStarts) {
  const auto leftover = install.file.parent_path() / ".parlune.update-Zz9Yy8";
  write_file(leftover, "half a program");
  server.start();
  // The first check is due in an hour, far beyond this test, so the clean-up has to come from
  // starting the schedule and not from a check.
  shell::update_check_loop(f.app, std::chrono::hours(1), std::chrono::hours(24), [](const shell::App&) {});
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The clean-up may happen on another thread, so it is polled for; the 30 seconds only bound a
  // failing run.
  while (std::filesystem::exists(leftover) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  f.runtime.shutdown();
  EXPECT_FALSE(std::filesystem::exists(leftover));
  // The clean-up must leave the program itself untouched.
  EXPECT_EQ(read_file(install.file), "old program");
}

TEST_F(Updates, ScheduledChecksAnnounceTheSameUpdateEachTime) {
  serve(manifest("0.3.58", keys.sign(package)), http_reply(200, "OK", package));
  // Starts checking at once and repeats every 50 ms, so three announcements come quickly.
  shell::update_check_loop(f.app, std::chrono::seconds(0), std::chrono::milliseconds(50));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (f.desktop.events().size() < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  f.runtime.shutdown();  // the schedule never ends by itself; stop it before the app goes
  auto events = f.desktop.events();
  // More than three are possible, since checks go on until the shutdown.
  ASSERT_GE(events.size(), 3u);
  // The third announcement equals the first: having announced an update does not silence later
  // checks.
  EXPECT_EQ(events[0].payload, events[2].payload);
}

}  // namespace
