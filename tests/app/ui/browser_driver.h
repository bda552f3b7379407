#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "app/ui/web_browser.h"

namespace wendrel::app::testing {

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 30000) {
  return QTest::qWaitFor(condition, milliseconds);
}

// Navigates and waits for the page to finish loading; the load's success.
inline bool NavigateAndWait(TWebBrowser& browser, const QString& url) {
  // Waited for by polling: a nested event loop returns at once once some test has quit the application.
  QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
  browser.Navigate(url);
  if (!WaitUntil([&] { return !finished.isEmpty(); })) return false;
  return finished.takeFirst().at(0).toBool();
}

// The result of a script run in the reader's own world (the page's scripts may be off); an empty one when the
// page does not answer in time. The answer is kept where a late one, given when the page goes, can still go.
inline QVariant RunScript(TWebBrowser& browser, const QString& script) {
  struct Answer {
    QVariant value;
    bool done = false;
  };
  const auto answer = std::make_shared<Answer>();
  browser.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
    answer->value = value;
    answer->done = true;
  });
  WaitUntil([&] { return answer->done; });
  return answer->value;
}

// Clicks the page at a point as a user would.
inline void ClickAt(TWebBrowser& browser, QPoint point) {
  QWidget* target = browser.focusProxy() ? browser.focusProxy() : &browser;
  QTest::mouseClick(target, Qt::LeftButton, {}, point);
}

// Clicks the middle of the element with the id as a user would.
inline void ClickElement(TWebBrowser& browser, const QString& id) {
  const QVariantList box =
      RunScript(browser, "(function(){var r=document.getElementById('" + id +
                             "').getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
          .toList();
  ASSERT_EQ(box.size(), 2) << id.toStdString();
  ClickAt(browser, QPoint(box[0].toInt(), box[1].toInt()));
}

}  // namespace wendrel::app::testing
