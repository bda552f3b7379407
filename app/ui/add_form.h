#pragma once

#include <filesystem>
#include <vector>

#include <QDialog>

class QListWidget;

namespace wendrel::app {

class ListTreeView;

// What the category picker answers.
struct CategoryPick {
  bool SubscribeConfirmed = false;
  int PickedCategoryIndex = -1;  // position of the chosen entry in the list
  int SelectedSourceIndex = -1;  // absolute index of the chosen category's node in the feed tree
};

// The category picker: every category of the feed tree, in tree order; a click chooses one, expands
// its parent in the tree and selects it there. Its size is kept in the settings file.
class TAddForm : public QDialog {
  Q_OBJECT
 public:
  TAddForm(ListTreeView& feedTree, std::filesystem::path appFolder, QWidget* parent = nullptr);

  CategoryPick Execute();

  QListWidget* TitleListBox;

 protected:
  void done(int result) override;

 private:
  void TitleListBoxClick();

  ListTreeView& feedTree_;
  std::filesystem::path appFolder_;
  std::vector<int> categoryNodes_;  // the node of each listed category
  CategoryPick pick_;
};

}  // namespace wendrel::app
