// What a server answers, read by the shared HTTP client as the updater and the connection check
// use it, and by the Nimbra relay with its redirect checks. The input after the first byte is the
// server's whole reply; the first byte chooses the reader and its settings. Properties: the client
// never keeps more body than its limit, nor any body when it wants none; the relay never follows
// a redirect to another origin (a Location may point at a second loopback server on another port,
// which must never be asked), and what it relays has a real status.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "engine/nimbra.h"
#include "replay_server.h"
#include "util/http_client.h"

namespace {

[[noreturn]] void fail_property(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

struct Harness {
  fuzzing::ReplayServer server;
  fuzzing::ReplayServer elsewhere;  // another origin: a redirect there must not be taken
  util::http::Client client = util::http::Client::create().value();
};

// Every Location header points either at a path of the same server or at the other origin.
std::string aim_redirects(std::string reply, const Harness& h, bool away) {
  return fuzzing::aim_locations(std::move(reply),
                                away ? h.elsewhere.url("/v1/nimbra/transcribe") : "/moved/v1/nimbra/transcribe");
}

void read_with_client(Harness& h, std::uint8_t mode, const std::string& reply) {
  h.server.set_reply(reply);
  util::http::Request request;
  request.url = h.server.url("/manifest.json");
  request.timeout = std::chrono::milliseconds(500);
  request.read_body = (mode & 2) != 0;
  request.max_body_bytes = (mode & 4) ? 16 : 4096;
  auto outcome = h.client.get(request);
  auto* response = std::get_if<util::http::Response>(&outcome);
  if (!response) return;
  if (response->status <= 0) fail_property("an answer without a status", reply);
  if (response->body.size() > request.max_body_bytes) fail_property("more body than the limit was kept", reply);
  if (!request.read_body && !response->body.empty()) fail_property("a body was kept when none was wanted", reply);
}

void relay(Harness& h, std::uint8_t mode, const std::string& reply) {
  h.server.set_reply(aim_redirects(reply, h, (mode & 2) != 0));
  engine::NimbraSettings settings = engine::nimbra_settings("0.0.0");
  settings.connect_limit = std::chrono::milliseconds(500);
  settings.total_limit = std::chrono::milliseconds(500);
  const int asked_elsewhere = h.elsewhere.connections();
  auto result = engine::nimbra_transcription_request(
      engine::NimbraRequest{h.server.url(""), std::string("Bearer x"), std::nullopt, json::Value()}, settings);
  if (h.elsewhere.connections() != asked_elsewhere) fail_property("a redirect to another origin was followed", reply);
  if (result && result->status == 0) fail_property("a relayed reply without a status", reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness* h = new Harness;
  if (size == 0) return 0;
  const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    relay(*h, data[0], reply);
  else
    read_with_client(*h, data[0], reply);
  return 0;
}
