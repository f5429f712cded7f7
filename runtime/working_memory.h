// The game's working memory in large pages. Start-up decodes, scales and cuts about ten megabytes
// of pictures, sprites and buffers; in 4 KiB pages that is thousands of page faults, about half
// of start-up's time. So the heap grows once, by the whole reserve, and the kernel is asked to
// back it with its large (2 MiB) pages where it has them. Only pages that are touched count as
// resident, so an unused reserve costs nothing.
#pragma once

#include <cstddef>

namespace runtime {

// The back buffer, the sprites and the scaled tile sheet fill it; a larger reserve would leave
// large pages half used, yet wholly resident.
constexpr std::size_t WORKING_MEMORY_BYTES = std::size_t{8} << 20;

// Call first in main, before anything large is allocated. Where the C library or the kernel has
// no such thing (or a sanitizer owns the heap) it does nothing; the game runs the same either way.
void reserve_working_memory(std::size_t bytes);

}  // namespace runtime
