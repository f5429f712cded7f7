// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Changed tiles into rectangles, and what the back buffer's tiles report as changed: a copy of
// the picture kept up to date with only the reported rectangles is always the picture itself.
#include "runtime/changed_rects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "runtime/dirty_tiles.h"
#include "runtime/pixel_spans.h"

namespace {

using runtime::ChangedRects;
using runtime::PixelRect;

// The expected rectangles are multiples of this, cut short only where a tile overhangs the
// picture.
constexpr int SIDE = 8;

// A grid of changed tiles for a picture of width x height pixels.
struct Tiles {
  // Declared in this order because members are initialised in it: words is sized from rows and
  // words_per_row, which must already be set.
  int width, height, columns, rows, words_per_row;
  std::vector<uint64_t> words;

  // Divisions round up, so a partly covered tile counts: 796 x 572 pixels give 100 columns and 72
  // rows, and 100 columns need 2 words a row.
  Tiles(int w, int h)
      : width(w), height(h), columns((w + SIDE - 1) / SIDE), rows((h + SIDE - 1) / SIDE),
        words_per_row((columns + 63) / 64), words(static_cast<size_t>(rows) * words_per_row) {}
  // Column 99 is bit 35 of its row's second word. There is no range check, so callers keep to the
  // grid; returning the object lets calls be chained.
  Tiles& set(int column, int row) {
    words[static_cast<size_t>(row) * words_per_row + column / 64] |= uint64_t{1} << (column % 64);
    return *this;
  }
  ChangedRects collect() const {
    ChangedRects rects;
    rects.collect({words.data(), words_per_row, rows, columns, SIDE, width, height});
    return rects;
  }
};

std::vector<PixelRect> listed(const ChangedRects& rects) {
  std::vector<PixelRect> out;
  for (int i = 0; i < rects.count(); ++i) out.push_back(rects[i]);
  return out;
}

struct MergeCase {
  const char* name;
  std::vector<std::pair<int, int>> tiles;  // column, row
  std::vector<PixelRect> expected;
};

TEST(ChangedRects, MergesTilesIntoFewRectangles) {
  // Tiles 3 and 6 give one run of four tiles, 32 pixels wide, taking in the unchanged 4 and 5,
  // while 3 and 12 stay two. Rows join only when their spans are equal.
  const MergeCase cases[] = {
      {"nothing changed", {}, {}},
      {"one tile", {{3, 2}}, {{24, 16, 8, 8}}},
      {"near neighbours on a row are one run", {{3, 2}, {6, 2}}, {{24, 16, 32, 8}}},
      {"far ones stay apart", {{3, 2}, {12, 2}}, {{24, 16, 8, 8}, {96, 16, 8, 8}}},
      {"the same span on rows below grows one rectangle",
       {{3, 1}, {4, 1}, {3, 2}, {4, 2}, {3, 3}, {4, 3}},
       {{24, 8, 16, 24}}},
      {"a different span starts another", {{3, 1}, {3, 2}, {4, 2}}, {{24, 8, 8, 8}, {24, 16, 16, 8}}},
      {"runs across a word of tiles", {{63, 0}, {64, 0}}, {{504, 0, 16, 8}}},
      {"the last row and column are clipped to the picture", {{99, 71}}, {{792, 568, 4, 4}}},
  };
  for (const MergeCase& c : cases) {
    // 796 and 572 are both 4 short of a multiple of 8, so tile (99, 71) keeps only 4 x 4 pixels.
    Tiles tiles(796, 572);
    for (const auto& [column, row] : c.tiles) tiles.set(column, row);
    const ChangedRects rects = tiles.collect();
    EXPECT_FALSE(rects.whole()) << c.name;
    EXPECT_EQ(rects.none(), c.expected.empty()) << c.name;
    EXPECT_EQ(listed(rects), c.expected) << c.name;
  }
}

TEST(ChangedRects, TooManyRunsBecomeOneSpanARow) {
  // Two runs a row that never line up with the row above: more runs than rectangles.
  Tiles tiles(800, 576);
  // Even rows set tiles 0 and 30, odd rows 10 and 40: 120 runs in all. Joined per row, each span
  // is 31 tiles, or 248 pixels, starting at x 0 or 80.
  for (int row = 0; row < 60; ++row) tiles.set(row % 2 * 10, row).set(30 + row % 2 * 10, row);
  const ChangedRects rects = tiles.collect();
  ASSERT_FALSE(rects.whole());
  ASSERT_EQ(rects.count(), 60);
  EXPECT_EQ(rects[0], (PixelRect{0, 0, 248, 8}));
  EXPECT_EQ(rects[1], (PixelRect{80, 8, 248, 8}));
}

TEST(ChangedRects, TooManySpansOrMostOfThePictureIsTheWhole) {
  Tiles alternating(800, 1600);
  // Only 200 of 20000 tiles change, but neighbouring rows never share a span, so it is the number
  // of rectangles that forces the whole.
  for (int row = 0; row < 200; ++row) alternating.set(row % 2, row);
  EXPECT_TRUE(alternating.collect().whole());

  Tiles most(800, 576);
  for (int row = 0; row < 72; ++row) {
    // These tiles would merge into a single 640 x 576 rectangle; here the share covered, 80 of 100
    // columns, decides.
    for (int column = 0; column < 80; ++column) most.set(column, row);
  }
  EXPECT_TRUE(most.collect().whole());
}

// ---- the back buffer's tiles -------------------------------------------------------------

constexpr int WIDTH = 100;  // neither side a whole number of tiles
// Gives 13 x 8 tiles, the last column and the last row each 4 pixels deep.
constexpr int HEIGHT = 60;

void fill(uint32_t* dst, uint32_t colour, size_t n) { std::fill(dst, dst + n, colour); }

// Sends what take_changes reports from the picture to the shown copy, as presenting does.
void present(runtime::DirtyTiles& tiles, const runtime::Picture& picture, runtime::Picture& shown) {
  ChangedRects rects;
  tiles.take_changes(rects);
  // Checked before the list, since a whole change is copied outright and not through rectangles.
  if (rects.whole()) {
    shown.pixels = picture.pixels;
    return;
  }
  for (int i = 0; i < rects.count(); ++i) {
    const PixelRect& r = rects[i];
    // Relies on rectangles being clipped to the picture: a wider one would run on into the next
    // row, and a taller one past the end of the pixels.
    for (int y = r.y; y < r.y + r.h; ++y) {
      const auto from = picture.pixels.begin() + static_cast<ptrdiff_t>(y) * WIDTH + r.x;
      std::copy(from, from + r.w, shown.pixels.begin() + static_cast<ptrdiff_t>(y) * WIDTH + r.x);
    }
  }
}

runtime::Picture blank() {
  runtime::Picture p;
  p.width = WIDTH;
  p.height = HEIGHT;
  p.pixels.assign(static_cast<size_t>(WIDTH) * HEIGHT, 0);
  return p;
}

TEST(DirtyTilesChanges, FirstTheWholeThenWhatWasDrawnOrCleared) {
  runtime::DirtyTiles tiles;
  runtime::Picture picture = blank();
  tiles.resize(WIDTH, HEIGHT);
  ChangedRects rects;
  tiles.take_changes(rects);
  EXPECT_TRUE(rects.whole()) << "a new buffer";
  tiles.clear(picture, 0xFF000000u, fill);
  tiles.take_changes(rects);
  EXPECT_TRUE(rects.whole()) << "a clear of the whole";
  tiles.take_changes(rects);
  EXPECT_TRUE(rects.none()) << "nothing since";
  // The end coordinates are exclusive, so this marks the single pixel (9, 9), which lies in the
  // tile starting at (8, 8).
  tiles.mark(9, 9, 10, 10);
  tiles.take_changes(rects);
  EXPECT_EQ(listed(rects), (std::vector<PixelRect>{{8, 8, 8, 8}})) << "a pixel drawn";
  // The colour is the same as last time, so only the tile marked since then changes back, and it
  // is reported along with the new mark.
  tiles.clear(picture, 0xFF000000u, fill);
  tiles.mark(99, 59, 100, 60);
  tiles.take_changes(rects);
  EXPECT_EQ(listed(rects), (std::vector<PixelRect>{{8, 8, 8, 8}, {96, 56, 4, 4}}))
      << "the old pixel cleared away, a new one in the corner";
  tiles.clear(picture, 0xFF102030u, fill);
  tiles.take_changes(rects);
  EXPECT_TRUE(rects.whole()) << "a clear to another colour fills the whole";
}

TEST(DirtyTilesChanges, APictureKeptUpToDateByTheChangesIsThePicture) {
  // A fixed seed, so a failing frame number can be reproduced.
  std::mt19937 rng(24);
  auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  runtime::DirtyTiles tiles;
  runtime::Picture picture = blank();
  runtime::Picture shown = blank();
  tiles.resize(WIDTH, HEIGHT);
  // Repeating one colour makes most clears keep the background, while the fourth entry still
  // brings in changes of colour.
  const uint32_t backgrounds[] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF203040u};
  for (int frame = 0; frame < 2000; ++frame) {
    tiles.clear(picture, backgrounds[below(4)], fill);
    for (int drawn = below(8); drawn > 0; --drawn) {  // a few small sprites
      const int x = below(WIDTH), y = below(HEIGHT);
      // Sprites are 1 to 20 pixels wide and 1 to 12 high before being cut at the picture's edges.
      const int x_end = std::min(WIDTH, x + 1 + below(20)), y_end = std::min(HEIGHT, y + 1 + below(12));
      const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(rng() & 0xFFFFFF);
      for (int row = y; row < y_end; ++row) {
        std::fill_n(picture.pixels.begin() + static_cast<ptrdiff_t>(row) * WIDTH + x, x_end - x, colour);
      }
      // Takes the same half-open box as the loop above, so every pixel written is covered by a
      // mark.
      tiles.mark(x, y, x_end, y_end);
    }
    // Changes of a skipped frame are not taken, so they must carry over into the next report or
    // the shown copy would stay stale there.
    if (below(4) == 0) continue;  // a frame never shown (the display was away)
    present(tiles, picture, shown);
    // Compares every pixel, so a change left out of the report fails here; reporting too much
    // would not.
    ASSERT_EQ(shown.pixels, picture.pixels) << "frame " << frame;
  }
}

}  // namespace
