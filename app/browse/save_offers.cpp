/*
 * Tracks Save As offers with two flags: Request opens at most one dialog and refuses while one is
 * open or after a cancel, and Closed and Clicked clear them.
 */
#include "app/browse/save_offers.h"

namespace wendrel::app {

SaveOffer SaveOffers::Request() {
  if (dialogOpen_) return SaveOffer::DialogOpen;
  if (declined_) return SaveOffer::Declined;
  dialogOpen_ = true;
  return SaveOffer::Offer;
}

void SaveOffers::Closed(bool cancelled) {
  dialogOpen_ = false;
  // A chosen file also lifts the block, so only the last dialog counts.
  declined_ = cancelled;
}

std::string SaveOfferDroppedText(SaveOffer why, std::string_view url) {
  switch (why) {
    case SaveOffer::Offer: break;
    case SaveOffer::DialogOpen: return "Not offered while a Save As dialog is open: " + std::string(url);
    case SaveOffer::Declined:
      return "Not offered, as the last Save As was cancelled (click in a page to be offered files again): " +
             std::string(url);
  }
  return {};
}

}  // namespace wendrel::app
