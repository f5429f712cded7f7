// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The picture filled onto a larger rectangle at a fractional scale: each block's inside is its
// game pixel exactly, at most one blended pixel lies between two blocks, a blend lies between
// the pixels it mixes, and a changed part sent alone leaves the screen as a whole copy would.
#include "runtime/sharp_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using runtime::PixelRect;
using runtime::SharpScaler;

constexpr uint32_t UNTOUCHED = 0xDEADBEEFu;

// Every pixel its own colour, neighbours far apart in every channel.
runtime::Picture test_picture(int w, int h, uint32_t seed) {
  runtime::Picture picture;
  picture.width = w;
  picture.height = h;
  for (int i = 0; i < w * h; ++i) {
    const uint32_t v = (static_cast<uint32_t>(i) + seed) * 2654435761u;
    picture.pixels.push_back(0xFF000000u | (v & 0x00FFFFFFu));
  }
  return picture;
}

struct Screen {
  int pitch, height;
  std::vector<uint32_t> pixels;
  Screen(int w, int h) : pitch(w), height(h), pixels(static_cast<size_t>(w) * h, UNTOUCHED) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * pitch + x]; }
};

// The game pixels [first, last] that screen pixel i of `dst` covers, on `src` game pixels.
void covered(int i, int src, int dst, int& first, int& last) {
  first = static_cast<int>(int64_t{i} * src / dst);
  last = static_cast<int>((int64_t{i + 1} * src - 1) / dst);
}

uint8_t channel(uint32_t pixel, int c) { return static_cast<uint8_t>(pixel >> (8 * c)); }

struct Size {
  int src_w, src_h, dst_w, dst_h;
};
// 1.8x (800 x 600 on 1440 x 1080), 1.28x (on 1024 x 768), two sides scaled unevenly, and 2x.
constexpr Size SIZES[] = {{20, 15, 36, 27}, {25, 25, 32, 32}, {7, 5, 12, 11}, {6, 4, 12, 8}};

TEST(SharpScaler, BlocksAreTheirPixelAndBlendsLieBetweenTheirNeighbours) {
  for (const Size& s : SIZES) {
    const runtime::Picture picture = test_picture(s.src_w, s.src_h, 1);
    Screen screen(s.dst_w + 5, s.dst_h + 3);
    SharpScaler scaler;
    scaler.set_sizes(s.src_w, s.src_h, s.dst_w, s.dst_h);
    const PixelRect placed = scaler.copy(picture, PixelRect{0, 0, s.src_w, s.src_h},
                                         {screen.pixels.data(), screen.pitch, 2, 1, 0});
    EXPECT_EQ(placed, (PixelRect{2, 1, s.dst_w, s.dst_h}));
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.pitch; ++x) {
        const int sx = x - 2, sy = y - 1;
        const uint32_t got = screen.at(x, y);
        if (sx < 0 || sy < 0 || sx >= s.dst_w || sy >= s.dst_h) {
          ASSERT_EQ(got, UNTOUCHED) << "outside at " << x << "," << y;
          continue;
        }
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        covered(sx, s.src_w, s.dst_w, x0, x1);
        covered(sy, s.src_h, s.dst_h, y0, y1);
        ASSERT_LE(x1 - x0, 1) << "a screen pixel covers at most two game pixels";
        ASSERT_LE(y1 - y0, 1);
        if (x0 == x1 && y0 == y1) {
          ASSERT_EQ(got, picture.at(x0, y0)) << "inside a block at " << sx << "," << sy;
          continue;
        }
        for (int c = 0; c < 3; ++c) {
          const uint8_t a = channel(picture.at(x0, y0), c), b = channel(picture.at(x1, y0), c);
          const uint8_t d = channel(picture.at(x0, y1), c), e = channel(picture.at(x1, y1), c);
          ASSERT_GE(channel(got, c), std::min({a, b, d, e})) << "blend at " << sx << "," << sy;
          ASSERT_LE(channel(got, c), std::max({a, b, d, e})) << "blend at " << sx << "," << sy;
        }
      }
    }
  }
}

// The edge between two neighbouring game pixels is one blended screen pixel wide at most (a
// plain bilinear scaling blends across whole blocks), and at 1.8x (the picture on a
// 1080-pixel-high screen) every block has an inside of its own pixel.
TEST(SharpScaler, AtMostOneBlendedPixelAtEachEdge) {
  for (const Size& s : SIZES) {
    SharpScaler scaler;
    scaler.set_sizes(s.src_w, s.src_h, s.dst_w, s.dst_h);
    for (const auto* taps : {&scaler.column_taps(), &scaler.row_taps()}) {
      std::vector<int> blends_at_edge(taps->size(), 0);
      for (const SharpScaler::Tap& tap : *taps) {
        if (tap.weight != SharpScaler::FULL_WEIGHT) ++blends_at_edge[static_cast<size_t>(tap.from)];
      }
      EXPECT_LE(*std::max_element(blends_at_edge.begin(), blends_at_edge.end()), 1)
          << s.src_w << " on " << s.dst_w;
    }
  }
  SharpScaler scaler;
  scaler.set_sizes(800, 600, 1440, 1080);
  std::vector<bool> has_inside(800, false);
  for (const SharpScaler::Tap& tap : scaler.column_taps()) {
    if (tap.weight == SharpScaler::FULL_WEIGHT) has_inside[static_cast<size_t>(tap.from)] = true;
  }
  EXPECT_EQ(std::count(has_inside.begin(), has_inside.end(), false), 0);
}

// What presenting the changes relies on: a changed part copied over the old picture's screen
// gives the screen a whole copy of the new picture gives, and touches only the rectangle it
// returns, which holds the part's blended edges.
TEST(SharpScaler, AChangedPartAloneMakesTheWholeNewScreen) {
  constexpr PixelRect PARTS[] = {{0, 0, 20, 15}, {3, 2, 5, 4}, {0, 7, 20, 1}, {19, 14, 1, 1}};
  const runtime::Picture before = test_picture(20, 15, 1);
  for (const PixelRect& part : PARTS) {
    runtime::Picture after = before;
    const runtime::Picture other = test_picture(20, 15, 99);
    for (int y = part.y; y < part.y + part.h; ++y) {
      for (int x = part.x; x < part.x + part.w; ++x) {
        after.pixels[static_cast<size_t>(y) * 20 + x] = other.at(x, y);
      }
    }
    SharpScaler scaler;
    scaler.set_sizes(20, 15, 36, 27);
    Screen whole(36, 27);
    scaler.copy(after, PixelRect{0, 0, 20, 15}, {whole.pixels.data(), 36, 0, 0, 0});
    Screen changed(36, 27);
    scaler.copy(before, PixelRect{0, 0, 20, 15}, {changed.pixels.data(), 36, 0, 0, 0});
    const Screen old = changed;
    const PixelRect sent = scaler.copy(after, part, {changed.pixels.data(), 36, 0, 0, 0});
    EXPECT_EQ(changed.pixels, whole.pixels) << part.x << "," << part.y;
    EXPECT_LE(sent.x, part.x * 36 / 20);
    EXPECT_GE(sent.x + sent.w, (part.x + part.w) * 36 / 20);
    for (int y = 0; y < 27; ++y) {
      for (int x = 0; x < 36; ++x) {
        const bool inside =
            x >= sent.x && x < sent.x + sent.w && y >= sent.y && y < sent.y + sent.h;
        if (!inside) ASSERT_EQ(changed.at(x, y), old.at(x, y)) << "touched at " << x << "," << y;
      }
    }
  }
}

TEST(BlendPixels, TakesEachChannelInProportion) {
  EXPECT_EQ(runtime::blend_pixels(0xFF000000u, 0xFFFFFFFFu, 256), 0xFF000000u);
  EXPECT_EQ(runtime::blend_pixels(0xFF000000u, 0xFFFFFFFFu, 0), 0xFFFFFFFFu);
  EXPECT_EQ(runtime::blend_pixels(0xFF204080u, 0xFF6080C0u, 128), 0xFF4060A0u);
}

}  // namespace
