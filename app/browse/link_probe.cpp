/*
 * Fetches a link once with FetchDocument. Only a Received body that ProbeAnswerIsFeed accepts asks
 * to subscribe; every other status opens the link.
 */
#include "app/browse/link_probe.h"

#include "app/browse/address_bar.h"

namespace wendrel::app {

ProbeResult ProbeLink(net::THttpCli& client, const std::string& url, platform::MessageLoop& loop,
                      const FetchLimits& limits) {
  FetchedBody fetched = FetchDocument(client, url, loop, limits);
  if (fetched.status == FetchStatus::Received && ProbeAnswerIsFeed(fetched.body)) return ProbeResult::AskToSubscribe;
  return ProbeResult::OpenLink;
}

}  // namespace wendrel::app
