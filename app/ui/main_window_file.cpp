// The File menu's list commands: importing subscriptions into the feed list and exporting them as OPML,
// choosing the feed or topic list file and saving it under another name.
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>

#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"
#include "app/store/list_file.h"
#include "app/store/list_file_commands.h"
#include "app/store/list_views.h"
#include "app/store/local_address.h"
#include "app/store/opml_export.h"
#include "app/store/opml_import.h"
#include "app/ui/add_form.h"
#include "app/ui/banner_form.h"
#include "app/ui/guarded.h"
#include "app/ui/main_window.h"
#include "app/ui/page_scheme.h"
#include "app/ui/qt_text.h"
#include "app/ui/web_browser.h"
#include "app/widgets/button_message_box.h"

namespace wendrel::app {

std::optional<std::filesystem::path> TForm1::AskSaveFile(const std::filesystem::path& preset) {
  // The dialog opens in the preset's folder with its file name filled in.
  QFileDialog dialog(this, QString(), Q(preset.parent_path().string()));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.selectFile(Q(preset.filename().string()));
  // A cancel gives nullopt; an accepted dialog with no file selected gives an empty path.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  return std::filesystem::path(files.isEmpty() ? std::string() : files.front().toStdString());
}

OpmlUi TForm1::OpmlDialogs() {
  // When OpmlDialogsSeam is set, its callbacks replace every dialog built below.
  if (OpmlDialogsSeam) return OpmlDialogsSeam();
  OpmlUi ui;
  ui.showMessage = [this](std::string_view message) { ShowMessage(Q(message), kMbIconExclamation, this); };
  ui.logError = [this](std::string_view line) { errorLog_.Append(line); };
  ui.openFile = [this](std::string_view filter) -> std::optional<std::filesystem::path> {
    // "OPML|*.opml": the part before the bar names the files the part after it matches.
    const QString text = Q(filter);
    // For example, "OPML|*.opml" becomes the dialog filter "OPML (*.opml)".
    const QString name = text.section('|', 0, 0) + " (" + text.section('|', 1, 1) + ")";
    const QString file = QFileDialog::getOpenFileName(this, QString(), Q(state.AppFolder.string()), name);
    // A cancelled open dialog returns an empty name, which maps to nullopt.
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
  };
  ui.saveFile = [this](const std::filesystem::path& preset) { return AskSaveFile(preset); };
  ui.pickCategory = [this]() -> std::optional<int> {
    TAddForm picker(*SourceView, state.AppFolder, this);
    const CategoryPick pick = picker.Execute();
    // A pick counts only if the subscribe step was confirmed and a category index of zero or more
    // came back.
    if (!pick.SubscribeConfirmed || pick.PickedCategoryIndex < 0) return std::nullopt;
    return pick.PickedCategoryIndex;
  };
  return ui;
}

void TForm1::AddOpmlMenus(QMenu& file) {
  QMenu* import = file.addMenu("Import (OPML)");
  QMenu* exporting = file.addMenu("Export (OPML)");
  auto add = [this](QMenu* menu, const QString& text, void (TForm1::*handler)()) {
    // The handler is captured by value because add's parameter is gone once add returns; each
    // action runs its handler inside Guarded.
    connect(menu->addAction(text), &QAction::triggered, this,
            [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  add(import, "Create New File", &TForm1::MImportOPMLClick);
  add(import, "Merge with current File", &TForm1::MImportOPMLMergeClick);
  add(import, "Merge into an existing Category", &TForm1::MImportOPMLToCategoryClick);
  add(exporting, "Export entire Source file to OPML", &TForm1::MExportOPMLClick);
  add(exporting, "Export a Category to OPML", &TForm1::MExportOPMLCategoryClick);
  file.addSeparator();
}

void TForm1::AddListFileMenus(QMenu& file) {
  auto add = [this, &file](const QString& text, void (TForm1::*handler)()) {
    connect(file.addAction(text), &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  add("Select Source File", &TForm1::MOpenFileClick);
  add("Save Source File As", &TForm1::MSaveAsClick);
  add("Select Topic File", &TForm1::MOpenTopicFileClick);
  add("Save Topic File As", &TForm1::MTopicSaveAsClick);
  file.addSeparator();
}

void TForm1::UseSourceFile(const std::filesystem::path& list) {
  // The list becomes the feed list, now and at the next start; its tree starts at the top.
  TIniFile ini(SettingsFileName(state.AppFolder));
  // The new file name is written and flushed to the settings file before the window state changes,
  // so the next start opens this list.
  WriteSetting(ini, Setting::SourceFile, list.string());
  ini.UpdateFile();
  state.SourceFileName = list;
  state.SourceDisplayName = SourceDisplayName(list);
  // The new ListFile replaces the old document; the selection goes back to the first node, and the
  // old tree's open nodes are dropped.
  state.SourceDom = std::make_unique<ListFile>(list);
  state.SelectedSourceIndex = 0;
  state.OpenSourceNodes.clear();
  TWebBrowser::LocalPages().SetFolders(OwnFolders());
  // The steps run in order: local page folders, then the list sheet, then the tree load, then the
  // first tab, and last the browser goes to the list's local address.
  ProvideListSheet();
  LoadSource();
  SetFirstTab(Q(kFeedsCaption), -1);
  Web1->Navigate(LocalAddress(list));
}

void TForm1::UseTopicFile(const std::filesystem::path& list) {
  // Does the same as UseSourceFile for the topic list, which has no display name and no open-node
  // list to reset.
  TIniFile ini(SettingsFileName(state.AppFolder));
  WriteSetting(ini, Setting::TopicSourceFile, list.string());
  ini.UpdateFile();
  state.TopicFileName = list;
  state.TopicDom = std::make_unique<ListFile>(list);
  state.SelectedTopicIndex = 0;
  TWebBrowser::LocalPages().SetFolders(OwnFolders());
  ProvideListSheet();
  LoadTopicSource();
  SetFirstTab(Q(kTopicsCaption), -1);
  Web1->Navigate(LocalAddress(list));
}

void TForm1::MImportOPMLClick() {
  const std::optional<std::filesystem::path> list =
      ImportOpmlNewFile({state.AppFolder, state.Setup.NetworkClientMode}, OpmlDialogs());
  // Nothing changes when the import gives no new file.
  if (list) UseSourceFile(*list);
}

void TForm1::MOpenFileClick() {
  const std::optional<std::filesystem::path> list =
      SelectListFile(ListKind::Feeds, state.Setup.NetworkClientMode, OpmlDialogs());
  if (!list) return;
  // The window is shrunk before the feed list is switched.
  ShrinkBtnClick();
  UseSourceFile(*list);
  // The ticker's headlines came from the feeds of the list before.
  if (Banner) Banner->SetTickerItems({});
}

void TForm1::MSaveAsClick() {
  const std::optional<std::filesystem::path> list =
      SaveListFileAs(ListKind::Feeds, *state.SourceDom, state.Setup.NetworkClientMode, OpmlDialogs());
  if (list) UseSourceFile(*list);
}

void TForm1::MOpenTopicFileClick() {
  const std::optional<std::filesystem::path> list =
      SelectListFile(ListKind::Topics, state.Setup.NetworkClientMode, OpmlDialogs());
  if (!list) return;
  // The Site box's text is cleared before the topic list is replaced.
  Site->setEditText(QString());
  UseTopicFile(*list);
}

void TForm1::MTopicSaveAsClick() {
  const std::optional<std::filesystem::path> list =
      SaveListFileAs(ListKind::Topics, *state.TopicDom, state.Setup.NetworkClientMode, OpmlDialogs());
  if (list) UseTopicFile(*list);
}

void TForm1::MImportOPMLMergeClick() {
  // A merge edits the current feed document in place, so no file switch follows; a failed or
  // cancelled merge leaves the window as it is.
  if (!ImportOpmlMerge(*state.SourceDom, {state.AppFolder, state.Setup.NetworkClientMode}, OpmlDialogs())) return;
  // The outcome is saved, keeps the stored selection (-1) and asks for the open feed nodes to be
  // recorded before the reload.
  AfterEdit(*SourceView, {EditStatus::Saved, -1, true});
}

void TForm1::MImportOPMLToCategoryClick() {
  if (!ImportOpmlToCategory(*state.SourceDom, {state.AppFolder, state.Setup.NetworkClientMode}, OpmlDialogs())) return;
  AfterEdit(*SourceView, {EditStatus::Saved, -1, true});
}

// Exports read the current feed document and write a separate file, so no tree reload follows.
void TForm1::MExportOPMLClick() { ExportOpml(*state.SourceDom, state.AppFolder, OpmlDialogs()); }

void TForm1::MExportOPMLCategoryClick() { ExportOpmlCategory(*state.SourceDom, state.AppFolder, OpmlDialogs()); }

}  // namespace wendrel::app
