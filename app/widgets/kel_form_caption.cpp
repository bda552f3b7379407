/*
 * Turns mouse presses and drags on a chosen control, or on the window itself, into moves of the
 * window by filtering that widget's events while active, and can drop the window's frame. Hook
 * installs the filter on the current target and Unhook removes it, so SetActive and SetWinControl
 * keep only one target hooked. ApplyCaptionStyle switches FramelessWindowHint on only while active
 * with HideWindowCaption set.
 */
#include "app/widgets/kel_form_caption.h"

#include <QMouseEvent>
#include <QWindow>

namespace wendrel::app {

TKelFormCaption::TKelFormCaption(QWidget& owner) : QObject(&owner), form_(owner.window()) {}

TKelFormCaption::~TKelFormCaption() { Unhook(); }

void TKelFormCaption::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active_) {
    Hook();
  } else {
    Unhook();
  }
  ApplyCaptionStyle();
}

void TKelFormCaption::SetHideWindowCaption(bool hide) {
  hideWindowCaption_ = hide;
  if (active_) ApplyCaptionStyle();
}

void TKelFormCaption::SetWinControl(QWidget* control) {
  winControl_ = control;
  if (active_) {
    Unhook();
    Hook();
  }
}

void TKelFormCaption::Hook() {
  hooked_ = winControl_ ? winControl_.data() : form_.data();
  if (hooked_) hooked_->installEventFilter(this);
}

void TKelFormCaption::Unhook() {
  if (hooked_) hooked_->removeEventFilter(this);
  hooked_ = nullptr;
  manualMove_ = false;
}

void TKelFormCaption::ApplyCaptionStyle() {
  if (!form_) return;
  const bool frameless = active_ && hideWindowCaption_;
  // Returning when the flag already matches avoids a needless hide and re-show of the window.
  if (form_->windowFlags().testFlag(Qt::FramelessWindowHint) == frameless) return;
  const bool visible = form_->isVisible();
  form_->setWindowFlag(Qt::FramelessWindowHint, frameless);
  // Changing window flags hides a visible window, so it is shown again only if it was visible
  // before.
  if (visible) form_->show();
}

bool TKelFormCaption::eventFilter(QObject* watched, QEvent* event) {
  // Events of any other object pass on untouched, and nothing is filtered once the window is gone.
  if (watched != hooked_ || !form_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return true;
      // The window manager moves the window as it would by its title bar; where it cannot, the
      // window follows the mouse here.
      QWindow* window = form_->windowHandle();
      manualMove_ = !(window && window->startSystemMove());
      // The offset keeps the same point of the frame under the pointer while the window follows it
      // in a manual move.
      pressOffset_ = mouse->globalPosition().toPoint() - form_->frameGeometry().topLeft();
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (manualMove_ && (mouse->buttons() & Qt::LeftButton)) {
        form_->move(mouse->globalPosition().toPoint() - pressOffset_);
      }
      return true;
    }
    // Releases, double clicks and presses of other buttons are swallowed, so the caption control
    // never acts on them.
    case QEvent::MouseButtonRelease: manualMove_ = false; return true;
    case QEvent::MouseButtonDblClick: return true;
    default: return false;
  }
}

}  // namespace wendrel::app
