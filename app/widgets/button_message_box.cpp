/*
 * Builds and runs the reader's modal message boxes, driven by flags in the style of the platform's
 * message box. ShowButtonMessageBox turns either the caller's captions or the low flag bits into
 * caption and result pairs through ButtonsFor. It picks the icon and sound from the icon bits,
 * lays out the icon, the text and a centred row of buttons, and runs the box through ExecWithHook.
 * Button size, fonts and the hook are file-wide settings read while each box is built, so a setter
 * affects only boxes shown after it.
 */
#include "app/widgets/button_message_box.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/play_icon_sound.h"

namespace wendrel::app {

namespace {

struct StandardButton {
  const char* caption;
  int result;
};

// The standard button sets, indexed by the low flag bits.
const std::array<std::vector<StandardButton>, 6> kButtonSets = {{
    {{"&OK", kIdOk}},
    {{"&OK", kIdOk}, {"&Cancel", kIdCancel}},
    {{"&Abort", kIdAbort}, {"&Retry", kIdRetry}, {"Ignore", kIdIgnore}},
    {{"&Yes", kIdYes}, {"&No", kIdNo}, {"&Cancel", kIdCancel}},
    {{"&Yes", kIdYes}, {"&No", kIdNo}},
    {{"&Retry", kIdRetry}, {"&Cancel", kIdCancel}},
}};
// The flag word packs three fields: bits 0-3 pick the button set, bits 4-7 the icon and bits 8-11
// the default button; kMbYesNo | kMbIconQuestion | kMbDefButton2 is 4 + 32 + 256 = 292.
constexpr unsigned kButtonSetMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kDefaultButtonMask = 0xF00;

// Copied into each box as it is built, so changing them does not alter a box already open.
MessageBoxButtonSize gButtonSize;
MessageBoxFonts gFonts;
MessageBoxHook gHook;

// Non-empty captions override the flag bits. A leading "|" is dropped and a trailing one is
// ensured, so "|Save|Discard" and "Save|Discard|" both split into "Save", "Discard" and "", giving
// results 11 and 12. An empty piece between two bars still makes a button with an empty caption.
std::vector<std::pair<QString, int>> ButtonsFor(QString captions, unsigned flags) {
  std::vector<std::pair<QString, int>> buttons;
  if (!captions.isEmpty()) {
    if (captions.startsWith('|')) captions.remove(0, 1);
    if (!captions.endsWith('|')) captions += '|';
    const QStringList pieces = captions.split('|');
    // The last piece is the empty text after the closing "|".
    for (qsizetype k = 0; k + 1 < pieces.size(); ++k) {
      buttons.emplace_back(pieces[k], kFirstCaptionedResult + static_cast<int>(k) + 1);
    }
    return buttons;
  }
  // Set values 6 to 15 have no entry and give no buttons, so the box is not shown and answers 0.
  const unsigned set = flags & kButtonSetMask;
  if (set < kButtonSets.size()) {
    for (const StandardButton& button : kButtonSets[set]) buttons.emplace_back(button.caption, button.result);
  }
  return buttons;
}

// SP_CustomBase stands for no icon, and the caller tests for it instead of drawing it; icon bits
// other than the four known values also give no icon.
QStyle::StandardPixmap IconFor(unsigned flags) {
  switch (flags & kIconMask) {
    case kMbIconStop: return QStyle::SP_MessageBoxCritical;
    case kMbIconQuestion: return QStyle::SP_MessageBoxQuestion;
    case kMbIconExclamation: return QStyle::SP_MessageBoxWarning;
    case kMbIconInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CustomBase;
  }
}

// The sound name used when the caller passes none; no icon gives an empty name.
const char* SoundFor(unsigned flags) {
  switch (flags & kIconMask) {
    case kMbIconStop: return "MB_ICONERROR";
    case kMbIconQuestion: return "MB_ICONQUESTION";
    case kMbIconExclamation: return "MB_ICONEXCLAMATION";
    case kMbIconInformation: return "MB_ICONINFORMATION";
    default: return "";
  }
}

// A modal box whose only way out is one of its buttons: no close box, Escape does nothing.
class ButtonBox final : public QDialog {
 public:
  explicit ButtonBox(QWidget* parent) : QDialog(parent) {}
  // Escape ends in reject(); because nothing happens here, only a button's done(result) closes the
  // box.
  void reject() override {}
};

}  // namespace

void SetMessageBoxButtonSize(MessageBoxButtonSize size) { gButtonSize = size; }

void SetMessageBoxFonts(MessageBoxFonts fonts) { gFonts = std::move(fonts); }

void SetMessageBoxHook(MessageBoxHook hook) { gHook = std::move(hook); }

int ShowButtonMessageBox(const QString& text, const QString& caption, const QString& captions, unsigned flags,
                         const QString& sound, QWidget* parent, const MessageBoxLook& look) {
  const auto buttons = ButtonsFor(captions, flags);
  // A ButtonBox with no buttons could never be closed, so none is built.
  if (buttons.empty()) return 0;
  // The fallback parent also supplies the title when caption is empty; with no active window the
  // application name is used.
  if (!parent) parent = QApplication::activeWindow();

  ButtonBox box(parent);
  // A title hint without a close-button hint gives a title bar with no close box.
  Qt::WindowFlags windowFlags =
      Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
  if (flags & kMbTopMost) windowFlags |= Qt::WindowStaysOnTopHint;
  box.setWindowFlags(windowFlags);
  box.setWindowTitle(!caption.isEmpty() ? caption
                     : parent           ? parent->window()->windowTitle()
                                        : QApplication::applicationName());
  box.setObjectName("ButtonMessageBox");
  // An invalid colour keeps the style's background; auto fill is needed for the Window colour to
  // be painted at all.
  if (look.color.isValid()) {
    QPalette palette = box.palette();
    palette.setColor(QPalette::Window, look.color);
    box.setPalette(palette);
    box.setAutoFillBackground(true);
  }

  auto* layout = new QVBoxLayout(&box);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  const QStyle::StandardPixmap icon = IconFor(flags);
  if (icon != QStyle::SP_CustomBase) {
    auto* iconLabel = new QLabel(&box);
    iconLabel->setPixmap(box.style()->standardIcon(icon).pixmap(32, 32));
    iconLabel->setAlignment(Qt::AlignTop);
    row->addWidget(iconLabel);
  }
  // Carriage returns become line breaks, and plain-text format keeps any markup in the message
  // from being rendered.
  auto* textLabel = new QLabel(QString(text).replace('\r', '\n'), &box);
  textLabel->setObjectName("MessageText");
  textLabel->setTextFormat(Qt::PlainText);
  if (gFonts.text) textLabel->setFont(*gFonts.text);
  row->addWidget(textLabel, 1);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  layout->addLayout(buttonRow);
  // Bits 8-11 give a zero-based index: kMbDefButton2 (256) gives 1, the second button. An index
  // past the last button falls back to the first.
  std::size_t defaultIndex = (flags & kDefaultButtonMask) >> 8;
  if (defaultIndex >= buttons.size()) defaultIndex = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    auto* button = new QPushButton(buttons[i].first, &box);
    if (gButtonSize.width > 0) button->setFixedWidth(gButtonSize.width);
    if (gButtonSize.height > 0) button->setFixedHeight(gButtonSize.height);
    if (gFonts.button) button->setFont(*gFonts.button);
    if (i < look.glyphs.size() && !look.glyphs[i].isNull()) button->setIcon(look.glyphs[i]);
    // With auto-default off, moving focus between buttons does not change which button Enter
    // presses.
    button->setAutoDefault(false);
    button->setDefault(i == defaultIndex);
    const int result = buttons[i].second;
    // Each button ends exec() with its own result: 1 to 7 for the standard sets, or 11 upward for
    // captioned buttons.
    QObject::connect(button, &QPushButton::clicked, &box, [&box, result] { box.done(result); });
    buttonRow->addWidget(button);
  }
  buttonRow->addStretch();
  // Sizes the box to its contents and keeps it from being resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  if (look.position) box.move(*look.position);

  // A sound name from the caller overrides the one chosen by the icon bits.
  PlayIconSound(sound.isEmpty() ? SoundFor(flags) : sound.toStdString());
  return ExecWithHook(box);
}

// The zero-delay timer fires only inside the event loop that exec() starts, so the hook sees the
// dialog already shown. gHook is tested again because it may be cleared before the timer fires,
// and tying the timer to the dialog drops the call if the dialog is gone first.
int ExecWithHook(QDialog& dialog) {
  if (gHook) {
    QTimer::singleShot(0, &dialog, [&dialog] {
      if (gHook) gHook(dialog);
    });
  }
  return dialog.exec();
}

void ShowMessage(const QString& text, unsigned icon, QWidget* parent) {
  ShowButtonMessageBox(text, {}, {}, kMbOk | icon, {}, parent);
}

// True only when Yes is pressed; ButtonBox ignores Escape, so No is the only other answer.
bool ConfirmYesNo(const QString& question, QWidget* parent) {
  return ShowButtonMessageBox(question, {}, {}, kMbYesNo | kMbIconQuestion, {}, parent) == kIdYes;
}

}  // namespace wendrel::app
