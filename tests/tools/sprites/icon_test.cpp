// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The desktop icon: one cell scaled in whole-pixel blocks, transparent where the cell is empty,
// and the icon the build drew from the ship.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "runtime/png_codec.h"
#include "tools/sprites/sprite_sheet.h"
#include "tools/sprites/sprite_source.h"

namespace {

using namespace tools::sprites;

constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREEN = 0xFF00FF00u;

// A 2 x 2 cell "pair": red top-left, green bottom-right, the rest empty.
SpriteSource pair_source() {
  SpriteSource source;
  source.sheets = parse_sheets("sheet tiny out/tiny.png 4 2 2 2 black\n", "sheets.txt");
  parse_cells("sheet tiny\ncolour r 255 0 0\ncolour g 0 255 0\ncell 1 0 pair\nr.\n.g\n",
              "fixture.spr", source);
  return source;
}

TEST(SpriteIcon, EachCellPixelBecomesACrispBlock) {
  const runtime::Picture icon = draw_icon(pair_source(), "pair", 8);
  ASSERT_EQ(icon.width, 8);
  ASSERT_EQ(icon.height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t expected = (x < 4 && y < 4) ? RED : (x >= 4 && y >= 4) ? GREEN : 0u;
      ASSERT_EQ(icon.at(x, y), expected) << x << "," << y;
    }
  }
}

TEST(SpriteIcon, UnknownCellsAndUnevenSizesAreErrors) {
  const SpriteSource source = pair_source();
  for (const auto& [cell, size, message] :
       {std::tuple{"ship", 8, "no cell is named 'ship'"},
        std::tuple{"pair", 7, "7 pixels is no whole multiple of 'pair' (2 pixels)"},
        std::tuple{"pair", 0, "0 pixels is no whole multiple"}}) {
    try {
      draw_icon(source, cell, size);
      ADD_FAILURE() << cell << " " << size << " drew an icon";
    } catch (const SourceError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

TEST(SpriteIcon, TheBuiltIconsAreTheShipOnATransparentGround) {
  for (const int size : {32, 64, 128, 256}) {
    const std::string path = std::string(ICON_DIR) + "/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/apps/" + APP_ID + ".png";
    runtime::Picture icon;
    ASSERT_TRUE(runtime::read_png(path, icon)) << path;
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    EXPECT_EQ(icon.at(0, 0) >> 24, 0u) << "corner of " << size << " is not transparent";
    int opaque = 0;
    for (const uint32_t pixel : icon.pixels) opaque += (pixel >> 24) == 0xFF;
    // The ship fills a good part of its 16 x 16 cell, in blocks of (size / 16)^2 pixels.
    const int block = (size / 16) * (size / 16);
    EXPECT_EQ(opaque % block, 0) << size;
    EXPECT_GT(opaque, size * size / 4) << size;
    const runtime::Picture expected = draw_icon(load_sources(SPRITE_SOURCE_DIR), "ship_rest", size);
    EXPECT_EQ(icon.pixels, expected.pixels) << size;
  }
}

}  // namespace
