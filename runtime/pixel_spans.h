// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The inner loops of the software back buffer: a row of a sprite blended source-over, a row of
// a picture copied opaque, a row filled with one colour. Each comes as portable code and as
// SSE2 and AVX2 code giving the same bytes; the widest the processor has is chosen once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// dst = src over dst for n pixels of 0xAARRGGBB: alpha 255 copies, 0 keeps, anything else
// mixes each channel as (s a + d (255 - a)) / 255 rounded and leaves the result opaque.
using BlendSpan = void (*)(uint32_t* dst, const uint32_t* src, size_t n);
// dst = src with its alpha forced to 255, for n pixels.
using OpaqueSpan = void (*)(uint32_t* dst, const uint32_t* src, size_t n);
// dst = colour for n pixels.
using FillSpan = void (*)(uint32_t* dst, uint32_t colour, size_t n);

struct PixelSpans {
  BlendSpan blend;
  OpaqueSpan opaque;
  FillSpan fill;
};

enum class SpanWidth { PORTABLE, SSE2, AVX2 };

// The spans of one width; AVX2 is only valid where avx2_available() says so.
PixelSpans pixel_spans(SpanWidth width);
bool avx2_available();
// The widest spans this processor runs.
PixelSpans fastest_pixel_spans();

}  // namespace runtime
