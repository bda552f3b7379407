// A program that parses a document from memory and then loads the address it is given, printing what a
// test of the network library needs to see from outside: whether libcurl is mapped after the local parse,
// and how the remote load ended ("loaded: " and the root's text, or "error: " and each line of the error
// list).
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace {

bool CurlIsMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libcurl") != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wendrel::xml;
  if (argc != 2) return 2;
  constexpr char kLocal[] = "<a>local</a>";
  TXpObjModel local;
  if (!local.LoadMemory(kLocal, std::strlen(kLocal))) return 1;
  std::cout << "curl mapped after a local parse: " << (CurlIsMapped() ? "yes" : "no") << "\n";
  TXpObjModel remote;
  if (remote.LoadDataSource(XpFromUtf8(argv[1]))) {
    std::cout << "loaded: " << XpToUtf8(remote.GetDocumentElement()->GetText()) << "\n";
  } else {
    for (const std::u16string& line : remote.Errors()) std::cout << "error: " << XpToUtf8(line) << "\n";
  }
  return 0;
}
