#pragma once

// A script chunk that defines FillToTheBound(): it fills the scripts' memory
// to the last few bytes below the host's bound (linked tables, then short
// strings, each round collected), and keeps what it made in globals
// (heldHead, heldSlots, heldUsed) until a script lets go of them. Tests of
// what the engine does with the scripts held at their bound run it after
// setting the bound a few MB above what is in use.
namespace testsupport {
inline constexpr const char* kFillToTheBoundChunk = R"(
  heldHead, heldSlots, heldUsed = false, {}, 0
  for i = 1, 4096 do heldSlots[i] = false end
  local function node() heldHead = {heldHead} end
  local function short() heldUsed = heldUsed + 1 heldSlots[heldUsed] = "s" .. heldUsed end
  function FillToTheBound()
    for round = 1, 3 do
      while pcall(node) do end
      collectgarbage("collect")
    end
    for round = 1, 3 do
      while heldUsed < 4096 and pcall(short) do end
      collectgarbage("collect")
    end
  end
)";
}  // namespace testsupport
