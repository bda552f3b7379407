/*
 * Sets up the on-disk inputs of the transformation benchmarks: a per-process temporary folder
 * removed with its object, a binary file writer, and a generated RSS article text.
 */
#include "bench/support/work_files.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

namespace wendrel::bench {

namespace fs = std::filesystem;

WorkFolder::WorkFolder(std::string_view prefix)
    : path_(fs::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(::getpid()))), owner_(::getpid()) {
  fs::create_directories(path_);
}

WorkFolder::~WorkFolder() {
  // A folder left behind costs only space; a failure to remove it must not end the run.
  std::error_code ignored;
  // A forked child inherits this object with the same path, so comparing pids keeps the child's
  // exit from removing the parent's folder.
  if (::getpid() == owner_) fs::remove_all(path_, ignored);
}

void WriteFile(const fs::path& path, std::string_view text) {
  // Binary mode writes the bytes exactly as given, with no newline translation.
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string HeadlineArticles(int items, std::string_view sheet, bool enclosures) {
  std::string source = "<?xml version=\"1.0\"?>";
  if (!sheet.empty()) source += "<?xml-stylesheet type=\"text/xsl\" href=\"" + std::string(sheet) + "\"?>";
  source +=
      "<rss version=\"2.0\"><channel><title>Bench</title>"
      "<image><url>http://x/i.gif</url><title>Logo</title><link>http://x/</link></image>";
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    source += "<item><title>Headline " + n + "</title><description>Story " + n +
              " in some detail, as stories are told.</description><link>http://x/" + n +
              "</link><pubDate>12/12/2026 10:00:00</pubDate><age> (2 hours)</age><foundDate>12/12/2026 10:00:00"
              "</foundDate>";
    // The length attribute is the item number followed by three zeros; for example, item 7 gives
    // length="7000".
    if (enclosures) source += "<enclosure url=\"http://x/" + n + ".mp3\" type=\"audio/mpeg\" length=\"" + n + "000\"/>";
    source += "</item>";
  }
  return source + "</channel></rss>";
}

}  // namespace wendrel::bench
