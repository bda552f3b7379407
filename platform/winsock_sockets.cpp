/*
 * Maps WinSock-style socket calls onto non-blocking POSIX descriptors and turns epoll readiness
 * into posted select messages. Each SOCKET id keys a SocketRecord in a table guarded by a mutex.
 * The calls set flags on the record, and then UpdateWatch asks WantedReadiness what epoll should
 * report and adds, changes or drops the loop's watch to match. When readiness arrives, OnReadiness
 * posts the matching events and updates the watch again. As a result, a posted FD_READ or
 * FD_ACCEPT waits for the recv or accept that consumes it before another is posted.
 */
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/winsock.h"
#include "platform/winsock_detail.h"

namespace wendrel::platform {

namespace {

using detail::fail;
using detail::failFromErrno;

// What the layer knows of one socket beyond its descriptor.
struct SocketRecord {
  // The non-blocking descriptor this record owns; closesocket closes it.
  int fd = -1;
  // The type as given to socket, without the non-blocking flags; it tells streams, which have
  // peers and FD_CLOSE, from datagram sockets.
  int type = SOCK_STREAM;
  // Where select events go; loop is null until WSAAsyncSelect names a window.
  MessageLoop* loop = nullptr;
  WindowId window = kNoWindow;
  unsigned msg = 0;
  long events = 0;
  // The loop's handle for the watch, meaningful only while watchedFor is not zero.
  WatchId watch = 0;
  // The epoll events currently asked for. Zero means no watch is registered, which UpdateWatch and
  // StopWatching both rely on.
  std::uint32_t watchedFor = 0;
  bool listening = false;
  bool connecting = false;  // non-blocking connect under way
  bool connected = false;   // a stream with a peer (also an accepted one)
  bool readPosted = false;  // FD_READ posted; the next one waits for a recv
  // FD_ACCEPT posted; the next one waits for an accept call, paired the same way as readPosted.
  bool acceptPosted = false;
  bool writeArmed = false;  // a send would block; FD_WRITE when space frees
  bool finished = false;    // FD_CLOSE or a failed FD_CONNECT posted: nothing more follows
  bool sendShut = false;    // shutdown for sending
};

// Guards only the table: find hands back a record pointer that is used after the lock is released.
std::mutex tableMutex;
std::unordered_map<SOCKET, std::unique_ptr<SocketRecord>> table;
// Starts at 1 and only grows, so no id is handed out twice or equals INVALID_SOCKET.
std::atomic<SOCKET> nextSocket{1};

// Unlike Lookup, it neither checks that the library is started nor sets an error; a readiness
// callback that finds no record simply returns.
SocketRecord* find(SOCKET s) {
  std::lock_guard lock(tableMutex);
  auto it = table.find(s);
  return it == table.end() ? nullptr : it->second.get();
}

// The record of a usable socket, or null with the last error set.
SocketRecord* Lookup(SOCKET s) {
  // started sets WSANOTINITIALISED itself, so only a missing socket needs an error here.
  if (!detail::started()) return nullptr;
  SocketRecord* record = find(s);
  if (!record) WSASetLastError(WSAENOTSOCK);
  return record;
}

SOCKET Adopt(int fd, int type) {
  auto record = std::make_unique<SocketRecord>();
  record->fd = fd;
  record->type = type;
  // The id is taken before the lock; the atomic counter keeps concurrent Adopt calls from getting
  // the same id.
  const SOCKET id = nextSocket++;
  std::lock_guard lock(tableMutex);
  table.emplace(id, std::move(record));
  return id;
}

// A failing ioctl counts as nothing waiting, which OnReadiness reads as end of stream after a
// hang-up.
int PendingBytes(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// Reading SO_ERROR also clears the socket's pending error; if the query itself fails, its own
// errno is returned instead.
int SocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

// Needs record.loop to be set: connect checks it, and watch callbacks exist only while
// WantedReadiness, which requires a loop, asks for something.
void post(const SocketRecord& record, SOCKET s, long event, int error) {
  record.loop->postMessage(record.window, record.msg, static_cast<std::uintptr_t>(s), WSAMAKESELECTREPLY(event, error));
}

// The readiness worth waiting for now. An idle stream is not watched at all: epoll reports an
// unconnected socket as hung up, and a watcher must not ask for what it will not consume.
std::uint32_t WantedReadiness(const SocketRecord& record) {
  // For example, a connected stream selected for FD_READ | FD_CLOSE, with no read posted and no
  // send pending, asks for EPOLLIN | EPOLLRDHUP. After FD_READ is posted it asks for EPOLLRDHUP
  // alone until a recv clears readPosted.
  if (!record.loop || record.events == 0 || record.finished) return 0;
  if (record.connecting) return (record.events & FD_CONNECT) ? std::uint32_t{EPOLLOUT} : 0;
  if (record.listening) return (record.events & FD_ACCEPT) && !record.acceptPosted ? std::uint32_t{EPOLLIN} : 0;
  // A datagram socket needs no peer, so only an unconnected stream stops here.
  if (record.type == SOCK_STREAM && !record.connected) return 0;
  std::uint32_t wanted = 0;
  if ((record.events & FD_READ) && !record.readPosted) wanted |= EPOLLIN;
  // EPOLLOUT is asked for only while a short send has armed FD_WRITE, so FD_WRITE comes once per
  // blocked send rather than whenever the socket is writable.
  if ((record.events & FD_WRITE) && record.writeArmed) wanted |= EPOLLOUT;
  if (record.type == SOCK_STREAM && (record.events & FD_CLOSE)) wanted |= EPOLLRDHUP;
  return wanted;
}

void OnReadiness(SOCKET s, std::uint32_t ready);

// Returns early when nothing changed, and otherwise registers, modifies or removes the watch. The
// callback captures the id rather than the record, so it finds nothing once closesocket has
// removed the socket.
void UpdateWatch(SOCKET s, SocketRecord& record) {
  const std::uint32_t wanted = WantedReadiness(record);
  if (wanted == record.watchedFor) return;
  if (wanted == 0) {
    record.loop->unwatchFd(record.watch);
    record.watch = 0;
  } else if (record.watchedFor == 0) {
    record.watch = record.loop->watchFd(record.fd, wanted, [s](std::uint32_t ready) { OnReadiness(s, ready); });
  } else {
    record.loop->modifyFd(record.watch, wanted);
  }
  record.watchedFor = wanted;
}

// Removes the watch whatever WantedReadiness would say, for closesocket.
void StopWatching(SocketRecord& record) {
  if (record.watchedFor != 0) record.loop->unwatchFd(record.watch);
  record.watch = 0;
  record.watchedFor = 0;
}

void OnConnectDone(SOCKET s, SocketRecord& record) {
  record.connecting = false;
  // SO_ERROR tells a completed non-blocking connect from a failed one, since EPOLLOUT arrives in
  // both cases.
  const int error = SocketError(record.fd);
  if (error == 0) {
    record.connected = true;
  } else {
    record.finished = true;  // a failed attempt ends with its FD_CONNECT alone
  }
  // For example, a refused connect posts FD_CONNECT carrying WSAECONNREFUSED in the high word.
  post(record, s, FD_CONNECT, error == 0 ? 0 : detail::wsaErrorFromErrno(error));
}

void OnReadiness(SOCKET s, std::uint32_t ready) {
  SocketRecord* record = find(s);
  if (!record) return;
  if (record->connecting) {
    OnConnectDone(s, *record);
  } else if (record->listening) {
    if (ready & EPOLLIN) {
      record->acceptPosted = true;
      post(*record, s, FD_ACCEPT, 0);
    }
  } else {
    // epoll reports EPOLLHUP and EPOLLERR even when they were not asked for, so they are checked
    // here; a datagram socket never counts as gone.
    const bool peerGone = record->type == SOCK_STREAM && (ready & (EPOLLRDHUP | EPOLLHUP | EPOLLERR));
    // SO_ERROR is read only on EPOLLERR, because reading it clears the pending error.
    const int error = (ready & EPOLLERR) ? detail::wsaErrorFromErrno(SocketError(record->fd)) : 0;
    // After the peer has gone, readability alone means end of stream, which FD_CLOSE reports.
    if ((ready & EPOLLIN) && !record->readPosted && (record->events & FD_READ) &&
        (!peerGone || PendingBytes(record->fd) > 0)) {
      // For example, a peer that sent 10 bytes and then closed gives EPOLLIN | EPOLLRDHUP with 10
      // bytes pending, so both FD_READ and FD_CLOSE are posted. With 0 bytes pending, only
      // FD_CLOSE is posted.
      record->readPosted = true;
      post(*record, s, FD_READ, 0);
    }
    if ((ready & EPOLLOUT) && record->writeArmed && !peerGone) {
      record->writeArmed = false;
      post(*record, s, FD_WRITE, 0);
    }
    if (peerGone) {
      // Set even when FD_CLOSE is not selected, so WantedReadiness stops the watch and FD_CLOSE
      // can never be posted twice.
      record->finished = true;
      if (record->events & FD_CLOSE) post(*record, s, FD_CLOSE, error);
    }
  }
  // Recomputed after every readiness, so a posted FD_READ or FD_ACCEPT drops EPOLLIN until it is
  // consumed, and a finished socket is no longer watched.
  UpdateWatch(s, *record);
}

// The counts come from calls given an int length, so they fit in an int.
int toInt(ssize_t count) { return static_cast<int>(count); }

}  // namespace

SOCKET socket(int af, int type, int protocol) {
  if (!detail::started()) return INVALID_SOCKET;
  // Every descriptor is non-blocking from the start, and SOCK_CLOEXEC keeps it out of programs
  // started by exec.
  const int fd = ::socket(af, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    failFromErrno();
    return INVALID_SOCKET;
  }
  return Adopt(fd, type);
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  if (::bind(record->fd, name, static_cast<socklen_t>(namelen)) != 0) return failFromErrno();
  return 0;
}

int listen(SOCKET s, int backlog) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  if (::listen(record->fd, backlog) != 0) return failFromErrno();
  record->listening = true;
  // A socket selected before listen was not watched, because an unconnected stream wants nothing;
  // it now waits for connections.
  if (record->loop) UpdateWatch(s, *record);
  return 0;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
  SocketRecord* record = Lookup(s);
  if (!record) return INVALID_SOCKET;
  // With no addrlen, accept4 is given a null length and writes no address.
  socklen_t length = addrlen ? static_cast<socklen_t>(*addrlen) : 0;
  const int fd = ::accept4(record->fd, addr, addrlen ? &length : nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  // errno is saved before UpdateWatch, which can change it.
  const int savedErrno = errno;
  // Every accept, whether or not it succeeds, re-enables FD_ACCEPT.
  record->acceptPosted = false;
  if (record->loop) UpdateWatch(s, *record);
  if (fd < 0) {
    fail(detail::wsaErrorFromErrno(savedErrno));
    return INVALID_SOCKET;
  }
  if (addrlen) *addrlen = static_cast<int>(length);
  const SOCKET accepted = Adopt(fd, record->type);
  // The accepted stream already has its peer; its record has no loop, so it posts nothing until
  // WSAAsyncSelect is called on it.
  find(accepted)->connected = true;
  return accepted;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  if (::connect(record->fd, name, static_cast<socklen_t>(namelen)) == 0) {
    record->connected = true;
    // A stream that connects at once still gets its FD_CONNECT, just as a delayed connect does.
    if (record->type == SOCK_STREAM && record->loop && (record->events & FD_CONNECT)) post(*record, s, FD_CONNECT, 0);
    if (record->loop) UpdateWatch(s, *record);
    return 0;
  }
  // Only EINPROGRESS leads to the connecting state, where WantedReadiness waits for EPOLLOUT.
  if (errno != EINPROGRESS) return failFromErrno();
  record->connecting = true;
  if (record->loop) UpdateWatch(s, *record);
  return fail(WSAEWOULDBLOCK);
}

namespace {

// Shared tail of send and sendto: arms FD_WRITE when the data did not all go.
int FinishSend(SOCKET s, SocketRecord& record, ssize_t sent, int len) {
  // errno is saved before UpdateWatch, which can change it.
  const int savedErrno = errno;
  // For example, offering 100 bytes when only 60 fit returns 60 and arms FD_WRITE. A send that
  // would block fails with WSAEWOULDBLOCK and arms it too, while other errors leave it unarmed.
  if (sent < len && (sent >= 0 || savedErrno == EAGAIN || savedErrno == EWOULDBLOCK)) {
    record.writeArmed = true;
    if (record.loop) UpdateWatch(s, record);
  }
  if (sent >= 0) return toInt(sent);
  // A broken pipe on a stream the program never shut down is a reset by the peer.
  if (savedErrno == EPIPE && !record.sendShut) return fail(WSAECONNRESET);
  return fail(detail::wsaErrorFromErrno(savedErrno));
}

void ReadTaken(SOCKET s, SocketRecord& record) {
  record.readPosted = false;
  if (record.loop) UpdateWatch(s, record);
}

}  // namespace

int send(SOCKET s, const void* buf, int len, int flags) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  if (len < 0) return fail(WSAEINVAL);
  // MSG_NOSIGNAL makes a vanished peer give EPIPE instead of raising SIGPIPE.
  const ssize_t sent = ::send(record->fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL);
  return FinishSend(s, *record, sent, len);
}

int sendto(SOCKET s, const void* buf, int len, int flags, const sockaddr* to, int tolen) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  if (len < 0) return fail(WSAEINVAL);
  const ssize_t sent =
      ::sendto(record->fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(tolen));
  return FinishSend(s, *record, sent, len);
}

int recv(SOCKET s, void* buf, int len, int flags) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  if (len < 0) return fail(WSAEINVAL);
  const ssize_t got = ::recv(record->fd, buf, static_cast<size_t>(len), flags);
  const int savedErrno = errno;
  // Every recv, even a failing one, clears readPosted so that the next data can post FD_READ.
  ReadTaken(s, *record);
  return got >= 0 ? toInt(got) : fail(detail::wsaErrorFromErrno(savedErrno));
}

int recvfrom(SOCKET s, void* buf, int len, int flags, sockaddr* from, int* fromlen) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  if (len < 0) return fail(WSAEINVAL);
  socklen_t length = fromlen ? static_cast<socklen_t>(*fromlen) : 0;
  const ssize_t got = ::recvfrom(record->fd, buf, static_cast<size_t>(len), flags, from, fromlen ? &length : nullptr);
  const int savedErrno = errno;
  ReadTaken(s, *record);
  if (got < 0) return fail(detail::wsaErrorFromErrno(savedErrno));
  // The address length is written back only on success.
  if (fromlen) *fromlen = static_cast<int>(length);
  return toInt(got);
}

// The record leaves the table under the lock before anything else is done, so any later readiness
// callback for this id finds nothing and returns.
int closesocket(SOCKET s) {
  std::unique_ptr<SocketRecord> record;
  if (!detail::started()) return SOCKET_ERROR;
  {
    std::lock_guard lock(tableMutex);
    auto it = table.find(s);
    if (it == table.end()) return fail(WSAENOTSOCK);
    record = std::move(it->second);
    table.erase(it);
  }
  // The watch goes before close, so the loop is not left watching a descriptor number that close
  // frees for reuse.
  if (record->loop) StopWatching(*record);
  // With a linger time close() would block the thread until the peer has taken everything; a
  // non-blocking socket never blocks, so the kernel finishes sending in the background instead.
  linger option{};
  socklen_t length = sizeof option;
  const bool lingers =
      ::getsockopt(record->fd, SOL_SOCKET, SO_LINGER, &option, &length) == 0 && option.l_onoff && option.l_linger > 0;
  if (lingers) {
    // A zeroed option has l_onoff off, so close returns at once.
    option = {};
    ::setsockopt(record->fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
  }
  // close() releases the descriptor even when it reports an error; there is nothing to retry.
  ::close(record->fd);
  return 0;
}

int shutdown(SOCKET s, int how) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  if (::shutdown(record->fd, how) != 0) return failFromErrno();
  // Only a send shutdown is recorded; after it, FinishSend reports EPIPE through the errno table
  // instead of as a reset.
  if (how == SHUT_WR || how == SHUT_RDWR) record->sendShut = true;
  return 0;
}

int setsockopt(SOCKET s, int level, int optname, const void* optval, int optlen) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  if (::setsockopt(record->fd, level, optname, optval, static_cast<socklen_t>(optlen)) != 0) return failFromErrno();
  return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  // namelen is read and written without a check, so it must not be null.
  socklen_t length = static_cast<socklen_t>(*namelen);
  if (::getsockname(record->fd, name, &length) != 0) return failFromErrno();
  *namelen = static_cast<int>(length);
  return 0;
}

int getpeername(SOCKET s, sockaddr* name, int* namelen) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  socklen_t length = static_cast<socklen_t>(*namelen);
  if (::getpeername(record->fd, name, &length) != 0) return failFromErrno();
  *namelen = static_cast<int>(length);
  return 0;
}

int ioctlsocket(SOCKET s, long cmd, unsigned long* argp) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  // Only FIONREAD is served, and argp must not be null.
  if (cmd != static_cast<long>(FIONREAD) || !argp) return fail(WSAEINVAL);
  int count = 0;
  if (::ioctl(record->fd, FIONREAD, &count) != 0) return failFromErrno();
  *argp = static_cast<unsigned long>(count);
  return 0;
}

int WSAAsyncSelect(SOCKET s, WindowId window, unsigned msg, long events, MessageLoop& loop) {
  SocketRecord* record = Lookup(s);
  if (!record) return SOCKET_ERROR;
  // A socket stays with the loop it was first selected on; naming another loop fails with
  // WSAEINVAL, even with a mask of 0.
  if (record->loop && record->loop != &loop) return fail(WSAEINVAL);
  record->loop = &loop;
  record->window = window;
  record->msg = msg;
  // A mask of 0 makes WantedReadiness return nothing, so UpdateWatch drops the watch and no more
  // messages follow.
  record->events = events;
  // A new selection looks afresh for data and connections waiting, like the first one.
  record->readPosted = false;
  record->acceptPosted = false;
  UpdateWatch(s, *record);
  return 0;
}

}  // namespace wendrel::platform
