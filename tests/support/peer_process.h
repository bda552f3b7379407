#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A test's peer started as a process of its own (a scripted Python server, a proxy daemon).
namespace wendrel::testsupport {

// A child process; it is ended (and reaped) when the object dies, and also when the test process
// dies, so no peer outlives a crashed test.
class PeerProcess {
 public:
  // quiet sends the process's diagnostics to /dev/null (daemons that chat about every client).
  explicit PeerProcess(const std::vector<std::string>& argv, bool quiet = false);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // The first line the process prints (the scripted servers print their port there).
  std::string ReadLine();

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

}  // namespace wendrel::testsupport
