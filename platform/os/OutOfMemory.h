#pragma once
// When the process's memory runs out.
//
// The scripts' own memory has its bound (script/ScriptHost.h); what they make
// the engine hold (entities, pictures, texts) has none, and the graphics driver,
// the decoders and the C library take their memory from the same process. A
// script that kept making entities or pictures therefore ran the process out of
// memory at last, and the failed allocation landed anywhere in a frame (the
// render list growing, a picture's pixels, the driver compiling a shader) with a
// bare abort, the players' progress since their last save lost.
//
// The engine keeps a reserve of address space from its start (nothing of it is
// touched, so it costs no memory, only room in the address space and in the
// system's commit limit). The first allocation refused while memory is short
// (operator new on any thread, through the new handler; the scripts' allocator)
// gives the first part of the reserve back and marks the run as out of memory;
// the allocation is then tried again and the code that asked goes on. From then
// on no script runs (the one running is stopped at its next instruction),
// nothing more is drawn, and at the end of the frame the engine writes a row
// naming what ran out, gives back the second part of the reserve, saves the
// players and ends the loop (framework/Engine.cpp).
//
// A refused allocation while memory is not short (one request larger than all
// that is left, a picture of 100,000 x 100,000 pixels) is no shortage: it fails
// as before (std::bad_alloc, a script error when a script asked for it) and the
// game goes on. "Short" means that a probe of kProbeBytes cannot be mapped.
//
// Not every allocation can be watched: the graphics driver's own C code (its
// GL thread copying a frame's vertices, the rasterizer) takes memory from the C
// library, and a refusal there is the driver's to handle (Mesa's GL thread then
// writes through a null pointer). So the engine also keeps headroom: when less
// than kHeadroomBytes could still be mapped (CheckHeadroom: once a frame, and as
// the scripts' memory grows) the run is marked as out of memory before any
// allocation is refused, with room left for the driver and the end.

#include <atomic>
#include <cstddef>
#include <string>

namespace lux::os {

constexpr std::size_t kFrameReserveBytes = 48u << 20;  // given back at the first shortage: the rest of the frame
constexpr std::size_t kEndReserveBytes = 16u << 20;    // given back for the orderly end: the row, the save
constexpr std::size_t kProbeBytes = 32u << 20;         // memory is short when this much cannot be mapped
constexpr std::size_t kHeadroomBytes = 96u << 20;      // less left than this (beside the reserve) ends the run

// Maps the reserve and installs the new handler. Call once, early on the main
// thread (the thread the row calls the main one); later calls do nothing.
void InstallMemoryReserve();

namespace detail {
extern std::atomic<bool> gMemoryRanOut;
}
// Whether memory ran out in this run: one relaxed load, for the hot paths.
inline bool MemoryRanOut() noexcept { return detail::gMemoryRanOut.load(std::memory_order_relaxed); }

// For an allocator whose request of `bytes` (0: not known) was refused. When
// memory is short: marks the run as out of memory and gives back the first part
// of the reserve, once; true means "try again" (the part was given back just
// now). False: memory is not short (the request alone was too large), or the
// part is gone already; the allocation fails.
bool OnAllocationRefused(std::size_t bytes) noexcept;

// Marks the run as out of memory where no allocator asked (a std::bad_alloc
// caught by the frame). `where` is a string literal.
void NoteMemoryRanOut(const char* where) noexcept;

// Whether less than kHeadroomBytes could still be mapped; then the run is marked
// as out of memory as by a refused allocation (the listener called). One mmap
// and munmap of kHeadroomBytes, nothing touched: a few microseconds. Without a
// reserve (InstallMemoryReserve not called) this and OnAllocationRefused do
// nothing: the program's allocations fail as they would.
bool CheckHeadroom() noexcept;
constexpr std::size_t kHeadroomCheckBytes = 1u << 20;  // the scripts' allocator checks after this much growth

// Gives back the second part of the reserve, for the orderly end.
void ReleaseEndReserve() noexcept;

// Called once, on the thread where memory ran out first, right after the first
// part of the reserve was given back (the script host stops the running script
// when that thread runs it). Must not throw.
using MemoryShortageListener = void (*)();
void SetMemoryShortageListener(MemoryShortageListener listener);

// What ran out, for the row. limitBytes: the address-space limit (0: none,
// the system's memory is the bound); mappedBytes: the process's address space;
// availableBytes and totalBytes: the system's memory (0 when unknown).
struct SProcessMemory {
  std::size_t limitBytes = 0, mappedBytes = 0, availableBytes = 0, totalBytes = 0;
};
SProcessMemory ReadProcessMemory();

// Where memory ran out first: an allocator's refusal (`bytes`, 0 when not
// known) or a std::bad_alloc caught at `where`; on the main thread or another.
struct SFirstShortage {
  bool known = false, mainThread = false;
  std::size_t bytes = 0;
  const char* where = nullptr;  // null: an allocator refused
};
SFirstShortage FirstShortage();

// For tests: forget that memory ran out and map the reserve again.
void ResetMemoryShortageForTests();

}  // namespace lux::os
