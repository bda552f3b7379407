/*
 * These tests turn SendKeys byte strings into KeyStroke sequences with KeyStrokes, then deliver
 * them with SendKeysTo to a window found by its title. Modifier bytes such as kCtrlDown wrap the
 * keys between them, so those strokes carry that modifier. A character that needs Shift gets it
 * added, and a byte with no key produces nothing. The delivery tests type into a focused QLineEdit
 * and check that a minimised target is restored.
 */
#include "app/widgets/send_keys.h"

#include <string>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace wendrel::app {

// This overload sits in wendrel::app, outside the anonymous namespace, so gtest finds it by
// argument lookup and prints failing KeyStroke sequences with the key in hex.
void PrintTo(const KeyStroke& stroke, std::ostream* out) {
  *out << (stroke.press ? "+" : "-") << std::hex << stroke.key << std::dec << " mods=" << stroke.modifiers.toInt()
       << " text=\"" << stroke.text.toStdString() << "\"";
}

namespace {

constexpr Qt::KeyboardModifiers kNone;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Build a press or a release; text stays empty for keys that type no character.
KeyStroke Down(int key, Qt::KeyboardModifiers mods, QString text = {}) { return {true, key, mods, text}; }
KeyStroke Up(int key, Qt::KeyboardModifiers mods, QString text = {}) { return {false, key, mods, text}; }

struct StrokeCase {
  const char* name;
  std::string keys;
  std::vector<KeyStroke> expected;
};

std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(SendKeysStrokes, EachCodeTypesItsKey) {
  const StrokeCase cases[] = {
      // A lower-case letter is below 110: virtual key 97 is the numeric pad's 1, not the letter A.
      {"CtrlLowerA",
       Bytes({kCtrlDown, 'a', kCtrlUp}),
       {Down(Qt::Key_Control, kCtrl), Down(Qt::Key_1, kCtrl | Qt::KeypadModifier),
        Up(Qt::Key_1, kCtrl | Qt::KeypadModifier), Up(Qt::Key_Control, kNone)}},
      {"CtrlF",
       Bytes({kCtrlDown, 'F', kCtrlUp}),
       {Down(Qt::Key_Control, kCtrl), Down(Qt::Key_F, kCtrl), Up(Qt::Key_F, kCtrl), Up(Qt::Key_Control, kNone)}},
      // "~" is typed by character and needs Shift around it.
      {"TildeGetsShift",
       "~",
       {Down(Qt::Key_Shift, kShift), Down(Qt::Key_AsciiTilde, kShift, "~"), Up(Qt::Key_AsciiTilde, kShift, "~"),
        Up(Qt::Key_Shift, kNone)}},
      // With a modifier held already, no Shift is added.
      {"BraceUnderHeldShift",
       Bytes({kShiftDown, '{', kShiftUp}),
       {Down(Qt::Key_Shift, kShift), Down(Qt::Key_BraceLeft, kShift, "{"), Up(Qt::Key_BraceLeft, kShift, "{"),
        Up(Qt::Key_Shift, kNone)}},
      {"CapitalIsLetterKey", "A", {Down(Qt::Key_A, kNone, "a"), Up(Qt::Key_A, kNone, "a")}},
      {"LetterTypedAsCharacter", "q", {Down(Qt::Key_Q, kNone, "q"), Up(Qt::Key_Q, kNone, "q")}},
      {"Enter", "\r", {Down(Qt::Key_Return, kNone, "\r"), Up(Qt::Key_Return, kNone, "\r")}},
      {"FirstNavigationKeyIsHome", Bytes({240}), {Down(Qt::Key_Home, kNone), Up(Qt::Key_Home, kNone)}},
      {"LastNavigationKeyIsDelete", Bytes({249}), {Down(Qt::Key_Delete, kNone), Up(Qt::Key_Delete, kNone)}},
      {"F1", Bytes({228}), {Down(Qt::Key_F1, kNone), Up(Qt::Key_F1, kNone)}},
      {"F12", Bytes({239}), {Down(Qt::Key_F12, kNone), Up(Qt::Key_F12, kNone)}},
      {"AltDownUp", Bytes({kAltDown, kAltUp}), {Down(Qt::Key_Alt, Qt::AltModifier), Up(Qt::Key_Alt, kNone)}},
      {"ByteWithoutKeyIsPassedOver", Bytes({200, 1}), {}},
  };
  for (const StrokeCase& c : cases) {
    // Labels any failure with the case name, since the loop runs many cases in one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyStrokes(c.keys), c.expected);
  }
}

TEST(SendKeys, TypesIntoTheFocusedControlOfOurWindow) {
  QWidget window;
  window.setWindowTitle("Find Target");
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  layout->addWidget(edit);
  window.show();
  edit->setFocus();

  // Shift is held around H and I; a space, q and ~ follow, and the backspace removes the ~,
  // leaving "HI q".
  ASSERT_TRUE(SendKeysTo("Find Target", Bytes({kShiftDown, 'H', 'I', kShiftUp, ' ', 'q', '~', '\b'})));
  EXPECT_EQ(edit->text().toStdString(), "HI q");
  EXPECT_FALSE(SendKeysTo("No Such Window", "A"));
}

TEST(SendKeys, RestoresAMinimisedWindow) {
  QWidget window;
  window.setWindowTitle("Minimised Target");
  window.showMinimized();
  // Sending to a minimised window must bring it out of the minimised state before typing.
  ASSERT_TRUE(SendKeysTo("Minimised Target", "A"));
  EXPECT_FALSE(window.isMinimized());
}

}  // namespace
}  // namespace wendrel::app
