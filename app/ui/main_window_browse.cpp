// The main window's browsers: the first tab's link handling, the extra tabs, the browser buttons and
// pop-up blocking.
#include "app/ui/main_window.h"
#include "app/ui/page_scheme.h"
#include "app/ui/web_browser.h"

namespace wendrel::app {

std::vector<std::filesystem::path> TForm1::OwnFolders() const {
  return {state.AppFolder, state.NewsFolder, state.SourceFileName.parent_path(), state.TopicFileName.parent_path()};
}

}  // namespace wendrel::app
