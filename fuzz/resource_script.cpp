// The resource-script tokenizer and parser: arbitrary text as a script.
#include <cstdint>
#include <string>

#include "platform/resources/luxScriptResources.h"
#include "platform/resources/luxScriptTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    luxScriptTokenizer tok("fuzz.res", text);
    // Every token consumes input, so the end comes after at most size + 1 tokens.
    size_t count = 0;
    while (tok.NextToken() != TTEND) {
      if (++count > size + 1) __builtin_trap();
      (void)tok.TokenInt();
      (void)tok.TokenFloat();
      (void)tok.TokenHex();
    }
  }
  luxScriptResources manager;
  manager.ParseText("fuzz.res", text);
  return 0;
}
