// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The game's working memory in large pages. Start-up decodes, scales and cuts about ten megabytes
// of pictures, sprites and buffers; in 4 KiB pages that is thousands of page faults, about half
// of start-up's time. So the heap grows once, by the whole reserve, and the kernel is asked to
// back it with its large (2 MiB) pages where it has them. Only pages that are touched count as
// resident, so an unused reserve costs nothing.
//
// The reserve is made of the C library's heap settings, and those hold for every thread: a block
// another thread frees stays resident in that thread's heap. So the large temporaries of the
// sound decodes, which run on threads of their own, are scratch memory mapped for them alone.
#pragma once

#include <cstddef>

namespace runtime {

// The back buffer, the sprites and the scaled tile sheet fill it; a larger reserve would leave
// large pages half used, yet wholly resident.
constexpr std::size_t WORKING_MEMORY_BYTES = std::size_t{8} << 20;

// Where the reserve is built: glibc on Linux, unless a sanitizer's allocator owns the heap.
// Decided here, once, by the build: never by asking the allocator, which a sanitizer's may answer
// or not.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer)
#define TORVANE_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__)
#define TORVANE_SANITIZER_HEAP 1
#endif
#if defined(__linux__) && defined(__GLIBC__) && !defined(TORVANE_SANITIZER_HEAP)
#define TORVANE_WORKING_MEMORY 1
constexpr bool WORKING_MEMORY_RESERVED = true;
#else
constexpr bool WORKING_MEMORY_RESERVED = false;  // nothing is reserved; the game runs the same
#endif

// Call first in main, before anything large is allocated.
void reserve_working_memory(std::size_t bytes);

// Scratch memory for a large temporary: mapped on its own and given back when freed, whatever
// the heap's settings. Where there is no reserve it comes from the heap like any block.
void* allocate_scratch(std::size_t bytes);  // throws std::bad_alloc when there is none
void free_scratch(void* block, std::size_t bytes);

template <class T>
struct ScratchAllocator {
  using value_type = T;
  ScratchAllocator() = default;
  template <class U>
  ScratchAllocator(const ScratchAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocate_scratch(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) { free_scratch(block, n * sizeof(T)); }
  friend bool operator==(const ScratchAllocator&, const ScratchAllocator&) { return true; }
};

}  // namespace runtime
