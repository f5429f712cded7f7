// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Growing the heap ahead with glibc's own knobs, then madvise on the grown range; scratch
// blocks mapped on their own.
#include "runtime/working_memory.h"

#include <cstdlib>
#include <new>

#ifdef TORVANE_WORKING_MEMORY
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace runtime {

#ifdef TORVANE_WORKING_MEMORY

namespace {

constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;

std::uintptr_t address(void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

void reserve_working_memory(std::size_t bytes) {
  // Every block from the heap, however large: a block mapped on its own would take small pages.
  // The heap then grows by the whole reserve at once, and keeps it when blocks are freed.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes));
  mallopt(M_TOP_PAD, static_cast<int>(bytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
  const std::uintptr_t before = address(sbrk(0));
  void* volatile growth = std::malloc(LARGE_PAGE);  // volatile: the pair must not be elided
  std::free(growth);
  const std::uintptr_t after = address(sbrk(0));
  // Whole large pages inside the grown range only; what lies around them keeps small pages.
  const std::uintptr_t first = (before + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  const std::uintptr_t last = after & ~(LARGE_PAGE - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* allocate_scratch(std::size_t bytes) {
  void* block = mmap(nullptr, bytes == 0 ? 1 : bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void free_scratch(void* block, std::size_t bytes) {
  if (block != nullptr) munmap(block, bytes == 0 ? 1 : bytes);
}

#else

void reserve_working_memory(std::size_t) {}

void* allocate_scratch(std::size_t bytes) {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void free_scratch(void* block, std::size_t) { std::free(block); }

#endif

}  // namespace runtime
