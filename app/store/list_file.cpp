/*
 * Reads, checks and writes the feed and topic list files through an xml object model. LoadList is
 * the one reader: the validity checks use it on a throwaway model and Load uses it on the owned
 * model. Save and Backup both write Text, which raises before any file is touched when no document
 * loaded. SaveChange reloads after a failure so that the model matches the file the tree was built
 * from.
 */
#include "app/store/list_file.h"

#include <system_error>

#include "app/store/stored_markup.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"

namespace wendrel::app {

namespace {

constexpr std::string_view kListDeclaration = R"(<?xml version="1.0" encoding="iso-8859-1"?>)";

// Loads a list file into the model; false when it cannot be read or does not parse.
bool LoadList(xml::TXpObjModel& model, const std::filesystem::path& fileName) {
  std::string text;
  try {
    text = ReadFileBytes(fileName);
  } catch (const StoreError&) {
    // A file that cannot be read leaves the model without a document, which loaded() reports the
    // same way as a parse failure.
    model.ClearDocument();
    return false;
  }
  model.SetLoadExternalEntities(false);
  // Success needs both a parse and a root element.
  return model.LoadMemory(text.data(), text.size()) && model.GetDocumentElement();
}

int CountElements(const xml::TXpObjModel& model, const std::u16string& name) {
  return model.Document().GetElementsByTagName(name)->GetLength();
}

std::unique_ptr<xml::TXpObjModel> NewListModel() {
  auto model = std::make_unique<xml::TXpObjModel>();
  model->SetFormattedOutput(true);
  return model;
}

}  // namespace

bool ValidSource(const std::filesystem::path& fileName) {
  xml::TXpObjModel model;
  return LoadList(model, fileName) && CountElements(model, u"category") > 0 && CountElements(model, u"xmlurl") > 0;
}

bool ValidTopicSource(const std::filesystem::path& fileName) {
  xml::TXpObjModel model;
  return LoadList(model, fileName) && CountElements(model, u"category") > 0 && CountElements(model, u"topic") > 0 &&
         CountElements(model, u"xmlurl") == 0;
}

std::filesystem::path BackupFileName(const std::filesystem::path& listFile) {
  std::string name = listFile.string();
  // Only the last three characters go and the dot stays, so lists/wendrel.xml becomes
  // lists/wendrel.bak; a name shorter than three characters becomes just bak.
  name.resize(name.size() < 3 ? 0 : name.size() - 3);
  return name + "bak";
}

ListFile::ListFile(std::filesystem::path fileName, const Disk& disk)
    : fileName_(std::move(fileName)), disk_(disk), dom_(NewListModel()) {}

ListFile::~ListFile() = default;

bool ListFile::loaded() const { return dom_->GetDocumentElement() != nullptr; }

bool ListFile::Load() {
  // A fresh model is made each time, so a failed load leaves no document rather than the previous
  // one.
  dom_ = NewListModel();
  return LoadList(*dom_, fileName_);
}

ListTree ListFile::LoadTree(int selectedIndex, const std::vector<int>& openNodes) {
  Load();
  ListTree tree = BuildListTree(dom_->Document());
  tree.ShowOpenNodes(openNodes);
  tree.Select(selectedIndex);
  return tree;
}

std::string ListFile::Text() const {
  xml::TXpElement* root = dom_->GetDocumentElement();
  if (!root) throw StoreError("The list " + fileName_.string() + " did not load; it is not written");
  return std::string(kListDeclaration) + "\r\n" + std::string(kListStyleSheetLine) + "\r\n" + FormattedMarkup(*root);
}

void ListFile::Save() const { ReplaceFile(fileName_, Text(), disk_); }

void ListFile::SaveChange(const std::function<void()>& change) {
  try {
    change();
    Save();
  } catch (...) {
    // Throwing away a half-done change keeps the tree's absolute indexes pointing at the right
    // elements.
    Load();
    throw;
  }
}

bool ListFile::Backup() const {
  if (!loaded()) return false;
  ReplaceFile(BackupFileName(fileName_), Text(), disk_);
  return true;
}

bool ListFile::RestoreBackup() {
  std::filesystem::path backup = BackupFileName(fileName_);
  xml::TXpObjModel check;
  if (!LoadList(check, backup)) return false;
  ReplaceFile(fileName_, ReadFileBytes(backup), disk_);
  Load();
  return true;
}

}  // namespace wendrel::app
