// Running a piece of a test in a child process: for code that could hang
// (the child is killed at a deadline), that must die at a chosen moment,
// or that must run without the privileges a test run as root has.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace velmora::test {

struct ChildOutcome {
  bool finished = false;  // false: still running at the deadline, killed
  int exitCode = -1;      // when it exited
  int signal = 0;         // when a signal ended it
  std::string Describe() const {
    if (!finished) return "did not finish in time";
    if (signal) return "ended by signal " + std::to_string(signal);
    return "exited with " + std::to_string(exitCode);
  }
  bool Succeeded() const { return finished && signal == 0 && exitCode == 0; }
};

// Waits for `pid` until `seconds` have passed, then kills it.
inline ChildOutcome WaitForChild(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  ChildOutcome out;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  out.finished = true;
  if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
  return out;
}

// Runs `body` in a forked child; its return value is the exit code.
// `unprivileged`: a child of root first becomes nobody (65534), so that
// permissions apply to it.
inline ChildOutcome RunInChild(const std::function<int()>& body, double seconds, bool unprivileged = false) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    _exit(body());
  }
  if (pid < 0) return {};
  return WaitForChild(pid, seconds);
}

}  // namespace velmora::test
