// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Span loops of the back buffer in three widths. The vector forms widen each channel to 16 bits:
// s a + d (255 - a) + 128 never exceeds 65153, so the sum and the rounding step
// (v + (v >> 8)) >> 8 stay inside 16 bits and match the portable form exactly.
#include "runtime/pixel_spans.h"

// The vector forms are x86's; elsewhere (WebAssembly) every width is the portable form.
#if defined(__x86_64__) || defined(__i386__)
#define TORVANE_X86_SPANS 1
#include <immintrin.h>
#endif

namespace runtime {

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;

uint32_t blend_channel(uint32_t s, uint32_t d, uint32_t a) {
  const uint32_t v = s * a + d * (255 - a) + 128;
  return (v + (v >> 8)) >> 8;
}

void blend_pixel(uint32_t& dst, uint32_t src) {
  const uint32_t a = src >> 24;
  if (a == 255) {
    dst = src;
  } else if (a != 0) {
    const uint32_t r = blend_channel((src >> 16) & 0xFF, (dst >> 16) & 0xFF, a);
    const uint32_t g = blend_channel((src >> 8) & 0xFF, (dst >> 8) & 0xFF, a);
    const uint32_t b = blend_channel(src & 0xFF, dst & 0xFF, a);
    dst = OPAQUE | (r << 16) | (g << 8) | b;
  }
}

void blend_portable(uint32_t* dst, const uint32_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i) blend_pixel(dst[i], src[i]);
}

void opaque_portable(uint32_t* dst, const uint32_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = src[i] | OPAQUE;
}

void fill_portable(uint32_t* dst, uint32_t colour, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = colour;
}

#ifdef TORVANE_X86_SPANS
// ---- SSE2: four pixels at a time --------------------------------------------------------

// Two pixels widened to 16-bit channels, mixed and rounded.
__m128i blend_two_sse2(__m128i s, __m128i d) {
  // Each pixel's alpha (channel 3) copied to its four channels.
  __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
  a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), a);
  __m128i v = _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, inverse));
  v = _mm_add_epi16(v, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

void blend_sse2(uint32_t* dst, const uint32_t* src, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(OPAQUE));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i alpha = _mm_and_si128(s, opaque);
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero));
    if (clear == 0xFFFF) continue;  // four transparent pixels
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xFFFF) {
      _mm_storeu_si128(out, s);  // four opaque pixels
      continue;
    }
    const __m128i d = _mm_loadu_si128(out);
    const __m128i low = blend_two_sse2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i high = blend_two_sse2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    const __m128i mixed = _mm_or_si128(_mm_packus_epi16(low, high), opaque);
    // Transparent pixels keep the destination as it was, whatever its alpha.
    const __m128i keep = _mm_cmpeq_epi32(alpha, zero);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, mixed)));
  }
  blend_portable(dst + i, src + i, n - i);
}

void opaque_sse2(uint32_t* dst, const uint32_t* src, size_t n) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(OPAQUE));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(s, opaque));
  }
  opaque_portable(dst + i, src + i, n - i);
}

void fill_sse2(uint32_t* dst, uint32_t colour, size_t n) {
  const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
  fill_portable(dst + i, colour, n - i);
}

// ---- AVX2: eight pixels at a time (the 256-bit unpacks work within each 128-bit half, and
// the pack undoes them the same way, so pixels keep their places) --------------------------

__attribute__((target("avx2"))) __m256i blend_two_avx2(__m256i s, __m256i d) {
  __m256i a = _mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
  a = _mm256_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, inverse));
  v = _mm256_add_epi16(v, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), 8);
}

__attribute__((target("avx2"))) void blend_avx2(uint32_t* dst, const uint32_t* src, size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(OPAQUE));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i alpha = _mm256_and_si256(s, opaque);
    const __m256i keep = _mm256_cmpeq_epi32(alpha, zero);
    if (_mm256_movemask_epi8(keep) == -1) continue;  // eight transparent pixels
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, opaque)) == -1) {
      _mm256_storeu_si256(out, s);  // eight opaque pixels
      continue;
    }
    const __m256i d = _mm256_loadu_si256(out);
    const __m256i low =
        blend_two_avx2(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
    const __m256i high =
        blend_two_avx2(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
    const __m256i mixed = _mm256_or_si256(_mm256_packus_epi16(low, high), opaque);
    _mm256_storeu_si256(out, _mm256_blendv_epi8(mixed, d, keep));
  }
  blend_sse2(dst + i, src + i, n - i);
}

__attribute__((target("avx2"))) void opaque_avx2(uint32_t* dst, const uint32_t* src, size_t n) {
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(OPAQUE));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(s, opaque));
  }
  opaque_sse2(dst + i, src + i, n - i);
}

__attribute__((target("avx2"))) void fill_avx2(uint32_t* dst, uint32_t colour, size_t n) {
  const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), c);
  fill_sse2(dst + i, colour, n - i);
}
#endif

}  // namespace

#ifdef TORVANE_X86_SPANS
bool avx2_available() { return __builtin_cpu_supports("avx2"); }

PixelSpans pixel_spans(SpanWidth width) {
  switch (width) {
    case SpanWidth::AVX2:
      return {blend_avx2, opaque_avx2, fill_avx2};
    case SpanWidth::SSE2:
      return {blend_sse2, opaque_sse2, fill_sse2};
    default:
      return {blend_portable, opaque_portable, fill_portable};
  }
}

PixelSpans fastest_pixel_spans() {
  return pixel_spans(avx2_available() ? SpanWidth::AVX2 : SpanWidth::SSE2);
}
#else
bool avx2_available() { return false; }

PixelSpans pixel_spans(SpanWidth) { return {blend_portable, opaque_portable, fill_portable}; }

PixelSpans fastest_pixel_spans() { return pixel_spans(SpanWidth::PORTABLE); }
#endif

}  // namespace runtime
