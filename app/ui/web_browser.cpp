#include "app/ui/web_browser.h"

#include <QPalette>

namespace wendrel::app {

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {
  setObjectName("Web1");
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, Qt::white);
  setPalette(page);
  setMinimumSize(200, 150);
}

void TWebBrowser::Navigate(const QString& url) {
  location_ = url;
}

void TWebBrowser::Refresh() {}

void TWebBrowser::Stop() {}

void TWebBrowser::SetZoom(double factor) { zoom_ = factor; }

}  // namespace wendrel::app
