// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The pictures the build drew into the run folder: their sizes, every sprite the game uses
// actually visible, pure black kept for transparency, animations that animate and the HUD
// frames see-through where the red bars go.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/overlay.h"
#include "runtime/png_codec.h"

namespace {

// Loads the built PNGs with built() and cuts sheet cells out of them by the ids the game uses:
// tile() for the 16-pixel sheet, small() for the 8-pixel one. The resulting CellView reduces a
// cell to a count of visible pixels, a mean brightness or a list of pixels, and the tests compare
// those figures between frames rather than against stored pictures. A CellView refers to its
// Picture without copying it, so the picture has to stay in a local variable while views are in
// use. Pixels are packed as 0xAARRGGBB. The font and the life bar frames are read straight from
// their pictures, by alpha.
constexpr int TILE_CELL = 16;  // pixels of one tile-sheet cell in the file (32 after the resize)
constexpr int TILE_COLUMNS = 18;
constexpr int SMALL_CELL = 8;
constexpr int SMALL_COLUMNS = 4;
constexpr int SMALL_FIRST_ID = 1000;

// A failed read is recorded as a test failure that names the file; the picture is returned either
// way.
runtime::Picture built(const std::string& name) {
  runtime::Picture picture;
  EXPECT_TRUE(runtime::read_png(std::string(GAME_IMG_DIR) + "/" + name, picture)) << name;
  return picture;
}

int red(uint32_t p) { return (p >> 16) & 0xFF; }
int green(uint32_t p) { return (p >> 8) & 0xFF; }
int blue(uint32_t p) { return p & 0xFF; }
int alpha(uint32_t p) { return p >> 24; }
// Ignores alpha, so 0xFF000000 and 0x00000000 both count as empty.
bool pure_black(uint32_t p) { return (p & 0xFFFFFFu) == 0; }

// One cell of a sheet, cut the way the game cuts it.
struct CellView {
  const runtime::Picture& sheet;
  int left, top, size;
  uint32_t at(int x, int y) const { return sheet.at(left + x, top + y); }
  int lit_pixels() const {
    int count = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) count += !pure_black(at(x, y));
    return count;
  }
  // Mean of r + g + b over the pixels that show.
  double brightness() const {
    double sum = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const uint32_t p = at(x, y);
        if (!pure_black(p)) sum += red(p) + green(p) + blue(p);
      }
    return lit_pixels() ? sum / lit_pixels() : 0;
  }
  // Row by row from the top left. Pure black is stored as 0 whatever its alpha, so two cells that
  // look the same in the game compare equal.
  std::vector<uint32_t> pixels() const {
    std::vector<uint32_t> result;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) result.push_back(pure_black(at(x, y)) ? 0 : at(x, y));
    return result;
  }
};

// Ids run along the rows: tile 22 is column 4 of row 1, so its corner is at (64, 16).
CellView tile(const runtime::Picture& sheet, int id) {
  return {sheet, TILE_CELL * (id % TILE_COLUMNS), TILE_CELL * (id / TILE_COLUMNS), TILE_CELL};
}

// Ids here start at 1000, and a smaller one would give a negative position. Cell 1013 has index
// 13, which is column 1 of row 3, with its corner at (8, 24).
CellView small(const runtime::Picture& sheet, int id) {
  const int index = id - SMALL_FIRST_ID;
  return {sheet, SMALL_CELL * (index % SMALL_COLUMNS), SMALL_CELL * (index / SMALL_COLUMNS),
          SMALL_CELL};
}

// Both ends are included; a first above last gives an empty list.
std::vector<int> range(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

struct EnemyKind {
  const char* name;
  // The animation takes this id and the three after it.
  int first_frame;
};

// A kind added here is picked up by the visibility, centring and animation tests alike. The order
// has no meaning, but each entry needs four consecutive tiles: the scout fighter takes 18 to 21
// and the wave fighter starts at 22.
const std::vector<EnemyKind> ENEMIES{
    {"scout fighter", 18},    {"wave fighter", 22}, {"dart", 26},          {"ground turret", 36},
    {"homing drone", 40},     {"spinner mine", 44}, {"heavy carrier", 54}, {"capsule carrier", 58},
    {"armoured cruiser", 72}, {"orb sentinel", 76}};

// The player, enemy, explosion and item tiles that must not be blank. Gaps in the numbering are
// left out on purpose of the check: a tile not listed here may be empty.
std::vector<int> used_tiles() {
  std::vector<int> ids{0, 1, 2, 3, 51, 52, 53};
  for (const EnemyKind& kind : ENEMIES) {
    for (int frame = 0; frame < 4; ++frame) ids.push_back(kind.first_frame + frame);
  }
  for (int id : range(162, 166)) ids.push_back(id);
  for (int id : range(180, 197)) ids.push_back(id);
  return ids;
}

// Cell 1019 is skipped, so it may be blank without failing a test.
std::vector<int> used_small_cells() {
  std::vector<int> ids = range(1000, 1018);
  for (int id : range(1020, 1035)) ids.push_back(id);
  return ids;
}

TEST(BuiltSheets, PicturesHaveTheSizesTheGameCuts) {
  // The sheet sizes are whole numbers of cells: 288 x 512 is 18 columns by 32 rows of 16 pixels,
  // and 32 x 128 is 4 columns by 16 rows of 8.
  const struct {
    const char* name;
    int width, height;
  } expected[]{{"tile_4_32.png", 288, 512},
               {"cooli2.png", 32, 128},
               {"life_bar.png", 116, 9},
               {"life_bar2.png", 116, 9}};
  for (const auto& file : expected) {
    const runtime::Picture picture = built(file.name);
    EXPECT_EQ(picture.width, file.width) << file.name;
    EXPECT_EQ(picture.height, file.height) << file.name;
  }
}

// The overlay font as the overlays cut it: 6 x 8 cells, 16 to a row, every character from '!'
// to '_' and the middle dot drawn (white, opaque), the space empty, the glyphs' last column
// and row left as spacing.
TEST(BuiltSheets, TheOverlayFontHasEveryGlyphTheOverlaysDraw) {
  const runtime::Picture font = built("font.png");
  ASSERT_EQ(font.width, 16 * runtime::FONT_CELL_WIDTH);
  ASSERT_EQ(font.height, 5 * runtime::FONT_CELL_HEIGHT);
  // Counts the non-transparent pixels of one cell, either inside the glyph area or, with
  // spacing_only, in the last column and row. Splitting the two lets one loop show that a glyph is
  // drawn and that it does not touch its neighbour.
  const auto lit = [&font](int cell, bool spacing_only) {
    const int x0 = (cell % 16) * runtime::FONT_CELL_WIDTH;
    const int y0 = (cell / 16) * runtime::FONT_CELL_HEIGHT;
    int count = 0;
    for (int y = 0; y < runtime::FONT_CELL_HEIGHT; ++y) {
      for (int x = 0; x < runtime::FONT_CELL_WIDTH; ++x) {
        const bool spacing = x == runtime::FONT_CELL_WIDTH - 1 || y == runtime::FONT_CELL_HEIGHT - 1;
        if (spacing == spacing_only && (font.at(x0 + x, y0 + y) >> 24) != 0) ++count;
      }
    }
    return count;
  };
  EXPECT_EQ(lit(0, false), 0);  // the space
  // Cell n holds character 32 + n, so 33 is 'A' and 63 is '_'. Cell 64 breaks the pattern: it is
  // the middle dot, although a failure reports it as character 96.
  for (int cell = 1; cell <= 64; ++cell) {
    EXPECT_GT(lit(cell, false), 0) << "character " << 32 + cell;
    EXPECT_EQ(lit(cell, true), 0) << "character " << 32 + cell;
  }
}

TEST(BuiltSheets, TileSheetScalesEvenlyToTheGamesAtlas) {
  const runtime::Picture sheet = built("tile_4_32.png");
  // The atlas is 576 x 1024, twice the file in both directions, so a pixel becomes a 2 x 2 block.
  // A remainder would mean blocks of uneven size.
  EXPECT_EQ(576 % sheet.width, 0);
  EXPECT_EQ(1024 % sheet.height, 0);
  EXPECT_EQ(sheet.width / TILE_COLUMNS, TILE_CELL);
}

TEST(BuiltSheets, EverySpriteTheGameUsesShows) {
  const runtime::Picture tiles = built("tile_4_32.png");
  for (int id : used_tiles()) EXPECT_GT(tile(tiles, id).lit_pixels(), 0) << "tile " << id;
  const runtime::Picture cells = built("cooli2.png");
  for (int id : used_small_cells()) EXPECT_GT(small(cells, id).lit_pixels(), 0) << "cell " << id;
}

// The game makes pure black transparent and everything else opaque: a half-transparent or
// alpha-0 coloured pixel in a sheet would show differently in the game than in the file.
TEST(BuiltSheets, SheetPixelsAreEitherPureBlackOrOpaque) {
  for (const char* name : {"tile_4_32.png", "cooli2.png"}) {
    const runtime::Picture sheet = built(name);
    int mixed = 0;
    // Counted over the whole sheet so that a bad sheet gives one failure with a total, not one per
    // pixel.
    for (const uint32_t p : sheet.pixels) mixed += !pure_black(p) && alpha(p) != 255;
    EXPECT_EQ(mixed, 0) << name;
  }
}

TEST(BuiltSheets, EnemiesFillTheirCellsAroundTheCentre) {
  const runtime::Picture tiles = built("tile_4_32.png");
  std::vector<EnemyKind> bodies = ENEMIES;
  // The ship joins a copy of the list, so it gets the same body checks without being treated as an
  // enemy elsewhere.
  bodies.push_back({"player ship", 1});
  for (const EnemyKind& kind : bodies) {
    const CellView cell = tile(tiles, kind.first_frame);
    // The bounds start inside out, so the first visible pixel sets all four. An empty cell keeps
    // left at 16 and right at -1, a width of -16, and fails the checks below.
    int left = TILE_CELL, right = -1, top = TILE_CELL, bottom = -1;
    for (int y = 0; y < TILE_CELL; ++y)
      for (int x = 0; x < TILE_CELL; ++x)
        if (!pure_black(cell.at(x, y))) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // The hit circles are about 14 of 16 wide: the body should cover most of that.
    EXPECT_GE(right - left + 1, 12) << kind.name;
    EXPECT_GE(bottom - top + 1, 9) << kind.name;
    // The centre of 16 pixels numbered 0 to 15 is 7.5. A body in columns 1 to 12 has its middle at
    // 6.5 and passes; one in columns 0 to 11 has it at 5.5, two off, and fails.
    const double middle = (TILE_CELL - 1) / 2.0;
    EXPECT_LE(std::abs((left + right) / 2.0 - middle), 1.5) << kind.name;
    EXPECT_LE(std::abs((top + bottom) / 2.0 - middle), 1.5) << kind.name;
  }
}

TEST(BuiltSheets, EnemyKindsLookDifferentAndAnimate) {
  const runtime::Picture tiles = built("tile_4_32.png");
  for (size_t a = 0; a < ENEMIES.size(); ++a) {
    const auto first = tile(tiles, ENEMIES[a].first_frame).pixels();
    bool animates = false;
    for (int frame = 1; frame < 4; ++frame) {
      // One frame that differs from the first is enough, so repeated frames within a loop are
      // allowed.
      animates |= tile(tiles, ENEMIES[a].first_frame + frame).pixels() != first;
    }
    EXPECT_TRUE(animates) << ENEMIES[a].name;
    // Starting at a + 1 compares each pair of kinds once and never a kind with itself.
    for (size_t b = a + 1; b < ENEMIES.size(); ++b) {
      EXPECT_NE(first, tile(tiles, ENEMIES[b].first_frame).pixels())
          << ENEMIES[a].name << " / " << ENEMIES[b].name;
    }
  }
}

TEST(BuiltSheets, ShipChargeAndCapsuleLoopsChangeFrameToFrame) {
  const runtime::Picture tiles = built("tile_4_32.png");
  for (const auto& [first, last] : {std::pair{1, 3}, std::pair{51, 53}}) {
    // Compares neighbours only: frames 1 and 3 may be the same picture, as in a loop that swings
    // back and forth.
    for (int id = first; id < last; ++id) {
      EXPECT_NE(tile(tiles, id).pixels(), tile(tiles, id + 1).pixels()) << id;
    }
  }
}

TEST(BuiltSheets, PowerUpItemsLightUpWhenHighlighted) {
  const runtime::Picture tiles = built("tile_4_32.png");
  // Six items of three tiles each: the resting picture, then two highlighted ones. Both are
  // measured against the resting tile and not against each other.
  for (int rest = 180; rest <= 195; rest += 3) {
    const CellView at_rest = tile(tiles, rest);
    for (int lit = rest + 1; lit <= rest + 2; ++lit) {
      EXPECT_GT(tile(tiles, lit).brightness(), at_rest.brightness()) << lit;
    }
    // Each item has its own picture, not just its own colour.
    for (int other = rest + 3; other <= 195; other += 3) {
      EXPECT_NE(at_rest.pixels(), tile(tiles, other).pixels()) << rest << " / " << other;
    }
  }
}

TEST(BuiltSheets, ExplosionGrowsThenFades) {
  const runtime::Picture tiles = built("tile_4_32.png");
  // Tile 164 is the turning point: the visible area grows up to it, and from there the brightness
  // falls while the area is left free.
  EXPECT_LT(tile(tiles, 162).lit_pixels(), tile(tiles, 163).lit_pixels());
  EXPECT_LT(tile(tiles, 163).lit_pixels(), tile(tiles, 164).lit_pixels());
  EXPECT_GT(tile(tiles, 164).brightness(), tile(tiles, 165).brightness());
  EXPECT_GT(tile(tiles, 165).brightness(), tile(tiles, 166).brightness());
}

TEST(BuiltSheets, ExhaustPuffFadesOut) {
  const runtime::Picture cells = built("cooli2.png");
  // Covers cells 1012 to 1017 in five steps, each strictly darker than the one before.
  for (int id = 1012; id < 1017; ++id) {
    EXPECT_GT(small(cells, id).brightness(), small(cells, id + 1).brightness()) << id;
  }
}

TEST(BuiltSheets, StarClassesGoFromDimToBright) {
  const runtime::Picture cells = built("cooli2.png");
  // Four classes of four cells, each judged by its first cell: 1020, 1024, 1028 and 1032. Mean
  // brightness times visible pixels is the total light, so a star may rank higher by being larger
  // as well as by being brighter.
  for (int first = 1020; first < 1032; first += 4) {
    EXPECT_LT(small(cells, first).brightness() * small(cells, first).lit_pixels(),
              small(cells, first + 4).brightness() * small(cells, first + 4).lit_pixels())
        << first;
  }
}

// Drawn at (1, 1) and (1, 12), the frames must leave the bars' pixels (screen columns 4..103,
// rows 5..6 and 16..17, so picture columns 3..102, rows 4..5) see-through and enclose them.
TEST(BuiltSheets, LifeBarFramesAreSeeThroughWhereTheBarsGo) {
  constexpr int BAR_LEFT = 3, BAR_RIGHT = 102, BAR_TOP = 4, BAR_BOTTOM = 5;
  for (const char* name : {"life_bar.png", "life_bar2.png"}) {
    const runtime::Picture frame = built(name);
    ASSERT_GT(frame.width, BAR_RIGHT + 1) << name;
    ASSERT_GT(frame.height, BAR_BOTTOM + 1) << name;
    for (int x = BAR_LEFT; x <= BAR_RIGHT; ++x) {
      bool opaque_above = false, opaque_below = false;
      for (int y = 0; y < frame.height; ++y) {
        const int a = alpha(frame.at(x, y));
        if (y >= BAR_TOP && y <= BAR_BOTTOM) {
          // Partly transparent is enough here; only full opacity would hide the bar.
          EXPECT_LT(a, 255) << name << " " << x << "," << y;
        }
        // The flags collect over the column, so one opaque pixel above and one below suffice,
        // wherever the border runs.
        if (y < BAR_TOP) opaque_above |= a == 255;
        if (y > BAR_BOTTOM) opaque_below |= a == 255;
      }
      EXPECT_TRUE(opaque_above && opaque_below) << name << " column " << x;
    }
    for (int y = BAR_TOP; y <= BAR_BOTTOM; ++y) {
      // The side walls are tested three columns beyond the bar's ends, at columns 0 and 105, on
      // the bar's own rows.
      EXPECT_EQ(alpha(frame.at(BAR_LEFT - 3, y)), 255) << name;
      EXPECT_EQ(alpha(frame.at(BAR_RIGHT + 3, y)), 255) << name;
    }
    EXPECT_EQ(alpha(frame.at(0, 0)), 0) << name << ": rounded corner";
  }
}

}  // namespace
