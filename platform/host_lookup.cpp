/*
 * Offers Winsock-style host, service and protocol lookups on top of the POSIX resolver functions.
 * The synchronous calls resolve at once and report failures through WSASetLastError. The
 * asynchronous host lookups register a pending entry under a fresh task handle, resolve on a pool
 * thread and post the reply to the caller's message loop. Cancelling removes the entry, and a
 * finished lookup delivers only if its entry is still there; both happen under one mutex. Forward
 * lookups convert the name to ASCII and then use the resolver set by WSASetHostResolver, or
 * getaddrinfo when none is set.
 */
#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/host_name.h"
#include "platform/text_kit.h"
#include "platform/winsock.h"
#include "platform/winsock_detail.h"

namespace wendrel::platform {

namespace {

// Threads of the look-up pool; a new one starts while every thread is busy, so one slow look-up
// never holds up the others.
constexpr std::size_t kMaxLookupThreads = 16;
constexpr std::size_t kServiceBufferBytes = 4096;

// Names under the reserved domain ".invalid" never resolve; answering at once spares a wait on
// a name server.
bool IsReservedInvalidName(std::string_view host) {
  // Trailing dots are dropped first, so "Foo.Invalid." and "invalid" give true, while "notinvalid"
  // gives false because the character before the suffix is not a dot.
  std::string name = LowerCase(host);
  while (!name.empty() && name.back() == '.') name.pop_back();
  constexpr std::string_view kInvalid = "invalid";
  if (name.size() < kInvalid.size() || name.compare(name.size() - kInvalid.size(), kInvalid.size(), kInvalid) != 0)
    return false;
  return name.size() == kInvalid.size() || name[name.size() - kInvalid.size() - 1] == '.';
}

int SystemResolve(const std::string& name, HostEnt& result) {
  if (name.empty() || IsReservedInvalidName(name)) return WSAHOST_NOT_FOUND;
  addrinfo hints{};
  // IPv4 only. The same address can still arrive in several entries, and the loop below keeps it
  // once.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  const int status = getaddrinfo(name.c_str(), nullptr, &hints, &list);
  if (status != 0) return detail::wsaErrorFromLookup(status, errno);
  // The canonical name comes from the first entry, or is the name asked for when that entry has
  // none.
  result.name = list->ai_canonname ? list->ai_canonname : name;
  result.addresses.clear();
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
    const bool known = std::any_of(result.addresses.begin(), result.addresses.end(),
                                   [&](const in_addr& seen) { return seen.s_addr == address.s_addr; });
    if (!known) result.addresses.push_back(address);
  }
  freeaddrinfo(list);
  return result.addresses.empty() ? WSANO_DATA : 0;
}

int SystemReverse(in_addr address, HostEnt& result) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_addr = address;
  char host[NI_MAXHOST];
  const int status = getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress, host,
                                 sizeof host, nullptr, 0, NI_NAMEREQD);
  if (status != 0) return detail::wsaErrorFromLookup(status, errno);
  result.name = host;
  result.addresses = {address};
  return 0;
}

std::mutex resolverMutex;
HostResolver customResolver;

// Name servers know international names only in their ASCII form.
int ResolveName(const std::string& name, HostEnt& result) {
  const AsciiHostName ascii = HostNameToAscii(name);
  if (!ascii.error.empty()) return WSAHOST_NOT_FOUND;
  HostResolver resolver;
  {
    std::lock_guard lock(resolverMutex);
    // The resolver is copied under the lock and called outside it, so a slow resolver holds no
    // lock and can be replaced meanwhile.
    resolver = customResolver;
  }
  return resolver ? resolver(ascii.name, result) : SystemResolve(ascii.name, result);
}

// A fixed set of worker threads that grows on demand; the pool ends with the program.
class LookupPool {
 public:
  // Runs at static destruction. Workers return as soon as they see stopping_, even with jobs
  // queued, and those jobs never run. join waits for any job in progress.
  ~LookupPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  void submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // idle_ counts threads waiting for work: with one idle thread and two queued jobs, a new
    // thread starts. At 16 threads, jobs only queue.
    if (jobs_.size() > idle_ && workers_.size() < kMaxLookupThreads) {
      workers_.emplace_back([this] { Work(); });
    } else {
      wake_.notify_one();
    }
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (stopping_) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      // The lock is dropped while a job runs, so submits and other workers are not held up by a
      // slow lookup.
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

LookupPool& Pool() {
  static LookupPool instance;
  return instance;
}

// Look-ups still wanted by their callers, by task handle.
struct PendingLookup {
  MessageLoop* loop;
  WindowId window;
  unsigned msg;
  // The caller's buffer, which must stay valid until the reply is posted or the task is cancelled.
  HostEnt* result;
};
std::mutex pendingMutex;
std::unordered_map<AsyncTask, PendingLookup> pending;
// Handles start at 1, so a return of 0 from StartLookup can mean failure.
std::atomic<AsyncTask> nextTask{1};

// Runs on a pool thread: delivers the answer unless the task was cancelled meanwhile.
void Complete(AsyncTask task, int error, const HostEnt& answer) {
  std::lock_guard lock(pendingMutex);
  auto it = pending.find(task);
  if (it == pending.end()) return;
  const PendingLookup lookup = it->second;
  pending.erase(it);
  // The caller's buffer is written under pendingMutex and only while the entry exists, so once
  // WSACancelAsyncRequest succeeds it is never touched.
  if (error == 0) *lookup.result = answer;
  lookup.loop->postFromAnyThread(lookup.window, lookup.msg, task, WSAMAKEASYNCREPLY(0, error));
}

AsyncTask StartLookup(MessageLoop& loop, WindowId window, unsigned msg, HostEnt* result,
                      std::function<int(HostEnt&)> resolve) {
  if (!detail::started()) return 0;
  if (!result) {
    detail::fail(WSAEFAULT);
    return 0;
  }
  // The entry is added before the job is submitted, so even a lookup that finishes at once finds
  // it.
  const AsyncTask task = nextTask++;
  {
    std::lock_guard lock(pendingMutex);
    pending.emplace(task, PendingLookup{&loop, window, msg, result});
  }
  Pool().submit([task, resolve = std::move(resolve)] {
    HostEnt answer;
    const int error = resolve(answer);
    Complete(task, error, answer);
  });
  return task;
}

}  // namespace

std::uint32_t inet_addr(const std::string& text) { return ::inet_addr(text.c_str()); }

std::string inet_ntoa(in_addr address) {
  char text[INET_ADDRSTRLEN];
  return ::inet_ntop(AF_INET, &address, text, sizeof text) ? text : "";
}

std::optional<HostEnt> gethostbyname(const std::string& name) {
  if (!detail::started()) return std::nullopt;
  HostEnt result;
  if (const int error = ResolveName(name, result)) {
    WSASetLastError(error);
    return std::nullopt;
  }
  return result;
}

std::optional<std::uint16_t> getservbyname(const std::string& name, const std::string& proto) {
  if (!detail::started()) return std::nullopt;
  servent entry{};
  servent* found = nullptr;
  char buffer[kServiceBufferBytes];
  // An empty protocol passes null, which matches the service under any protocol.
  if (getservbyname_r(name.c_str(), proto.empty() ? nullptr : proto.c_str(), &entry, buffer, sizeof buffer, &found) !=
          0 ||
      !found) {
    WSASetLastError(WSANO_DATA);
    return std::nullopt;
  }
  // s_port is in network byte order and is returned without conversion.
  return static_cast<std::uint16_t>(found->s_port);
}

std::optional<int> getprotobyname(const std::string& name) {
  if (!detail::started()) return std::nullopt;
  // The two protocols sockets are made of have fixed numbers: every new socket asks for one, and reading
  // the protocols file for it each time costs five system calls. A machine without the file knows them too.
  if (name == "tcp") return IPPROTO_TCP;
  if (name == "udp") return IPPROTO_UDP;
  protoent entry{};
  protoent* found = nullptr;
  char buffer[kServiceBufferBytes];
  if (getprotobyname_r(name.c_str(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->p_proto;
  WSASetLastError(WSANO_DATA);
  return std::nullopt;
}

AsyncTask WSAAsyncGetHostByName(WindowId window, unsigned msg, const std::string& name, HostEnt* result,
                                MessageLoop& loop) {
  return StartLookup(loop, window, msg, result, [name](HostEnt& answer) { return ResolveName(name, answer); });
}

AsyncTask WSAAsyncGetHostByAddr(WindowId window, unsigned msg, in_addr address, HostEnt* result, MessageLoop& loop) {
  // Reverse lookups always go to getnameinfo; the resolver set by WSASetHostResolver is not used
  // for them.
  return StartLookup(loop, window, msg, result, [address](HostEnt& answer) { return SystemReverse(address, answer); });
}

int WSACancelAsyncRequest(AsyncTask task) {
  if (!detail::started()) return SOCKET_ERROR;
  std::lock_guard lock(pendingMutex);
  // A handle never issued, already cancelled or already completed gives WSAEINVAL; for a completed
  // lookup, the message has already been posted.
  if (pending.erase(task) == 0) return detail::fail(WSAEINVAL);
  return 0;
}

void WSASetHostResolver(HostResolver resolver) {
  std::lock_guard lock(resolverMutex);
  // An empty resolver sends forward lookups back to getaddrinfo.
  customResolver = std::move(resolver);
}

}  // namespace wendrel::platform
