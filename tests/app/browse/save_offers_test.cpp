#include "app/browse/save_offers.h"

#include <gtest/gtest.h>

namespace wendrel::app {
namespace {

// Runs steps on a fresh gate: "r" a page asks to save a file, "c" the dialog is cancelled, "s" a file is chosen in
// it, "k" the user clicks in a page. Answers what each request got: "O" the dialog, "D" dropped while a dialog is
// open, "X" dropped as the last offer was cancelled.
std::string Answers(std::string_view steps) {
  SaveOffers offers;
  std::string answers;
  for (char step : steps) {
    switch (step) {
      case 'r': {
        const SaveOffer offer = offers.Request();
        answers += offer == SaveOffer::Offer ? 'O' : offer == SaveOffer::DialogOpen ? 'D' : 'X';
        break;
      }
      case 'c': offers.Closed(true); break;
      case 's': offers.Closed(false); break;
      case 'k': offers.Clicked(); break;
    }
  }
  return answers;
}

TEST(SaveOffers, OneDialogAtATimeAndNoneAfterACancelUntilTheUserClicks) {
  const struct {
    const char* steps;
    const char* answers;
    const char* what;
  } cases[] = {
      {"rrrsr", "ODDO", "requests while the dialog is open are dropped; a saved file lets the next one through"},
      {"rcrrr", "OXXX", "after a cancel nothing more is offered"},
      {"rcrkr", "OXO", "a click in a page lets requests through again"},
      {"rcrkrkcr", "OXOX", "a click while the dialog is open does not keep the cancel that follows from counting"},
      {"rrcr", "ODX", "a request dropped while the dialog was open is not offered later"},
      {"krsr", "OO", "a click alone changes nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(Answers(c.steps), c.answers) << c.what << ": " << c.steps;
}

}  // namespace
}  // namespace wendrel::app
