// Feeds arbitrary bytes to the XML reader and serialises what it built: what we
// write reads back to the same serialisation, and the depth learnt before
// parsing is at least the depth of the tree TinyXML built. The same bytes go
// to the reader of the plain form (nothing escaped): what it reads stays
// within the depth bound, and its plain serialisation reads back the same.
#include "Orrery/Saving/XMLDocument.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

size_t Depth(const Orrery::XMLDocument::XMLElement& e) {
  size_t deepest = 0;
  for (const auto& c : e.children) deepest = std::max(deepest, Depth(*c));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  Orrery::XMLDocument doc("");
  if (doc.LoadFromMemory(text, size)) {
    auto root = doc.GetRootPtr();
    if (Orrery::XMLDocument::MeasureNesting(text, size) < Depth(*root)) __builtin_trap();
    const std::string s = root->GetString("");
    Orrery::XMLDocument again("");
    if (!again.LoadFromMemory(s.data(), s.size())) __builtin_trap();
    if (again.GetRootPtr()->GetString("") != s) __builtin_trap();
    (void)root->GetAttributeInt("id");
  }
  Orrery::XMLDocument plain("");
  if (plain.LoadUnescaped(text, size)) {
    auto root = plain.GetRootPtr();
    if (Depth(*root) > Orrery::XMLDocument::kMaxDepth) __builtin_trap();
    // Written as a file of that form is (CR LF line ends), it reads back.
    const std::string s = root->GetString("", Orrery::XMLDocument::Escaping::None);
    std::string disk;
    for (char c : s) {
      if (c == '\n') disk += '\r';
      disk += c;
    }
    Orrery::XMLDocument again("");
    if (!again.LoadUnescaped(disk.data(), disk.size())) __builtin_trap();
    if (again.GetRootPtr()->GetString("", Orrery::XMLDocument::Escaping::None) != s) __builtin_trap();
  }
  return 0;
}
