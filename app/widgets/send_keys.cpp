/*
 * Turns a byte string of keys into Qt key press and release strokes and delivers them to a window
 * of this program. KeyStrokes walks the bytes in order. Modifier codes go to a StrokeWriter, which
 * records which modifiers are held, and every other byte becomes a tap (a press, then a release)
 * that carries those held modifiers. SendKeysTo finds a shown top-level window by its exact title,
 * restores or raises it, and then sends each stroke in turn to whatever widget has focus at that
 * moment.
 */
#include "app/widgets/send_keys.h"

#include <array>
#include <optional>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace wendrel::app {

namespace {

// One key as FromVirtualKey maps it; keypad makes Tap add Qt::KeypadModifier.
struct VirtualKey {
  int key;
  QChar text;  // the character it types without modifiers; null for none
  bool keypad = false;
};

// Virtual-key codes below 110 that a key of the keyboard has.
std::optional<VirtualKey> FromVirtualKey(unsigned char vk) {
  if (vk >= '0' && vk <= '9') return VirtualKey{Qt::Key_0 + (vk - '0'), QChar(vk)};
  // Letter codes are upper case but type lower case: 'Q' gives Key_Q with text 'q', and Shift
  // upper-cases it later in Tap.
  if (vk >= 'A' && vk <= 'Z') return VirtualKey{Qt::Key_A + (vk - 'A'), QChar(vk - 'A' + 'a')};
  // Codes 96..105 are the number-pad digits: 99 gives Key_3, text '3', keypad set.
  if (vk >= 96 && vk <= 105) return VirtualKey{Qt::Key_0 + (vk - 96), QChar('0' + vk - 96), true};
  // Keys given QChar() send their events with empty text.
  switch (vk) {
    case 8: return VirtualKey{Qt::Key_Backspace, QChar(8)};
    case 9: return VirtualKey{Qt::Key_Tab, QChar(9)};
    case 12: return VirtualKey{Qt::Key_Clear, QChar()};
    case 13: return VirtualKey{Qt::Key_Return, QChar(13)};
    case 16: return VirtualKey{Qt::Key_Shift, QChar()};
    case 17: return VirtualKey{Qt::Key_Control, QChar()};
    case 18: return VirtualKey{Qt::Key_Alt, QChar()};
    case 19: return VirtualKey{Qt::Key_Pause, QChar()};
    case 20: return VirtualKey{Qt::Key_CapsLock, QChar()};
    case 27: return VirtualKey{Qt::Key_Escape, QChar(27)};
    case 32: return VirtualKey{Qt::Key_Space, QChar(' ')};
    case 33: return VirtualKey{Qt::Key_PageUp, QChar()};
    case 34: return VirtualKey{Qt::Key_PageDown, QChar()};
    case 35: return VirtualKey{Qt::Key_End, QChar()};
    case 36: return VirtualKey{Qt::Key_Home, QChar()};
    case 37: return VirtualKey{Qt::Key_Left, QChar()};
    case 38: return VirtualKey{Qt::Key_Up, QChar()};
    case 39: return VirtualKey{Qt::Key_Right, QChar()};
    case 40: return VirtualKey{Qt::Key_Down, QChar()};
    case 44: return VirtualKey{Qt::Key_Print, QChar()};
    case 45: return VirtualKey{Qt::Key_Insert, QChar()};
    case 46: return VirtualKey{Qt::Key_Delete, QChar()};
    case 106: return VirtualKey{Qt::Key_Asterisk, QChar('*'), true};
    case 107: return VirtualKey{Qt::Key_Plus, QChar('+'), true};
    case 109: return VirtualKey{Qt::Key_Minus, QChar('-'), true};
    // Any other code below 110 maps to nothing, and KeyStrokes drops the byte.
    default: return std::nullopt;
  }
}

// Indexed by byte minus kFirstNavigationKey, so the order must match the header: 240 is Home, 249
// Delete.
constexpr std::array<int, 10> kNavigationKeys = {Qt::Key_Home,   Qt::Key_End,   Qt::Key_Up,     Qt::Key_Down,
                                                 Qt::Key_Left,   Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                                                 Qt::Key_Insert, Qt::Key_Delete};

// Printable ASCII characters that need Shift on the usual keyboard, among those typed by character.
constexpr std::string_view kShiftedCharacters = "{|}~";

// held_ persists across calls, so a modifier the string leaves down stays in every later stroke.
class StrokeWriter {
 public:
  void Modifier(int key, Qt::KeyboardModifier modifier, bool down) {
    held_.setFlag(modifier, down);
    // Records only whether the latest modifier change was a press; Character reads it to decide on
    // wrapping.
    modifierHeld_ = down;
    // The stroke carries the modifiers after the change, so Shift's press includes ShiftModifier
    // and its release does not.
    strokes_.push_back({down, key, held_, {}});
  }
  void Tap(int key, QChar text, bool keypad) {
    Qt::KeyboardModifiers modifiers = held_;
    if (keypad) modifiers |= Qt::KeypadModifier;
    // With Ctrl or Alt held a key is a command, not text.
    QString typed;
    if (!text.isNull() && !(held_ & (Qt::ControlModifier | Qt::AltModifier))) {
      // With Shift held, 'a' types "A"; toUpper leaves digits and symbols unchanged.
      typed = (held_ & Qt::ShiftModifier) ? QString(text).toUpper() : QString(text);
    }
    strokes_.push_back({true, key, modifiers, typed});
    strokes_.push_back({false, key, modifiers, typed});
  }
  void Character(unsigned char c) {
    // KeyStrokes passes 110..227 here; 110 is 'n', so only 'n'..'z' and '{' '|' '}' '~' are typed.
    if (c < kFirstCharacterByte || c > '~') return;  // no key types it
    const bool shifted = kShiftedCharacters.find(static_cast<char>(c)) != std::string_view::npos;
    // Other printable ASCII characters keep their code as the key, which matches Qt's key codes
    // (0x7b is Key_BraceLeft).
    const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c;
    // A lone '{' becomes Shift press, '{' tap, Shift release; with a modifier down, the tap only
    // inherits held_.
    const bool wrap = shifted && !modifierHeld_;
    if (wrap) Modifier(Qt::Key_Shift, Qt::ShiftModifier, true);
    Tap(key, QChar(c), false);
    if (wrap) Modifier(Qt::Key_Shift, Qt::ShiftModifier, false);
  }
  std::vector<KeyStroke> Take() { return std::move(strokes_); }

 private:
  std::vector<KeyStroke> strokes_;
  Qt::KeyboardModifiers held_;
  bool modifierHeld_ = false;
};

}  // namespace

// Byte ranges are tried top-down. For example, 'a' (97) lies below 110 and becomes keypad 1, while
// 'z' (122) types z.
std::vector<KeyStroke> KeyStrokes(std::string_view keys) {
  StrokeWriter writer;
  for (char byte : keys) {
    const auto code = static_cast<unsigned char>(byte);
    switch (code) {
      case kShiftDown: writer.Modifier(Qt::Key_Shift, Qt::ShiftModifier, true); continue;
      case kShiftUp: writer.Modifier(Qt::Key_Shift, Qt::ShiftModifier, false); continue;
      case kCtrlDown: writer.Modifier(Qt::Key_Control, Qt::ControlModifier, true); continue;
      case kCtrlUp: writer.Modifier(Qt::Key_Control, Qt::ControlModifier, false); continue;
      case kAltDown: writer.Modifier(Qt::Key_Alt, Qt::AltModifier, true); continue;
      case kAltUp: writer.Modifier(Qt::Key_Alt, Qt::AltModifier, false); continue;
      default: break;
    }
    // Codes 250..255 were consumed above, so the index stays in 0..9.
    if (code >= kFirstNavigationKey) {
      writer.Tap(kNavigationKeys[code - kFirstNavigationKey], QChar(), false);
    } else if (code >= kFirstFunctionKey) {
      // 228 gives F1, 239 gives F12.
      writer.Tap(Qt::Key_F1 + (code - kFirstFunctionKey), QChar(), false);
    } else if (code < kFirstCharacterByte) {
      if (auto vk = FromVirtualKey(code)) writer.Tap(vk->key, vk->text, vk->keypad);
    } else {
      writer.Character(code);
    }
  }
  return writer.Take();
}

void SendKeys(QWidget& window, std::string_view keys) {
  for (const KeyStroke& stroke : KeyStrokes(keys)) {
    // Focus is looked up per stroke, so after a Tab the following strokes reach the newly focused
    // widget.
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    // sendEvent delivers synchronously, so each stroke's handlers finish before the next stroke is
    // built.
    QKeyEvent event(stroke.press ? QEvent::KeyPress : QEvent::KeyRelease, stroke.key, stroke.modifiers, stroke.text);
    QApplication::sendEvent(target, &event);
  }
}

void RestoreWindow(QWidget& window) {
  if (window.isMinimized()) {
    window.showNormal();
  } else {
    window.raise();
  }
}

// The comparison is exact and case-sensitive, and hidden windows are skipped; when several windows
// share the title, the first in topLevelWidgets order wins.
QWidget* FindWindowByTitle(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == title) return widget;
  }
  return nullptr;
}

// Answers true once the window is found, even when the keys produce no strokes.
bool SendKeysTo(const QString& title, std::string_view keys) {
  QWidget* window = FindWindowByTitle(title);
  if (!window) return false;
  RestoreWindow(*window);
  SendKeys(*window, keys);
  return true;
}

}  // namespace wendrel::app
