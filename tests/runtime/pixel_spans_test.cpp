// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The vector span loops against the portable ones: random sprites and back buffers of every
// length round the vector widths, alpha drawn mostly from the values with fast paths (0, 255)
// and their neighbours, and sprites drawn through the runtime, clipped at every edge.
#include "runtime/pixel_spans.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/headless_runtime.h"
#include "runtime/png_codec.h"
#include "runtime/temp_dir.h"

namespace {

using runtime::PixelSpans;
using runtime::SpanWidth;

// Alpha values where the rounding or the fast paths could go wrong, and any value at all.
uint32_t random_alpha(std::mt19937& rng) {
  constexpr uint32_t EDGES[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
  std::uniform_int_distribution<int> pick(0, 3);
  if (pick(rng) == 0) return std::uniform_int_distribution<uint32_t>(0, 255)(rng);
  return EDGES[std::uniform_int_distribution<size_t>(0, std::size(EDGES) - 1)(rng)];
}

// Runs of equal alpha, as sprites have, so that whole vectors take the fast paths too.
std::vector<uint32_t> random_sprite_row(std::mt19937& rng, size_t n) {
  std::vector<uint32_t> row(n);
  uint32_t alpha = random_alpha(rng);
  for (uint32_t& p : row) {
    if (std::uniform_int_distribution<int>(0, 5)(rng) == 0) alpha = random_alpha(rng);
    p = (alpha << 24) | (std::uniform_int_distribution<uint32_t>(0, 0xFFFFFF)(rng));
  }
  return row;
}

std::vector<SpanWidth> vector_widths() {
  std::vector<SpanWidth> widths = {SpanWidth::SSE2};
  if (runtime::avx2_available()) widths.push_back(SpanWidth::AVX2);
  return widths;
}

TEST(PixelSpans, VectorBlendGivesThePortableBytes) {
  std::mt19937 rng(14);
  const PixelSpans portable = runtime::pixel_spans(SpanWidth::PORTABLE);
  for (SpanWidth width : vector_widths()) {
    const PixelSpans spans = runtime::pixel_spans(width);
    for (int round = 0; round < 3000; ++round) {
      const size_t n = std::uniform_int_distribution<size_t>(0, 70)(rng);
      const size_t skew = std::uniform_int_distribution<size_t>(0, 7)(rng);  // misaligned too
      const std::vector<uint32_t> src = random_sprite_row(rng, n + skew);
      // The back buffer is opaque in the game; any alpha here shows transparent pixels keep it.
      std::vector<uint32_t> expected(n + skew);
      for (uint32_t& p : expected) p = std::uniform_int_distribution<uint32_t>()(rng);
      std::vector<uint32_t> got = expected;
      portable.blend(expected.data() + skew, src.data() + skew, n);
      spans.blend(got.data() + skew, src.data() + skew, n);
      ASSERT_EQ(got, expected) << "width " << static_cast<int>(width) << " round " << round;
    }
  }
}

// Mid-range channels, where a blend that truncates or divides by 256 gives other bytes than
// the rounded (s a + d (255 - a)) / 255. The results are worked out by hand: x = s a + d (255 - a),
// then x / 255 to the nearest integer (it never lies halfway, as 255 is odd).
TEST(PixelSpans, BlendRoundsMidRangeChannelsToTheNearest) {
  struct Case {
    uint32_t s, d, a, result;
  };
  const Case cases[] = {
      {200, 100, 128, 150},  // 38300 / 255 = 150.196
      {100, 200, 128, 150},  // 38200 / 255 = 149.804
      {1, 0, 128, 1},        // 128 / 255 = 0.502
      {0, 1, 127, 1},        // 128 / 255 = 0.502
      {254, 0, 1, 1},        // 254 / 255 = 0.996
      {10, 20, 64, 17},      // 4460 / 255 = 17.490
      {37, 211, 200, 75},    // 19005 / 255 = 74.529
      {128, 127, 127, 127},  // 32512 / 255 = 127.498
      {128, 129, 128, 128},  // 32767 / 255 = 128.498
      {77, 180, 3, 179},     // 45591 / 255 = 178.788
      {250, 5, 254, 249},    // 63505 / 255 = 249.039
      {3, 252, 254, 4},      // 1014 / 255 = 3.976
      {60, 61, 2, 61},       // 15553 / 255 = 60.992
  };
  std::vector<SpanWidth> widths = vector_widths();
  widths.push_back(SpanWidth::PORTABLE);
  for (SpanWidth width : widths) {
    // One row of every case, long enough for the widest vector loop to take it whole.
    std::vector<uint32_t> src, dst, expected;
    for (const Case& c : cases) {
      src.push_back((c.a << 24) | (c.s * 0x010101u));
      dst.push_back(0xFF000000u | (c.d * 0x010101u));
      expected.push_back(0xFF000000u | (c.result * 0x010101u));
    }
    runtime::pixel_spans(width).blend(dst.data(), src.data(), src.size());
    EXPECT_EQ(dst, expected) << "width " << static_cast<int>(width);
  }
}

// A grid of source and destination channel values (both ends included) under every alpha.
TEST(PixelSpans, VectorBlendMatchesOnAGridOfChannelsUnderEveryAlpha) {
  const PixelSpans portable = runtime::pixel_spans(SpanWidth::PORTABLE);
  std::vector<uint32_t> src, dst;
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t s = 0; s < 256; s += 5) {
      for (uint32_t d = 0; d < 256; d += 5) {
        src.push_back((a << 24) | (s << 16) | (d << 8) | (255 - s));
        dst.push_back(0xFF000000u | (d << 16) | (s << 8) | (255 - d));
      }
    }
  }
  std::vector<uint32_t> expected = dst;
  portable.blend(expected.data(), src.data(), src.size());
  for (SpanWidth width : vector_widths()) {
    std::vector<uint32_t> got = dst;
    runtime::pixel_spans(width).blend(got.data(), src.data(), src.size());
    EXPECT_EQ(got, expected) << "width " << static_cast<int>(width);
  }
}

TEST(PixelSpans, VectorOpaqueCopyAndFillGiveThePortableBytes) {
  std::mt19937 rng(2022);
  const PixelSpans portable = runtime::pixel_spans(SpanWidth::PORTABLE);
  for (SpanWidth width : vector_widths()) {
    const PixelSpans spans = runtime::pixel_spans(width);
    for (int round = 0; round < 500; ++round) {
      const size_t n = std::uniform_int_distribution<size_t>(0, 70)(rng);
      const uint32_t colour = std::uniform_int_distribution<uint32_t>()(rng);
      const std::vector<uint32_t> src = random_sprite_row(rng, n);
      std::vector<uint32_t> expected(n + 1, 0x12345678u), got = expected;
      portable.opaque(expected.data(), src.data(), n);
      spans.opaque(got.data(), src.data(), n);
      ASSERT_EQ(got, expected);
      portable.fill(expected.data(), colour, n);
      spans.fill(got.data(), colour, n);
      ASSERT_EQ(got, expected);  // the pixel after the span is untouched by both
    }
  }
}

// Random alpha sprites of odd sizes drawn through the runtime at random places, many clipped,
// give the pixels of the portable blend row by row.
TEST(PixelSpans, DrawnSpritesGiveThePortablePixels) {
  runtime_test::TempDir dir;
  runtime::HeadlessRuntime rt;
  std::mt19937 rng(99);
  std::vector<runtime::Picture> sprites;
  for (int id = 0; id < 6; ++id) {
    runtime::Picture p;
    p.width = std::uniform_int_distribution<int>(1, 45)(rng);
    p.height = std::uniform_int_distribution<int>(1, 45)(rng);
    for (int y = 0; y < p.height; ++y) {
      for (uint32_t px : random_sprite_row(rng, static_cast<size_t>(p.width)))
        p.pixels.push_back(px);
    }
    const std::string path = dir.file("sprite" + std::to_string(id) + ".png");
    ASSERT_TRUE(runtime::write_png(path, p));
    ASSERT_EQ(rt.load_sprite(id, path, runtime::SPRITE_ALPHA), 1);
    sprites.push_back(*rt.sprite(id));  // as decoded
  }
  rt.clear_screen(runtime::rgb(10, 20, 30));
  runtime::Picture expected = rt.back_buffer();
  const PixelSpans portable = runtime::pixel_spans(SpanWidth::PORTABLE);
  for (int draw = 0; draw < 400; ++draw) {
    const int id = std::uniform_int_distribution<int>(0, 5)(rng);
    const int x = std::uniform_int_distribution<int>(-50, expected.width + 5)(rng);
    const int y = std::uniform_int_distribution<int>(-50, expected.height + 5)(rng);
    rt.draw_sprite(id, x, y);
    const runtime::Picture& s = sprites[static_cast<size_t>(id)];
    for (int row = std::max(y, 0); row < std::min(y + s.height, expected.height); ++row) {
      const int first = std::max(x, 0), last = std::min(x + s.width, expected.width);
      if (first >= last) continue;
      portable.blend(&expected.pixels[static_cast<size_t>(row) * expected.width + first],
                     &s.pixels[static_cast<size_t>(row - y) * s.width + (first - x)],
                     static_cast<size_t>(last - first));
    }
  }
  EXPECT_EQ(rt.back_buffer().pixels, expected.pixels);
}

}  // namespace
