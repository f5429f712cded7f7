// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The pixel-art text format: small fixtures parsed to pixels, the copy changes, and the
// file:line messages a person editing a sprite gets for each kind of mistake.
#include "tools/sprites/sprite_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/sprites/sprite_sheet.h"

namespace {

using namespace tools::sprites;

// Feeds small texts to the sprite parser and checks the pixels or the message that come back. The
// sheets must be parsed first, because parse_cells looks up a cell's size, bounds and kind of
// transparency in the SpriteSource it is given and adds the cells to that same object;
// fixture_source and parsed keep this order. build_sheets then paints the cells into whole
// pictures. Mistakes surface as a SourceError whose text starts with file and line, and the error
// tests compare only that start.
constexpr const char* FIXTURE_SHEETS =
    "# two tiny sheets\n"
    "sheet tiny  out/tiny.png  4 2 2 2 black\n"
    "sheet glass out/glass.png 2 2 2 2 alpha\n";

// Packed as 0xAARRGGBB. A colour line without a fourth number is fully opaque, hence the leading
// FF.
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BLUE = 0xFF0000FFu;

SpriteSource fixture_source() {
  SpriteSource source;
  source.sheets = parse_sheets(FIXTURE_SHEETS, "sheets.txt");
  return source;
}

SpriteSource parsed(const std::string& cells) {
  SpriteSource source = fixture_source();
  parse_cells(cells, "fixture.spr", source);
  return source;
}

// The text "no error" matches no expected message, so a mistake that the parser lets through fails
// the test.
std::string error_of(const std::string& cells) {
  try {
    parsed(cells);
  } catch (const SourceError& error) {
    return error.what();
  }
  return "no error";
}

TEST(SpriteSource, SheetDeclarationsGiveSizesCellsAndTransparency) {
  const auto sheets = parse_sheets(FIXTURE_SHEETS, "sheets.txt");
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].name, "tiny");
  EXPECT_EQ(sheets[0].file, "out/tiny.png");
  EXPECT_EQ(sheets[0].width, 4);
  EXPECT_EQ(sheets[0].height, 2);
  EXPECT_EQ(sheets[0].cell_width, 2);
  EXPECT_EQ(sheets[0].transparency, Transparency::BLACK);
  EXPECT_EQ(sheets[1].transparency, Transparency::ALPHA);
  EXPECT_EQ(sheets[1].where, "sheets.txt:3");
}

TEST(SpriteSource, GridKeysBecomePixelsAndDotsStayEmpty) {
  const SpriteSource source = parsed(
      "sheet tiny\n"
      "colour r 255 0 0\n"
      "colour g 0 255 0\n"
      "# the right-hand cell, indented rows are fine\n"
      "cell 1 0 pair\n"
      "  r.\n"
      "  .g\n");
  ASSERT_EQ(source.cells.size(), 1u);
  const Cell& cell = source.cells[0];
  EXPECT_EQ(cell.column, 1);
  EXPECT_EQ(cell.row, 0);
  // A cell is located by its header line, not by its first row of pixels, and the comment above it
  // counts.
  EXPECT_EQ(cell.where, "fixture.spr:5");
  EXPECT_EQ(cell.pixels, (std::vector<uint32_t>{RED, 0, 0, GREEN}));

  const auto sheets = build_sheets(source);
  ASSERT_EQ(sheets.size(), 2u);
  // Column 1 of 2-pixel cells starts at x = 2 of a sheet 4 wide, so the cell's rows land at the
  // end of each sheet row: 0 0 RED 0, then 0 0 0 GREEN.
  EXPECT_EQ(sheets[0].picture.pixels, (std::vector<uint32_t>{0, 0, RED, 0, 0, 0, 0, GREEN}));
  // A sheet without cells is still built, as fully transparent pixels.
  EXPECT_EQ(sheets[1].picture.pixels, (std::vector<uint32_t>(4, 0)));
}

TEST(SpriteSource, AlphaSheetKeepsTheAlphaOfEachColour) {
  const SpriteSource source = parsed(
      "sheet glass\n"
      "colour t 10 20 30 110\n"
      "colour b 0 0 0\n"
      "cell 0 0 pane\n"
      "tb\n"
      "..\n");
  // The alpha 110 is 6E and the colour 10 20 30 is 0A 14 1E, stored unscaled by the alpha. Pure
  // black is a valid colour on an alpha sheet, while a black-transparency sheet rejects it.
  EXPECT_EQ(source.cells[0].pixels, (std::vector<uint32_t>{0x6E0A141Eu, 0xFF000000u, 0, 0}));
}

struct CopyCase {
  // Appended to the copy line as it stands; an empty string makes a plain copy.
  std::string changes;
  std::vector<uint32_t> expected;  // the copy's 2 x 2 pixels
};

class SpriteCopy : public ::testing::TestWithParam<CopyCase> {};

// The source cell is  r g
//                     b .
TEST_P(SpriteCopy, ChangesApplyInOrder) {
  const SpriteSource source = parsed(
      "sheet tiny\n"
      "colour r 255 0 0\n"
      "colour g 0 255 0\n"
      "colour b 0 0 255\n"
      "cell 0 0 first\n"
      "rg\n"
      "b.\n"
      "cell 1 0 second = first " +
      GetParam().changes + "\n");
  ASSERT_EQ(source.cells.size(), 2u);
  EXPECT_EQ(source.cells[1].pixels, GetParam().expected);
}

// The pairs of one swap act together: "rg gb br" rotates the three colours, whereas applying them
// one after another would turn all of them red. A dot as the target empties the pixel. A shift
// moves right and down for positive numbers, drops what leaves the cell and fills the gap with
// empty pixels, so "0 -1" keeps just the bottom row, moved up.
INSTANTIATE_TEST_SUITE_P(Changes, SpriteCopy,
                         ::testing::Values(CopyCase{"", {RED, GREEN, BLUE, 0}},
                                           CopyCase{"swap rg gr", {GREEN, RED, BLUE, 0}},
                                           CopyCase{"swap rg gb br", {GREEN, BLUE, RED, 0}},
                                           CopyCase{"swap b.", {RED, GREEN, 0, 0}},
                                           CopyCase{"flipx", {GREEN, RED, 0, BLUE}},
                                           CopyCase{"flipy", {BLUE, 0, RED, GREEN}},
                                           CopyCase{"shift 1 0", {0, RED, 0, BLUE}},
                                           CopyCase{"shift 0 -1", {BLUE, 0, 0, 0}},
                                           CopyCase{"flipx swap rb", {GREEN, BLUE, 0, BLUE}}));

struct ErrorCase {
  std::string cells;
  std::string expected;  // the whole start of the message: file:line: and what is wrong
};

class SpriteSourceError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SpriteSourceError, NamesFileLineAndProblem) {
  const std::string message = error_of(GetParam().cells);
  // substr stops at the end of a short message, so one shorter than expected fails the comparison
  // without throwing.
  EXPECT_EQ(message.substr(0, GetParam().expected.size()), GetParam().expected) << message;
}

// The line named depends on the mistake. A bad row is reported at the row, but a cell with too few
// rows at its header. After its two rows a cell is complete, so a third is read as a new statement
// and is unknown. Positions count from 0, which puts column 2 outside a sheet two cells wide.
// Colour keys belong to the sheet they are defined under: in the last case 'r' is known on glass
// but not on tiny.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, SpriteSourceError,
    ::testing::Values(
        ErrorCase{"sheet tiny\ncolour r 9 9 9\ncell 0 0 a\nrq\n..\n",
                  "fixture.spr:4: unknown colour key 'q'"},
        ErrorCase{"sheet tiny\ncolour r 9 9 9\ncell 0 0 a\nr\n..\n",
                  "fixture.spr:4: row has 1 pixels; cells of sheet 'tiny' are 2 wide"},
        ErrorCase{"sheet tiny\ncell 0 0 a\n..\n..\n...\n", "fixture.spr:5: unknown line '...'"},
        ErrorCase{"sheet tiny\ncell 0 0 a\n..\n", "fixture.spr:2: cell 'a' ends after 1 of 2 rows"},
        ErrorCase{"sheet tiny\ncell 2 0 a\n..\n..\n",
                  "fixture.spr:2: cell (2, 0) lies outside sheet 'tiny' (2 x 1 cells)"},
        ErrorCase{"sheet tiny\ncell 0 0 a\n..\n..\n\ncell 0 0 b\n..\n..\n",
                  "fixture.spr:6: cell (0, 0) of sheet 'tiny' is already taken by 'a' at "
                  "fixture.spr:2"},
        ErrorCase{"sheet tiny\ncolour k 0 0 0\n", "fixture.spr:2: pure black is transparent"},
        ErrorCase{"sheet tiny\ncolour k 8 8 16 128\n",
                  "fixture.spr:2: sheet 'tiny' has no alpha channel"},
        ErrorCase{"sheet tiny\ncolour r 300 0 0\n", "fixture.spr:2: red 300 is outside 0..255"},
        ErrorCase{"sheet tiny\ncolour r 9 9 9\ncolour r 8 8 8\n",
                  "fixture.spr:3: key 'r' is already defined at line 2"},
        ErrorCase{"sheet tiny\ncolour . 9 9 9\n", "fixture.spr:2: a colour key is one character"},
        ErrorCase{"sheet nope\n", "fixture.spr:1: unknown sheet 'nope'"},
        ErrorCase{"cell 0 0 a\n..\n..\n", "fixture.spr:1: 'cell' before any 'sheet' line"},
        ErrorCase{"sheet tiny\ncell 0 0 a = b\n", "fixture.spr:2: unknown cell 'b' to copy"},
        ErrorCase{"sheet tiny\ncell 0 0 a\n..\n..\ncell 1 0 b = a spin\n",
                  "fixture.spr:5: unknown change 'spin'"},
        ErrorCase{"sheet glass\ncolour r 9 9 9 9\ncell 0 0 a\nr.\n..\nsheet tiny\ncell 0 0 b\nr.\n"
                  "..\n",
                  "fixture.spr:8: unknown colour key 'r'"}));

TEST(SpriteSource, SheetMistakesNameTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"sheet x f.png 5 2 2 2 black\n", "sheets.txt:1: the sheet is not a whole number of cells"},
      {"\nsheet x f.png 4 2 2 2 shiny\n", "sheets.txt:2: transparency 'shiny'"},
      {"sheet x f.png 4 2 2\n", "sheets.txt:1: write a sheet as"},
      {"sheet x f.png 4 2 2 2 black\nsheet x g.png 4 2 2 2 black\n",
       "sheets.txt:2: sheet 'x' is declared twice"},
  };
  for (const auto& [text, expected] : cases) {
    std::string message = "no error";
    try {
      parse_sheets(text, "sheets.txt");
    } catch (const SourceError& error) {
      message = error.what();
    }
    EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
  }
}

TEST(SpriteSource, TheGamesSourcesLoad) {
  const SpriteSource source = load_sources(SPRITE_SOURCE_DIR);
  // An exact count, so adding or removing a sheet in the game's sources means changing this
  // number. A mistake in those sources throws from load_sources and fails the test before this
  // point.
  EXPECT_EQ(source.sheets.size(), 5u);  // with the overlay font
  EXPECT_FALSE(source.cells.empty());
}

}  // namespace
