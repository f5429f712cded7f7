// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The title picture: its layout drawn from cells and the font, a mistake named by file and line,
// and written as an indexed PNG that reads back as drawn; the project's own layout builds.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "runtime/png_codec.h"
#include "runtime/temp_dir.h"
#include "tools/sprites/sprite_source.h"
#include "tools/sprites/title_picture.h"

namespace {

using namespace tools::sprites;

constexpr uint32_t NAVY = 0xFF060816u;
constexpr uint32_t RED = 0xFFFF0000u;

// A 2 x 2 cell "pair" (red top-left, the rest empty) and a font of two 2 x 2 glyphs: 'A' (its
// top row) and the middle dot (its bottom-right pixel).
SpriteSource fixture() {
  SpriteSource source;
  source.sheets = parse_sheets(
      "sheet tiny out/tiny.png 4 2 2 2 black\nsheet font out/font.png 32 10 2 2 alpha\n",
      "sheets.txt");
  parse_cells("sheet tiny\ncolour r 255 0 0\ncell 1 0 pair\nr.\n..\n", "tiny.spr", source);
  parse_cells(
      "sheet font\ncolour w 255 255 255 255\ncell 1 2 glyph_65\nww\n..\n"
      "cell 0 4 middle_dot\n..\n.w\n",
      "font.spr", source);
  return source;
}

TEST(TitlePicture, CellsPointsAndWordsLandWhereTheLayoutSays) {
  const runtime::Picture title = draw_title(fixture(),
                                            "# a comment\n"
                                            "picture 8 6 6 8 22\n"
                                            "point 7 5 255 0 0\n"
                                            "cell pair 0 0 2\n"
                                            "text centre 4 1 0 255 0 A\u00b7A\n",
                                            "title.txt");
  ASSERT_EQ(title.width, 8);
  ASSERT_EQ(title.height, 6);
  const uint32_t green = 0xFF00FF00u;
  for (const auto& [x, y, colour] : {std::tuple{0, 0, RED},
                                     {1, 1, RED},
                                     {2, 0, NAVY},
                                     {7, 5, RED},
                                     {1, 4, green},
                                     {2, 4, green},
                                     {4, 5, green},
                                     {3, 4, NAVY},
                                     {5, 4, green},
                                     {6, 4, green}}) {
    EXPECT_EQ(title.at(x, y), colour) << x << "," << y;
  }
}

TEST(TitlePicture, AMistakeIsNamedByItsLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"point 1 1 0 0 0\n", "title.txt:1: the picture line comes first"},
      {"picture 8 6 0 0 0\ncell ship 0 0 1\n", "title.txt:2: no cell is named 'ship'"},
      {"picture 8 6 0 0 0\ncell pair 7 0 2\n", "title.txt:2: 'pair' falls outside the picture"},
      {"picture 8 6 0 0 0\npoint 8 0 0 0 0\n", "title.txt:2: a number from 0 to 7 expected"},
      {"picture 8 6 0 0 0\ntext centre 0 1 0 0 0 AAAAA\n", "title.txt:2: outside the picture"},
      {"picture 8 6 0 0 0\ntext centre 0 1 0 0 0 B\n", "title.txt:2: the font has no 'B'"},
      {"picture 8 6 0 0 0\nsprite pair 0 0 1\n",
       "title.txt:2: 'sprite' is no line of a title picture"},
      {"# nothing\n", "title.txt: no picture line"},
  };
  for (const auto& [layout, message] : cases) {
    try {
      draw_title(fixture(), layout, "title.txt");
      ADD_FAILURE() << "no error for: " << layout;
    } catch (const SourceError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

// The colour type and bit depth a PNG file says it holds.
std::pair<int, int> png_kind(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(26, '\0');
  in.read(head.data(), 26);
  return {static_cast<unsigned char>(head[25]), static_cast<unsigned char>(head[24])};
}

TEST(TitlePicture, WrittenIndexedAndReadBackAsDrawn) {
  runtime_test::TempDir dir;
  const runtime::Picture title =
      draw_title(fixture(), "picture 8 6 6 8 22\ncell pair 0 0 2\n", "title.txt");
  ASSERT_TRUE(write_indexed_png(dir.file("title.png"), title));
  EXPECT_EQ(png_kind(dir.file("title.png")), std::pair(PNG_COLOR_TYPE_PALETTE, 1));  // 2 colours
  runtime::Picture back;
  ASSERT_TRUE(runtime::read_png(dir.file("title.png"), back));
  EXPECT_EQ(back.width, 8);
  EXPECT_EQ(back.pixels, title.pixels);
  EXPECT_FALSE(write_indexed_png(dir.file("no/such/folder/title.png"), title));
}

TEST(TitlePicture, TheGamesOwnLayoutDrawsAnIndexedPicture) {
  runtime_test::TempDir dir;
  std::ifstream in(SPRITE_SOURCE_DIR "/title.txt");
  std::ostringstream layout;
  layout << in.rdbuf();
  const runtime::Picture title =
      draw_title(load_sources(SPRITE_SOURCE_DIR), layout.str(), "title.txt");
  EXPECT_EQ(title.width * 4, 800);  // shown four times as large over the 800 x 576 picture
  EXPECT_EQ(title.height * 4, 576);
  ASSERT_TRUE(write_indexed_png(dir.file("title.png"), title));
  EXPECT_EQ(png_kind(dir.file("title.png")).first, PNG_COLOR_TYPE_PALETTE);
}

}  // namespace
