#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// What becomes of a page's request to save a file.
enum class SaveOffer {
  Offer,       // the Save As dialog opens; Closed follows when it closes
  DialogOpen,  // dropped: a Save As dialog is open already
  Declined,    // dropped: the user cancelled the last offer and has not clicked in a page since
};

// Keeps web pages from flooding the user with Save As dialogs: one dialog at a time, and once the user has
// cancelled one, none until the user next clicks in a page, which no page can do for the user. Which page asked
// does not count: a page that asks again and again is held off however it is told apart from the others.
class SaveOffers {
 public:
  SaveOffer Request();
  // The dialog of an Offer has closed; cancelled when no file was chosen.
  void Closed(bool cancelled);
  // The user clicked in a page: requests are offered again.
  void Clicked() { declined_ = false; }

 private:
  bool dialogOpen_ = false;
  bool declined_ = false;
};

// What the status bar says of a dropped request for the file at url.
std::string SaveOfferDroppedText(SaveOffer why, std::string_view url);

}  // namespace wendrel::app
