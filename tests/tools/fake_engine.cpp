// fake-engine: a stand-in for the speech engine's command-line program, for tests. What it does is
// chosen by the name it is started under (tests link it under several names); every run first
// writes its arguments, one per line, to "<program>.args" so tests can check the command line.
//
//   ok            writes "<-of>.txt" with one line of text, exits 0
//   stdout-only   prints the transcript (and an engine log line) on stdout, writes no file, exits 0
//   bracketed     writes time-stamped lines to the text file, exits 0
//   bad-utf8      writes invalid UTF-8 to the text file and a transcript on stdout, exits 0
//   large-output  prints 4 MiB on stdout and on stderr, then behaves like ok
//   gpu-error     prints a Vulkan device error on stderr, exits 3
//   gpu-partial   writes part of a transcript to the text file, then fails like gpu-error
//   plain-error   prints an error without any GPU word, exits 3
//   loader-fail   prints the dynamic loader's missing-library message, exits 127
//   crash         ends by SIGSEGV
//   sleep         sleeps 3 s, then behaves like ok
//   stall         starts a helper child (like an engine's own worker) and both sleep for ten
//                 minutes; "<program>.pids" names the engine's and the helper's process ids
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string base_name(const char* path) {
  std::string p = path;
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string output_base(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-of") == 0) return argv[i + 1];
  return "";
}

void write_text(const std::string& base, const std::string& text) {
  if (base.empty()) return;
  std::ofstream(base + ".txt", std::ios::binary) << text;
}

void flood(std::FILE* stream) {
  std::string block(65536, 'x');
  for (int i = 0; i < 64; ++i) std::fwrite(block.data(), 1, block.size(), stream);
  std::fflush(stream);
}

// Written under a temporary name and renamed, so a reader never sees half of it.
void write_pids(const std::string& program, pid_t helper) {
  const std::string file = program + ".pids";
  std::ofstream(file + ".tmp") << ::getpid() << ' ' << helper << '\n';
  std::rename((file + ".tmp").c_str(), file.c_str());
}

[[noreturn]] void stall(const std::string& program) {
  pid_t helper = ::fork();
  if (helper == 0) {
    ::sleep(600);
    ::_exit(0);
  }
  write_pids(program, helper);
  ::sleep(600);
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  {
    std::ofstream args(std::string(argv[0]) + ".args", std::ios::binary);
    for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
  }
  const std::string behaviour = base_name(argv[0]);
  const std::string base = output_base(argc, argv);

  if (behaviour == "stall") stall(argv[0]);
  if (behaviour == "sleep") std::this_thread::sleep_for(std::chrono::seconds(3));
  if (behaviour == "large-output") {
    flood(stdout);
    flood(stderr);
  }
  if (behaviour == "ok" || behaviour == "sleep" || behaviour == "large-output") {
    write_text(base, " Hello from the fake engine.\n");
    return 0;
  }
  if (behaviour == "stdout-only") {
    std::printf("whisper_init_from_file: loading model\n hello from stdout \n\n");
    return 0;
  }
  if (behaviour == "bracketed") {
    write_text(base, "[00:00.000 --> 00:02.000]  first words\r\n\n[00:02.000 --> 00:04.000]  second words\n");
    return 0;
  }
  if (behaviour == "bad-utf8") {
    write_text(base, "bad \xFF bytes\n");
    std::printf("good text from stdout\n");
    return 0;
  }
  if (behaviour == "gpu-partial") write_text(base, "half a transcript from the failed run\n");
  if (behaviour == "gpu-error" || behaviour == "gpu-partial") {
    std::fprintf(stderr, "whisper_init: loading\nggml_vulkan: Device 0 lost: ERROR_DEVICE_LOST\n");
    return 3;
  }
  if (behaviour == "plain-error") {
    std::fprintf(stderr, "error: failed to read the audio file\n");
    return 3;
  }
  if (behaviour == "loader-fail") {
    std::fprintf(stderr, "%s: error while loading shared libraries: libggml-vulkan.so: cannot open shared object "
                         "file: No such file or directory\n", argv[0]);
    return 127;
  }
  if (behaviour == "crash") {
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
  }
  std::fprintf(stderr, "fake-engine: unknown behaviour %s\n", behaviour.c_str());
  return 99;
}
