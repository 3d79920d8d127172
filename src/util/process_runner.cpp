// The child owns nothing of ours: every descriptor we open is close-on-exec, and only the two pipe
// ends and /dev/null are placed on its standard streams. A Child guard kills and reaps the process
// group if the waiting code unwinds early, so no child outlives its caller unnoticed.
#include "util/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace util {
namespace {

// How often a running child's limit and stop request are looked at.
constexpr std::chrono::milliseconds kWatchInterval{50};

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

// Places `fd` on `target` in the child; a descriptor already there only loses its close-on-exec.
void place(int fd, int target) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

// The child's side of the fork, up to exec: only async-signal-safe calls, nothing allocated. The
// child asks for SIGKILL when the thread that started it goes away, which covers a forced end of
// the whole program (the starting thread waits for the child for as long as it runs).
[[noreturn]] void become_child(const char* program, char* const* argv, const char* folder, pid_t parent, int out_fd,
                               int err_fd, int report_fd) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the parent was gone before the request took hold
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd >= 0) place(null_fd, 0);
  place(out_fd, 1);
  place(err_fd, 2);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM}) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (folder == nullptr || ::chdir(folder) == 0) ::execve(program, argv, environ);
  int failure = errno;
  (void)!::write(report_fd, &failure, sizeof failure);
  ::_exit(127);
}

Result<pid_t> spawn(const ProcessCommand& command, int out_fd, int err_fd) {
  std::error_code ignored;
  // Made absolute here: after the child's change of folder a relative name would mean another file.
  std::string program =
      command.folder.empty() ? command.program.string() : std::filesystem::absolute(command.program, ignored).string();
  const std::string folder = command.folder.string();
  std::vector<std::string> args = command.args;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec closes it empty.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return error(std::strerror(errno));
  Fd report_read(report[0]), report_write(report[1]);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return error(std::strerror(errno));
  if (pid == 0)
    become_child(program.c_str(), argv.data(), folder.empty() ? nullptr : folder.c_str(), parent, out_fd, err_fd,
                 report_write.get());
  ::setpgid(pid, pid);  // also here, so the group exists before anyone signals it
  report_write.reset();

  int failure = 0;
  ssize_t n;
  while ((n = ::read(report_read.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof failure)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return error(std::strerror(failure));
  }
  return pid;
}

}  // namespace

Result<RunOutcome> run_process(const ProcessCommand& command, std::optional<std::chrono::milliseconds> limit,
                               const std::function<bool()>& stop) {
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
      return RunOutcome{true, false, {}};
    }
    if (stop && stop()) {
      child.kill_and_reap();
      return RunOutcome{false, true, {}};
    }
    pollfd fds[2];
    nfds_t count = 0;
    if (out_open) fds[count++] = {out_pipe->read.get(), POLLIN, 0};
    if (err_open) fds[count++] = {err_pipe->read.get(), POLLIN, 0};
    if (count == 0) {
      // Both pipes closed: only the exit is left to wait for, blocking when nothing else is watched.
      if (!limit && !stop && ::waitpid(child.pid(), &status, 0) == child.pid()) {
        child.reaped();
        outcome.run.exit_code = exit_code_of(status);
        return outcome;
      }
      ::usleep(kWatchInterval.count() * 1000);
      continue;
    }
    if (::poll(fds, count, static_cast<int>(kWatchInterval.count())) < 0 && errno != EINTR)
      return error(std::strerror(errno));
    if (out_open) out_open = drain(out_pipe->read.get(), outcome.run.out);
    if (err_open) err_open = drain(err_pipe->read.get(), outcome.run.err);
  }
}

}  // namespace util
