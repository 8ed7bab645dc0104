// How the process's heap treats large freed blocks.
//
// A picture load allocates and frees a few blocks of its size (the file, the
// decoder's surface, the pixels, the driver's texture storage; 2 MB each for
// 1024 x 512). Left to itself the C library hands freed blocks of that size back
// to the system (it unmaps them, or trims the top of the heap) whenever the order
// of the frees leaves them together, and the next load asks for them again:
// every page of a fresh block then costs a page fault and a zero-fill on first
// touch, more than the decoding itself on machines where faults are dear (a
// virtual machine: 10-20 us a page). Which loads pay for it changes with the
// order of the frees, and with the driver's own thread that order changes from
// one load to the next.
//
// KeepFreedMemoryForReuse fixes the heap's thresholds instead: blocks up to
// kHeapBlockLimit come from the heap, and up to kKeptFreeMemory of free memory
// at its top stays with the process, so the pictures of a level reuse the pages
// of the pictures before them. The process keeps what it freed (at most that
// much beyond what it uses) until it ends, as a game holding a level's pictures
// does anyway.
#pragma once

#include <cstddef>

namespace lux::os {

constexpr std::size_t kHeapBlockLimit = 32u << 20;   // larger blocks are mapped on their own
constexpr std::size_t kKeptFreeMemory = 128u << 20;  // free memory the heap keeps before giving any back

// Sets the thresholds (C libraries without them: nothing). Safe to call more than
// once and from any thread; the engine calls it at its start, before its workers
// decode pictures. True when the thresholds were set (not under a sanitizer,
// whose allocator is its own).
bool KeepFreedMemoryForReuse();

// Large pages for the start's heap. A start fills some tens of megabytes of the
// main thread's heap (the graphics driver's context and texture storage, pictures,
// scripts); in pages of 4 KB that is thousands of page faults (on a virtual
// machine 10-20 us each, a third of the main thread's time between the window's
// creation and the first frame). Where the system gives large pages to memory that
// asks for them (transparent huge pages "always" or "madvise"), a 2 MB page costs
// one fault.
//
// UseLargePagesForHeap asks for large pages for the next `bytes` of the calling
// thread's heap (call on the main thread, after KeepFreedMemoryForReuse, before
// the start allocates much): it takes a block of that size from the heap, marks
// it, and frees it again; the heap keeps it (it stays below kKeptFreeMemory) and
// the start's allocations are made from it. Nothing is touched: a page is made on
// its first use, as before. Returns the bytes marked (0: large pages not offered,
// or the heap's thresholds not set).
std::size_t UseLargePagesForHeap(std::size_t bytes);
// Makes the next `bytes` of that memory's pages now (as a first write would, the
// contents unchanged), for a thread that would otherwise wait: the start's later
// allocations then find them made. False when none were left to make.
bool FillLargePageHeap(std::size_t bytes);

}  // namespace lux::os
