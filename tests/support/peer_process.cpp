/*
 * Starts a child process whose standard input and output are pipes back to the test, and reads
 * lines it prints within a deadline. The constructor forks, wires the pipe ends to descriptors 0
 * and 1 in the child and calls execv with argv; the destructor closes both pipes, sends SIGTERM
 * and waits for the child. ReadLine takes one byte at a time up to a newline, throwing if none
 * arrives in time or the pipe ends.
 */
#include "tests/support/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace wendrel::testsupport {

namespace {

// How long a starting peer may take to print its first line: a Python peer started beside the web
// engine's tests under the sanitizers took over 10 s on a loaded machine.
constexpr auto kStartTimeout = std::chrono::seconds(30);

}  // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& argv, bool quiet) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may exit between fork and prctl, in which case the death signal would never come,
    // so the child checks and quits.
    if (getppid() != parent) _exit(1);
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path to the program; if it fails, the child
    // exits with 127.
    execv(args[0], args.data());
    std::perror(args[0]);
    _exit(127);
  }
  // Closing the child's ends in the parent lets read see end of file once the child exits.
  close(in[0]);
  close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  if (pid_ < 0) throw std::runtime_error("fork");
}

PeerProcess::~PeerProcess() {
  close(stdin_);
  close(stdout_);
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string PeerProcess::ReadLine() {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  for (;;) {
    pollfd p{stdout_, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is recomputed for each byte, so the whole line shares one deadline.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
      throw std::runtime_error("peer process printed no line");
    char c;
    if (read(stdout_, &c, 1) != 1) throw std::runtime_error("peer process ended early");
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace wendrel::testsupport
