// The reader's program: one copy per user and executable name, the main window on Qt, the platform
// message loop running inside Qt's.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include <QApplication>
#include <QIcon>

#include "app/feed/clock.h"
#include "app/settings/app_folders.h"
#include "app/settings/root_start.h"
#include "app/ui/banner_form.h"
#include "app/ui/main_tray_icon.h"
#include "app/ui/main_window.h"
#include "app/ui/message_loop_bridge.h"
#include "app/ui/page_scheme.h"
#include "app/ui/terminate_signal.h"
#include "app/widgets/button_message_box.h"
#include "app/widgets/one_instance.h"
#include "platform/message_loop.h"

int main(int argc, char** argv) {
  using namespace wendrel;
  // Before anything can start a thread, so that only the signalfd ever takes SIGTERM.
  app::TerminateSignal::Block();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  app::RegisterLocalScheme();
  // Under Wayland a window can neither place itself nor stay on top, which the ticker needs; with an X
  // server at hand (XWayland) the reader runs on X unless told otherwise.
  if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 0);
  // Said before the display is opened, so that it is read even where no window can come.
  const bool refusedAsRoot = app::WebEngineRefusesRoot(app::ThisProcessStart(argc, argv));
  if (refusedAsRoot) std::cerr << app::kRootStartMessage << std::endl;
  QApplication application(argc, argv);
  // No display name: Qt would add it to every window title ("Wendrel  — Wendrel"), and the reader's
  // captions are its own. A window without a title still shows the application name.
  QApplication::setApplicationName("Wendrel");
  // SIGTERM ends the program at any moment. Before the main window runs, it ends every event loop,
  // so that a box up now or shown later returns at once as if closed, and the program goes on to its
  // end from there; once the window runs, the window exits in order.
  bool terminated = false;
  std::function<void()> onTerminate = [&terminated] {
    terminated = true;
    QCoreApplication::exit(EXIT_SUCCESS);
  };
  app::TerminateSignal terminate([&onTerminate] { onTerminate(); });
  if (refusedAsRoot) {
    app::ShowMessage(QString::fromStdString(std::string(app::kRootStartMessage)), app::kMbIconStop);
    return EXIT_FAILURE;
  }

  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  QApplication::setWindowIcon(QIcon(QString::fromStdString((program.parent_path() / "WendrelIcon.gif").string())));

  app::TOneInstance oneInstance(QString::fromStdString(program.filename().string()));
  oneInstance.InformUser = true;
  oneInstance.RaisePriorInstance = true;
  try {
    oneInstance.Loaded();
  } catch (const app::EOneInstance& error) {
    app::ShowMessage(QString::fromStdString(error.what()), app::kMbIconStop);
    return EXIT_FAILURE;
  }
  // Another copy runs: it has been warned about and is asked to come forward as this one ends.
  if (oneInstance.Terminated() || terminated) return EXIT_SUCCESS;

  platform::MessageLoop& loop = platform::MessageLoop::current();
  app::SystemClock clock;
  app::SystemTimeZone zone;
  {
    app::MessageLoopBridge bridge(loop);
    const app::ReaderEnvironment environment{app::AppFolder(), program, clock, zone, std::getenv("http_proxy")};
    app::TMainTrayIcon tray;
    auto form = std::make_unique<app::TForm1>(loop, environment);
    form->AttachTray(tray);
    // Made once after the main window, only shown and hidden afterwards; it outlives the form.
    app::TBannerForm banner(form->state.AppFolder, form->TickerHost());
    form->AttachBanner(banner);
    oneInstance.OnRaiseRequest = [&form] { form->RaiseRequest(); };
    onTerminate = [&form] { form->PMExitAppClick(); };
    // A SIGTERM while the window was being made has ended every loop already; the window is not run.
    const int result = terminated ? EXIT_SUCCESS : QApplication::exec();
    onTerminate = [] {};
    // Exit closes the ticker like its other close commands, so it keeps the place the user gave it.
    if (banner.isVisible()) banner.Hide();
    oneInstance.OnRaiseRequest = nullptr;
    form.reset();
    if (result != 0) return result;
  }
  return EXIT_SUCCESS;
}
