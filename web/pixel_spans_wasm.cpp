// The back buffer's span loops for WebAssembly, which has neither SSE2 nor AVX2 (nor a processor
// to ask): every width is the portable form, the same bytes as the native spans give.
#include "runtime/pixel_spans.h"

namespace runtime {

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;

uint32_t blend_channel(uint32_t s, uint32_t d, uint32_t a) {
  const uint32_t v = s * a + d * (255 - a) + 128;
  return (v + (v >> 8)) >> 8;
}

void blend_portable(uint32_t* dst, const uint32_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t s = src[i];
    const uint32_t a = s >> 24;
    if (a == 255) {
      dst[i] = s;
    } else if (a != 0) {
      const uint32_t d = dst[i];
      const uint32_t r = blend_channel((s >> 16) & 0xFF, (d >> 16) & 0xFF, a);
      const uint32_t g = blend_channel((s >> 8) & 0xFF, (d >> 8) & 0xFF, a);
      const uint32_t b = blend_channel(s & 0xFF, d & 0xFF, a);
      dst[i] = OPAQUE | (r << 16) | (g << 8) | b;
    }
  }
}

void opaque_portable(uint32_t* dst, const uint32_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = src[i] | OPAQUE;
}

void fill_portable(uint32_t* dst, uint32_t colour, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = colour;
}

}  // namespace

bool avx2_available() { return false; }

PixelSpans pixel_spans(SpanWidth /*width*/) {
  return {blend_portable, opaque_portable, fill_portable};
}

PixelSpans fastest_pixel_spans() { return pixel_spans(SpanWidth::PORTABLE); }

}  // namespace runtime
