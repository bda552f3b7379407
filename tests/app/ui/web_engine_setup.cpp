// What the browser engine needs in every test program that makes browsers: shared GL contexts and the
// local scheme before the QApplication exists, and an off-the-record profile, so that no test leaves
// cookies or caches behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWebEngineProfile>

#include "app/ui/page_scheme.h"
#include "app/ui/web_browser.h"

namespace {

class OffTheRecordProfile : public ::testing::Environment {
 public:
  void SetUp() override { wendrel::app::TWebBrowser::UseProfile(new QWebEngineProfile(qApp)); }
};

const bool kEngineReady = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  wendrel::app::RegisterLocalScheme();
  ::testing::AddGlobalTestEnvironment(new OffTheRecordProfile);
  return true;
}();

}  // namespace
