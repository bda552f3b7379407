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

// Under AddressSanitizer: the engine's own library frees some objects through a base without a
// virtual destructor, and it and fontconfig keep caches until exit. Only those are let through.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n"; }
