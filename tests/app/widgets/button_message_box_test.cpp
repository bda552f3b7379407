/*
 * Tests ShowButtonMessageBox and the icon sounds. The fixture installs a hook that receives each
 * box; it records the box's text, title and button captions, checks that reject and close leave
 * the box open, and then clicks a named button. Captioned buttons answer 10 plus their one-based
 * position, standard flag sets answer their standard IDs, and a box with no buttons answers 0
 * without being shown. SoundForName maps names to sound sources, and the box and PlayIconSound
 * start effects that are found among the application's children.
 */
#include "app/widgets/button_message_box.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>

#include "app/widgets/play_icon_sound.h"
#include "tests/app/widgets/message_box_driver.h"

namespace wendrel::app {
namespace {

using testing::ClickMessageBoxButton;
using testing::MessageBoxText;

// Answers every box by clicking the button with this caption, and records what was shown.
class AnsweredBoxes : public ::testing::Test {
 protected:
  // Each call replaces the hook, so every box until the next call is answered by this caption.
  void Answer(const QString& caption) {
    SetMessageBoxHook([this, caption](QDialog& box) {
      ++shown;
      text = MessageBoxText(box);
      title = box.windowTitle();
      // Captions accumulate across boxes; the caption test clears them before each case.
      for (QPushButton* button : box.findChildren<QPushButton*>()) captions << button->text();
      // Escape and the close box do nothing: only a button ends the box.
      box.reject();
      box.close();
      // Still visible after reject and close, so only a button can end the box.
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

// In the table a trailing or leading empty caption adds no button, and the ampersand stays in the
// caption while the click names it without it; for example clicking "Three" of "|One|Two|Three"
// gives 10 + 3 = 13.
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
    // A carriage return in the text shows as a line break, and the title is used as given.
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
    // With no captions the flags choose the button set.
    EXPECT_EQ(ShowButtonMessageBox("Text", "Caption", {}, c.flags), c.expected);
  }
}

TEST_F(AnsweredBoxes, NoButtonsShowsNoBoxAndAnswersZero) {
  Answer("OK");
  // Flags 6 with no captions give no buttons: the hook never runs and the answer is 0.
  EXPECT_EQ(ShowButtonMessageBox("Text", "Caption", {}, 6), 0);
  EXPECT_EQ(shown, 0);
}

// The cases cover an empty name (no sound), "65535" (a speaker beep), "beep" and "0" (the beep
// sound), the icon names in any letter case, and file names: a bare name is looked up in the
// folder passed, an absolute path becomes a file URL, and backslashes become slashes in a relative
// file URL.
TEST(IconSound, EachKindOfMessageHasItsOwnSoundAndOtherNamesAreSoundFiles) {
  struct Case {
    const char* name;
    IconSound kind;
    QString source;
  } cases[] = {
      {"", IconSound::None, ""},
      {"65535", IconSound::SpeakerBeep, ""},
      {"beep", IconSound::Sound, "qrc:/sounds/beep.wav"},
      {"0", IconSound::Sound, "qrc:/sounds/beep.wav"},
      {"MB_ICONINFORMATION", IconSound::Sound, "qrc:/sounds/information.wav"},
      {"Mb_IconExclamation", IconSound::Sound, "qrc:/sounds/exclamation.wav"},
      {"mb_iconquestion", IconSound::Sound, "qrc:/sounds/question.wav"},
      {"MB_ICONERROR", IconSound::Sound, "qrc:/sounds/error.wav"},
      {"ding.wav", IconSound::Sound, "file:///opt/wendrel/ding.wav"},
      {"/usr/share/sounds/ding.wav", IconSound::Sound, "file:///usr/share/sounds/ding.wav"},
      {"sounds\\ding.wav", IconSound::Sound, "file:sounds/ding.wav"},
  };
  for (const Case& c : cases) {
    const IconSoundSource sound = SoundForName(c.name, "/opt/wendrel");
    EXPECT_EQ(sound.kind, c.kind) << c.name;
    EXPECT_EQ(sound.source.toString(), c.source) << c.name;
  }
}

// The effect playing this sound, once the application has one.
QSoundEffect* EffectFor(const QString& source) {
  // Effects are looked up among the application's children, so one exists only once something has
  // started it.
  for (QSoundEffect* effect : qApp->findChildren<QSoundEffect*>())
    if (effect->source().toString() == source) return effect;
  return nullptr;
}

TEST_F(AnsweredBoxes, ABoxStartsTheSoundOfItsKindAndANamedFileIsPlayed) {
  Answer("OK");
  // The exclamation flag picks its own sound beside the OK button.
  ShowButtonMessageBox("Careful", "Caption", {}, kMbOk | kMbIconExclamation);
  QSoundEffect* exclamation = EffectFor("qrc:/sounds/exclamation.wav");
  ASSERT_NE(exclamation, nullptr) << "the exclamation's sound was not started";
  EXPECT_TRUE(QTest::qWaitFor([&] { return exclamation->status() == QSoundEffect::Ready; }, 30000))
      << "status " << exclamation->status();
  // The effect plays whether or not there is a sound card to hear it on.
  EXPECT_TRUE(exclamation->isPlaying()) << "started, with or without a sound card to hear it on";
  EXPECT_EQ(EffectFor("qrc:/sounds/error.wav"), nullptr) << "only the box's own kind sounds";

  // A sound file of the caller's, played from where it lies.
  QTemporaryDir folder;
  // A copy of the built-in beep stands as the caller's own file.
  QFile::copy(":/sounds/beep.wav", folder.filePath("mine.wav"));
  QSoundEffect* mine = PlayIconSound(folder.filePath("mine.wav").toStdString());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->source(), QUrl::fromLocalFile(folder.filePath("mine.wav")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return mine->status() == QSoundEffect::Ready; }, 30000)) << mine->status();
  EXPECT_TRUE(mine->isPlaying());
  // An empty name starts no effect.
  EXPECT_EQ(PlayIconSound(""), nullptr);
}

TEST_F(AnsweredBoxes, TheBoxTakesItsGlyphsColourPositionAndFonts) {
  QFont buttonFont("Liberation Sans", 13);
  QFont textFont("Liberation Serif", 17);
  // Buttons take the first font, the message text the second.
  SetMessageBoxFonts({buttonFont, textFont});
  QPixmap red(16, 16);
  red.fill(Qt::red);
  // One glyph per button in order, a window colour, and a position for the box.
  MessageBoxLook look{{QIcon(), QIcon(red)}, QColor(Qt::yellow), QPoint(40, 60)};
  SetMessageBoxHook([&](QDialog& box) {
    const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons[0]->icon().isNull());
    EXPECT_FALSE(buttons[1]->icon().isNull()) << "the second glyph goes to the second button";
    EXPECT_EQ(buttons[1]->font(), buttonFont);
    EXPECT_EQ(box.findChild<QLabel*>("MessageText")->font(), textFont);
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(box.pos(), QPoint(40, 60));
    ClickMessageBoxButton(box, "Two");
  });
  // Clicking "Two", the second button, answers 12.
  EXPECT_EQ(ShowButtonMessageBox("Text", "Caption", "One|Two", 0, {}, nullptr, look), 12);
  // Resets the fonts so that later boxes use the defaults.
  SetMessageBoxFonts({});
}

}  // namespace
}  // namespace wendrel::app
