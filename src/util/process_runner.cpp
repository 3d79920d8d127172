// The child owns nothing of ours: every descriptor we open is close-on-exec, and only the two pipe
// ends and /dev/null are placed on its standard streams. A Child guard kills and reaps the process
// group if the waiting code unwinds early, so no child outlives its caller unnoticed.
#include "util/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace util {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

struct Pipe {
  Fd read, write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return error(std::strerror(errno));
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

// Kills and reaps the child's process group unless the child was reaped already.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ > 0) kill_and_reap();
  }
  pid_t pid() const { return pid_; }
  void reaped() { pid_ = -1; }
  void kill_and_reap() {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

// Reads what is available; false once the pipe reached its end.
bool drain(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

Result<pid_t> spawn(const ProcessCommand& command, int out_fd, int err_fd) {
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&setup.actions, err_fd, 2);
  sigset_t no_signals, defaults;
  sigemptyset(&no_signals);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&setup.attr, &no_signals);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string program = command.program.string();
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> args = command.args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return error(std::strerror(rc));
  return pid;
}

}  // namespace

Result<RunOutcome> run_process(const ProcessCommand& command, std::optional<std::chrono::milliseconds> limit) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  auto out_pipe = make_pipe();
  if (!out_pipe) return error(out_pipe.error());
  auto err_pipe = make_pipe();
  if (!err_pipe) return error(err_pipe.error());

  auto pid = spawn(command, out_pipe->write.get(), err_pipe->write.get());
  if (!pid) return error(pid.error());
  Child child(*pid);
  out_pipe->write.reset();
  err_pipe->write.reset();

  RunOutcome outcome;
  bool out_open = true, err_open = true;
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(child.pid(), &status, WNOHANG);
    if (done < 0 && errno != EINTR) return error(std::strerror(errno));
    if (done == child.pid()) {
      child.reaped();
      // What the child wrote before it ended is still in the pipes.
      if (out_open) drain(out_pipe->read.get(), outcome.run.out);
      if (err_open) drain(err_pipe->read.get(), outcome.run.err);
      outcome.run.exit_code = exit_code_of(status);
      return outcome;
    }
    if (limit && Clock::now() - started > *limit) {
      child.kill_and_reap();
      return RunOutcome{true, {}};
    }
    pollfd fds[2];
    nfds_t count = 0;
    if (out_open) fds[count++] = {out_pipe->read.get(), POLLIN, 0};
    if (err_open) fds[count++] = {err_pipe->read.get(), POLLIN, 0};
    if (count == 0) {
      // Both pipes closed: only the exit is left to wait for, blocking when there is no limit.
      if (!limit && ::waitpid(child.pid(), &status, 0) == child.pid()) {
        child.reaped();
        outcome.run.exit_code = exit_code_of(status);
        return outcome;
      }
      if (limit) ::usleep(1'000);
      continue;
    }
    if (::poll(fds, count, 50) < 0 && errno != EINTR) return error(std::strerror(errno));
    if (out_open) out_open = drain(out_pipe->read.get(), outcome.run.out);
    if (err_open) err_open = drain(err_pipe->read.get(), outcome.run.err);
  }
}

}  // namespace util
