// Name look-ups of TCustomWSocket: answered on the look-up pool and delivered as window messages.

#include "net/custom_wsocket_detail.h"
#include "net/wsocket_library_detail.h"

namespace wendrel::net {

namespace ws = platform;

namespace {

constexpr std::size_t kMaxReverseAddressLength = 256;
constexpr const char* kBroadcastAddress = "255.255.255.255";

}  // namespace

// Keeps the socket alive token before RaiseException, because an OnError handler may free the
// socket; when OnError is not assigned the exception propagates and no done event is raised.
void TCustomWSocket::RefuseLookup(const std::string& text) {
  const AliveToken alive = alive_;
  RaiseException(text);
  if (*alive) TriggerDNSLookupDone(ws::WSAEINVAL);
}

void TCustomWSocket::DropPendingLookup() {
  WSocketLoadWinsock();
  if (dnsTask_ != 0) ws::WSACancelAsyncRequest(dnsTask_);
  dnsTask_ = 0;
  dnsResult_.clear();
  dnsResultList_.clear();
}

void TCustomWSocket::DnsLookup(const std::string& HostName) {
  if (HostName.empty()) return RefuseLookup("DNS lookup: invalid host name.");
  DropPendingLookup();

  // A dotted address needs no look-up: its normalized form becomes the one result and the done
  // event fires at once with error 0, before DnsLookup returns.
  const std::uint32_t address = ws::inet_addr(HostName);
  // inet_addr also returns INADDR_NONE for the broadcast address, so that address is matched by
  // its text to count as a literal.
  if (address != INADDR_NONE || HostName == kBroadcastAddress) {
    in_addr dotted{};
    dotted.s_addr = address;
    dnsResult_ = ws::inet_ntoa(dotted);
    dnsResultList_.push_back(dnsResult_);
    TriggerDNSLookupDone(0);
    return;
  }
  if (Handle() == ws::kNoWindow) return RaiseException("DnsLookup: Window not assigned");
  // The answer comes back later as a WM_ASYNCGETHOSTBYNAME message carrying this task handle, with
  // hostEntry_ filled; a zero handle means the request could not start.
  dnsTask_ = ws::WSAAsyncGetHostByName(Handle(), WM_ASYNCGETHOSTBYNAME, HostName, &hostEntry_, Loop());
  if (dnsTask_ == 0)
    RaiseException(HostName + ": can't start DNS lookup, error #" + std::to_string(ws::WSAGetLastError()));
}

void TCustomWSocket::ReverseDnsLookup(const std::string& HostAddr) {
  if (HostAddr.empty() || HostAddr.size() > kMaxReverseAddressLength)
    return RefuseLookup("ReverseDnsLookup: Invalid host name.");
  DropPendingLookup();
  if (Handle() == ws::kNoWindow) return RaiseException("ReverseDnsLookup: Window not assigned");
  in_addr address{};
  address.s_addr = ws::inet_addr(HostAddr);
  dnsTask_ = ws::WSAAsyncGetHostByAddr(Handle(), WM_ASYNCGETHOSTBYADDR, address, &hostEntry_, Loop());
  if (dnsTask_ == 0)
    RaiseException(HostAddr + ": can't start DNS lookup, error #" + std::to_string(ws::WSAGetLastError()));
}

void TCustomWSocket::CancelDnsLookup() {
  if (dnsTask_ == 0) return;
  // A look-up that finished meanwhile cannot be cancelled any more, but its answer, already
  // queued, no longer matches the pending task and is dropped: cancelled either way.
  ws::WSACancelAsyncRequest(dnsTask_);
  dnsTask_ = 0;
  // No event is raised while the socket is being destroyed.
  if (!Destroying()) TriggerDNSLookupDone(ws::WSAEINTR);
}

void TCustomWSocket::HandleLookupDone(std::uintptr_t task, std::intptr_t lparam, bool reverse) {
  // Answers of cancelled or replaced look-ups no longer match dnsTask_ and are dropped without any
  // event.
  if (dnsTask_ == 0 || task != dnsTask_) return;
  dnsTask_ = 0;
  const int error = ws::WSAGETASYNCERROR(lparam);
  // On success a forward look-up lists every address and a reverse one lists the name; on failure
  // the lists stay empty, since DropPendingLookup cleared them, and the done event carries the
  // error.
  if (error == 0) {
    if (reverse) {
      dnsResultList_.push_back(hostEntry_.name);
    } else {
      for (const in_addr& address : hostEntry_.addresses) dnsResultList_.push_back(ws::inet_ntoa(address));
    }
    if (!dnsResultList_.empty()) dnsResult_ = dnsResultList_.front();
  }
  TriggerDNSLookupDone(static_cast<Word>(error));
}

}  // namespace wendrel::net
