// Parses arbitrary bytes into a tree (external entities off: nothing outside the input is read);
// a document that loads must write out as markup that loads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "xml/obj_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel::xml;
  TXpObjModel model;
  model.SetLoadExternalEntities(false);
  model.NormalizeData = false;
  if (!model.LoadMemory(data, size)) return 0;
  model.OutCharSet = ceUTF8;
  TMemoryStream saved;
  model.SaveToStream(saved);
  TXpObjModel reread;
  reread.SetLoadExternalEntities(false);
  if (!reread.LoadMemory(saved.Memory(), static_cast<std::size_t>(saved.Size()))) std::abort();
  return 0;
}
