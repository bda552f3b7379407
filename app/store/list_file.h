#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/file_replace.h"
#include "app/store/list_tree.h"

namespace wendrel::xml {
class TXpElement;
class TXpObjModel;
}  // namespace wendrel::xml

namespace wendrel::app {

inline constexpr std::string_view kListStyleSheetLine = R"(<?xml-stylesheet type="text/xsl" href="wendrel.xsl"?>)";

// The bytes a list file is written as: the declaration, the style-sheet instruction, the root element.
std::string ListFileText(const xml::TXpElement& root);

// The file holds at least one category and at least one feed.
bool ValidSource(const std::filesystem::path& fileName);
// The file holds at least one category, at least one topic and no feed.
bool ValidTopicSource(const std::filesystem::path& fileName);

// The list's path with its last three characters replaced by "bak" (wendrel.xml: wendrel.bak).
std::filesystem::path BackupFileName(const std::filesystem::path& listFile);

// The feed list or the topic list: its file, the document held in memory, its backup copy for undo.
// A list that did not parse is never written over its file nor taken as a backup.
class ListFile {
 public:
  explicit ListFile(std::filesystem::path fileName, const Disk& disk = RealDisk());
  ~ListFile();
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;

  const std::filesystem::path& fileName() const { return fileName_; }
  // The document in memory; empty when the file did not parse.
  xml::TXpObjModel& dom() const { return *dom_; }
  bool loaded() const;

  // A fresh document (formatted output on) loaded from the file; false when it does not parse.
  bool Load();
  // Rebuilds the tree from the file, expands the open nodes and selects the remembered one.
  ListTree LoadTree(int selectedIndex, const std::vector<int>& openNodes = {});

  // Writes the document over the file. Raises StoreError, and leaves the file as it was, when the
  // document did not parse or the file cannot be written.
  void Save() const;
  // Changes the document and saves it. When the change or the save fails the document is read again
  // from the file, so that it still matches the tree built from it, and the error is raised.
  void SaveChange(const std::function<void()>& change);
  // Saves the document as the backup copy before an edit; false, keeping the old backup, when the
  // document did not parse.
  bool Backup() const;
  // Copies the backup over the list and reloads it; false, changing nothing, when there is no backup
  // or it does not parse.
  bool RestoreBackup();

  // The bytes the list is written as: the declaration, the style-sheet instruction, the document.
  std::string Text() const;

 private:
  std::filesystem::path fileName_;
  const Disk& disk_;
  std::unique_ptr<xml::TXpObjModel> dom_;
};

// Where the owner keeps a list that a command can replace (an import, a list-file command, a reload):
// whoever works with the list across a wait reaches it through this slot each time and keeps no
// reference to the list itself. Empty while the owner has no list.
using ListSlot = std::unique_ptr<ListFile>;

}  // namespace wendrel::app
