#include "app/widgets/button_message_box.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include "app/widgets/play_icon_sound.h"

namespace wendrel::app {
namespace {

// Answers every box by clicking the button with this caption, and records what was shown.
class AnsweredBoxes : public ::testing::Test {
 protected:
  void Answer(const QString& caption) {
    SetMessageBoxHook([this, caption](QDialog& box) {
      ++shown;
      text = MessageBoxText(box);
      title = box.windowTitle();
      for (QPushButton* button : box.findChildren<QPushButton*>()) captions << button->text();
      // Escape and the close box do nothing: only a button ends the box.
      box.reject();
      box.close();
      EXPECT_TRUE(box.isVisible());
      ClickMessageBoxButton(box, caption);
    });
  }
  void TearDown() override { SetMessageBoxHook(nullptr); }

  int shown = 0;
  QString text;
  QString title;
  QStringList captions;
};

TEST_F(AnsweredBoxes, CaptionedButtonsAnswerTenPlusTheirPosition) {
  struct Case {
    const char* buttons;
    const char* click;
    int expected;
    QStringList captions;
  } cases[] = {
      {"Same &Category Level|&Sub-Category Level|",
       "Same Category Level",
       11,
       {"Same &Category Level", "&Sub-Category Level"}},
      {"Same &Category Level|&Sub-Category Level|",
       "Sub-Category Level",
       12,
       {"Same &Category Level", "&Sub-Category Level"}},
      {"|One|Two|Three", "Three", 13, {"One", "Two", "Three"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    captions.clear();
    Answer(c.click);
    EXPECT_EQ(ShowButtonMessageBox("Pick\rone", "Catagory Level", c.buttons, kMbIconQuestion), c.expected);
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(text, "Pick\none");
    EXPECT_EQ(title, "Catagory Level");
  }
}

TEST_F(AnsweredBoxes, StandardSetsAnswerTheirButtonValues) {
  struct Case {
    unsigned flags;
    const char* click;
    int expected;
  } cases[] = {
      {kMbOk, "OK", kIdOk},          {kMbOkCancel, "Cancel", kIdCancel}, {kMbAbortRetryIgnore, "Ignore", kIdIgnore},
      {kMbYesNoCancel, "No", kIdNo}, {kMbYesNo, "Yes", kIdYes},          {kMbRetryCancel, "Retry", kIdRetry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    Answer(c.click);
    EXPECT_EQ(ShowButtonMessageBox("Text", "Caption", {}, c.flags), c.expected);
  }
}

TEST_F(AnsweredBoxes, NoButtonsShowsNoBoxAndAnswersZero) {
  Answer("OK");
  EXPECT_EQ(ShowButtonMessageBox("Text", "Caption", {}, 6), 0);
  EXPECT_EQ(shown, 0);
}

TEST(IconSound, NamesInAnyCaseBeepAndOthersAreNamedSounds) {
  struct Case {
    const char* name;
    IconSound expected;
  } cases[] = {
      {"", IconSound::None},
      {"beep", IconSound::Beep},
      {"BEEP", IconSound::Beep},
      {"0", IconSound::Beep},
      {"65535", IconSound::Beep},
      {"mb_iconquestion", IconSound::Beep},
      {"MB_ICONERROR", IconSound::Beep},
      {"ding.wav", IconSound::NamedSound},
  };
  for (const Case& c : cases) EXPECT_EQ(SoundForName(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace wendrel::app
