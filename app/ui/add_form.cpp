/*
 * Lets the user pick one of the feed tree's categories. The constructor fills TitleListBox and
 * categoryNodes_ together, so a list row and its tree node share an index. Execute runs the dialog
 * and returns what the click stored, and done saves the size however the dialog closes.
 */
#include "app/ui/add_form.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"
#include "app/ui/guarded.h"
#include "app/ui/list_tree_view.h"
#include "app/widgets/button_message_box.h"

namespace wendrel::app {

TAddForm::TAddForm(ListTreeView& feedTree, std::filesystem::path appFolder, QWidget* parent)
    : QDialog(parent), feedTree_(feedTree), appFolder_(std::move(appFolder)) {
  setObjectName("AddForm");
  setWindowTitle("Subscribe to Feed");
  const TIniFile ini(SettingsFileName(appFolder_));
  resize(ReadIntSetting(ini, Setting::AddFormWidth), ReadIntSetting(ini, Setting::AddFormHeight));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please Select a Category for this Feed:", this));
  TitleListBox = new QListWidget(this);
  layout->addWidget(TitleListBox, 1);
  const ListTree& tree = feedTree_.tree();
  // categoryNodes_[row] is the tree node of that list row: if node 5 is the third category, row 2
  // maps to 5.
  for (int node = 0; node < tree.size(); ++node) {
    if (!tree.node(node).IsCategory()) continue;
    TitleListBox->addItem(QString::fromStdString(tree.node(node).text));
    categoryNodes_.push_back(node);
  }
  connect(TitleListBox, &QListWidget::itemClicked, this, [this] { Guarded([this] { TitleListBoxClick(); }); });
}

CategoryPick TAddForm::Execute() {
  // Reset on each run, so closing without a click answers unconfirmed with both indexes at -1.
  pick_ = {};
  ExecWithHook(*this);
  return pick_;
}

void TAddForm::TitleListBoxClick() {
  const int i = TitleListBox->currentRow();
  if (i < 0 || i >= static_cast<int>(categoryNodes_.size())) return;
  const int node = categoryNodes_[static_cast<std::size_t>(i)];
  const int parent = feedTree_.tree().node(node).parent;
  // A top-level category has a parent below 0 and needs no expanding before it is selected.
  if (parent >= 0) feedTree_.expand(feedTree_.listModel().IndexOf(parent));
  feedTree_.SelectNode(node);
  pick_ = {true, i, node};
  accept();
}

void TAddForm::done(int result) {
  Guarded([this] {
    TIniFile ini(SettingsFileName(appFolder_));
    WriteIntSetting(ini, Setting::AddFormWidth, width());
    WriteIntSetting(ini, Setting::AddFormHeight, height());
    ini.UpdateFile();
  });
  QDialog::done(result);
}

}  // namespace wendrel::app
