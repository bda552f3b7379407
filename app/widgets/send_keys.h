#pragma once

#include <string_view>
#include <vector>

#include <QString>

class QWidget;

namespace wendrel::app {

// Byte codes inside a typed string.
inline constexpr unsigned char kShiftDown = 250, kShiftUp = 251;
inline constexpr unsigned char kCtrlDown = 252, kCtrlUp = 253;
inline constexpr unsigned char kAltDown = 254, kAltUp = 255;
// 240..249: Home, End, Up, Down, Left, Right, Page Up, Page Down, Insert, Delete.
inline constexpr unsigned char kFirstNavigationKey = 240;
// 228..239: F1..F12.
inline constexpr unsigned char kFirstFunctionKey = 228;
// Bytes below this are virtual-key codes; the others from here on are characters.
inline constexpr unsigned char kFirstCharacterByte = 110;

// One key press or release as a window receives it.
struct KeyStroke {
  bool press = true;
  int key = 0;  // Qt::Key
  Qt::KeyboardModifiers modifiers;
  QString text;

  bool operator==(const KeyStroke&) const = default;
};

// The strokes a string of keys types: modifier codes press or release their key, navigation and
// function codes and bytes below 110 press and release that virtual key, other bytes type their
// character (with Shift around it when it needs Shift and no modifier is held). A byte that no key
// types is passed over.
std::vector<KeyStroke> KeyStrokes(std::string_view keys);

// Types the keys into a window of this program (its focused control, else the window itself).
void SendKeys(QWidget& window, std::string_view keys);

// Brings a window of this program back: a minimised one is restored, any other raised.
void RestoreWindow(QWidget& window);
// The shown top-level window of this program with exactly this title; null when there is none.
QWidget* FindWindowByTitle(const QString& title);
// Restores the window with this title and types the keys into it; false when no window has it.
bool SendKeysTo(const QString& title, std::string_view keys);

}  // namespace wendrel::app
