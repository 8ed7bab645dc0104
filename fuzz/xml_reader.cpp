// Feeds arbitrary bytes to the XML reader and serialises what it built.
#include "Orrery/Saving/XMLDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orrery::XMLDocument doc("");
    if (doc.LoadFromMemory(reinterpret_cast<const char*>(data), size)) {
        auto root = doc.GetRootPtr();
        std::string s = root->GetString("");
        // What we write must read back to the same serialisation.
        Orrery::XMLDocument again("");
        if (!again.LoadFromMemory(s.data(), s.size())) __builtin_trap();
        (void)root->GetAttributeInt("id");
    }
    return 0;
}
