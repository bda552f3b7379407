#pragma once

#include <string>

#include "app/store/body_fetch.h"

namespace wendrel::app {

enum class ProbeResult {
  AskToSubscribe,  // the answer is a feed: ask "Would you like to Subscribe to this Feed?"
  OpenLink,        // anything else: let the first tab open the link in a tab
};

// The probe of a link followed from an extra tab's page: the address is fetched once, within the
// time-out and the body limit. A feed asks to subscribe; a page, a failed or cut request, or a time-out
// opens the link, so that a slow or silent server never leaves the click without an answer.
ProbeResult ProbeLink(net::THttpCli& client, const std::string& url, platform::MessageLoop& loop,
                      const FetchLimits& limits = {});

}  // namespace wendrel::app
