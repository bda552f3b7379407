#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QString>

class QDialog;
class QWidget;

namespace wendrel::app {

// Flags in the style of the platform's message box.
inline constexpr unsigned kMbOk = 0, kMbOkCancel = 1, kMbAbortRetryIgnore = 2, kMbYesNoCancel = 3, kMbYesNo = 4,
                          kMbRetryCancel = 5;
inline constexpr unsigned kMbIconStop = 16, kMbIconQuestion = 32, kMbIconExclamation = 48, kMbIconInformation = 64;
inline constexpr unsigned kMbDefButton2 = 256, kMbDefButton3 = 512, kMbDefButton4 = 768;
inline constexpr unsigned kMbTopMost = 0x40000;

// Results of the standard buttons; a caller-captioned button at position k (from 1) answers 10 + k.
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7;
inline constexpr int kFirstCaptionedResult = 10;

struct MessageBoxButtonSize {
  int width = 0;   // 0: as wide as the caption needs
  int height = 0;  // 0: the style's height
};
// Applies to every box shown from now on (the feed tree asks for wide buttons).
void SetMessageBoxButtonSize(MessageBoxButtonSize size);
// The fonts of every box shown from now on; none: the style's.
struct MessageBoxFonts {
  std::optional<QFont> button;
  std::optional<QFont> text;
};
void SetMessageBoxFonts(MessageBoxFonts fonts);

// How one box looks beyond its text and buttons.
struct MessageBoxLook {
  std::vector<QIcon> glyphs;       // the buttons' glyphs by position; a missing or null one: none
  QColor color;                    // the box's background; invalid: the style's
  std::optional<QPoint> position;  // the box's top left on the screen; none: centred on its parent
};

// Shows a modal box with the text and a row of buttons and answers the pressed button's value.
// Captions are separated by "|"; without captions the low flag bits choose a standard button set. A
// box with no buttons is not shown and answers 0. An empty caption takes the active window's title.
int ShowButtonMessageBox(const QString& text, const QString& caption, const QString& buttons = {}, unsigned flags = 0,
                         const QString& sound = {}, QWidget* parent = nullptr, const MessageBoxLook& look = {});

// Shortcuts for the reader's boxes.
void ShowMessage(const QString& text, unsigned icon = kMbIconInformation, QWidget* parent = nullptr);
bool ConfirmYesNo(const QString& question, QWidget* parent = nullptr);

// Called with each box (and each input box) once it is on screen; tests answer boxes through it by
// clicking a button.
using MessageBoxHook = std::function<void(QDialog& box)>;
void SetMessageBoxHook(MessageBoxHook hook);
// Runs a modal dialog, handing it to the hook once it is on screen.
int ExecWithHook(QDialog& dialog);

}  // namespace wendrel::app
