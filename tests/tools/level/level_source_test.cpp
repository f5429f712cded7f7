// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Compiling the readable level source: catalogue, keys, grids, helpers, and the messages a
// person gets for mistakes.
#include "tools/level/level_source.h"

#include <gtest/gtest.h>

namespace {

using namespace tools::level;

const char* CATALOGUE = R"(enemy scout   # a comment
  kind striker
  vx -15
  frame 18
  frame_first 18
  frame_last 21
  anim_mode loop
  radius 12
  hp $1
enemy gunner like scout
  behaviour aimed
  shot_frame 1001
key s scout
)";

// A bare bar is a row with no enemies. Waves need exactly 18 rows, so tests use this to fill up
// the ones they do not care about.
std::string empty_rows(int n) {
  std::string rows;
  for (int i = 0; i < n; ++i) rows += "|\n";
  return rows;
}

CompiledLevel compile_one(const std::string& text) { return compile_sources({{"t.lvl", text}}); }

TEST(LevelSource, CatalogueFieldsNamesAndInheritance) {
  // The gunner takes kind, vx, frames, anim_mode and hp from scout and adds behaviour and
  // shot_frame. The placement then replaces the inherited hp of 1 for this cell.
  const auto result = compile_one(std::string(CATALOGUE) + "place gunner 5 7 hp=3\n");
  ASSERT_TRUE(result.errors.empty()) << result.errors.front();
  const MapCell& cell = result.level->at(5, 7);
  EXPECT_EQ(cell.kind, world::KIND_STRIKER);
  EXPECT_EQ(cell.vx, -15.0f);
  EXPECT_EQ(cell.frame_last, 21);
  EXPECT_EQ(cell.anim_mode, 1);
  EXPECT_EQ(cell.behaviour, 1);
  EXPECT_EQ(cell.shot_frame, 1001);
  EXPECT_EQ(cell.hp, 3);  // the placement's own value over the catalogue's
  EXPECT_EQ(result.cells_placed, 1);
  EXPECT_EQ(result.origin_of(5, 7), "t.lvl:14");
}

TEST(LevelSource, GridRowsPlaceKeysFromTheWaveColumn) {
  // The first character after the bar is the wave's own column, so 's' lands in column 100 and
  // 'g', three further on, in 103. Sixteen empty rows put the last grid line in row 18, where the
  // closing bar is not a cell. A key may still be defined between the wave statement and its first
  // row.
  const std::string text = std::string(CATALOGUE) + "wave w at 100\nkey g gunner\n" + "|s..g\n" +
                           empty_rows(16) + "|.s|\n";
  const auto result = compile_one(text);
  ASSERT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.level->at(100, 1).kind, world::KIND_STRIKER);
  EXPECT_EQ(result.level->at(103, 1).behaviour, 1);
  EXPECT_EQ(result.level->at(101, 18).kind, world::KIND_STRIKER);
  EXPECT_EQ(result.cells_placed, 3);
}

TEST(LevelSource, LineAndEveryHelpers) {
  // The line starts at column 10, row 2 and places 3 scouts, each 2 columns and 1 row further on.
  // The second helper includes both end columns and takes the rows in turn: 20 gets row 4, 30 row
  // 9, 40 row 4 again. That makes 3 + 3 cells; both rows in each column would make 9.
  const auto result = compile_one(std::string(CATALOGUE) +
                                  "line scout 10 2 3 2 1\n"
                                  "every gunner from 20 to 40 step 10 rows 4,9\n");
  ASSERT_TRUE(result.errors.empty()) << result.errors.front();
  for (auto [column, row] : {std::pair{10, 2}, {12, 3}, {14, 4}, {20, 4}, {30, 9}, {40, 4}}) {
    EXPECT_NE(result.level->at(column, row).kind, 0) << column << "," << row;
  }
  EXPECT_EQ(result.cells_placed, 6);
}

TEST(LevelSource, NamesAreSharedAcrossFiles) {
  const auto result =
      compile_sources({{"a.lvl", CATALOGUE}, {"b.lvl", "wave w at 1\n|s\n" + empty_rows(17)}});
  ASSERT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.level->at(1, 1).kind, world::KIND_STRIKER);
}

struct ErrorCase {
  std::string text;      // appended to the catalogue (13 lines)
  std::string expected;  // the message, with its place
};

class SourceErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SourceErrors, NameFileAndLine) {
  const auto result = compile_one(std::string(CATALOGUE) + GetParam().text);
  ASSERT_FALSE(result.errors.empty());
  // Only the first message is compared, in full, so a mistake may lead to further errors after it.
  EXPECT_EQ(result.errors.front(), GetParam().expected);
}

// Grid errors also give the character position, counting the bar as 1: in "|s.q" the 'q' is at 4.
// From column 510, "|...s" puts its enemy in 513, one past the map. The line from row 17 reaches
// 19 at its third enemy. An unfinished wave is reported at the statement that interrupts it, but
// at the wave's own line when the text simply ends. A number too long for 64 bits is still
// reported as out of range, with its digits as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceErrors,
    testing::Values(
        ErrorCase{"frobnicate 3\n", "t.lvl:14: unknown statement 'frobnicate'"},
        ErrorCase{"enemy big\n  kind 300\n", "t.lvl:15: kind 300 is outside 0..255"},
        ErrorCase{"enemy big\n  hp 40000\n", "t.lvl:15: hp 40000 is outside -32768..32767"},
        ErrorCase{"enemy big\n  frame -1\n", "t.lvl:15: frame -1 is outside 0..65535"},
        ErrorCase{"enemy big\n  radius 12px\n", "t.lvl:15: '12px' is not a value for radius"},
        ErrorCase{"enemy big\n  behaviour aimd\n", "t.lvl:15: 'aimd' is not a value for behaviour"},
        ErrorCase{"enemy big\n  power 99999999999999999999\n",
                  "t.lvl:15: power 99999999999999999999 is outside -2147483648..2147483647"},
        ErrorCase{"enemy big\n  hp 1\n  hp 2\n",
                  "t.lvl:16: field 'hp' given twice for enemy 'big'"},
        ErrorCase{"enemy scout\n", "t.lvl:14: enemy 'scout' is already defined at t.lvl:1"},
        ErrorCase{"enemy x like nobody\n",
                  "t.lvl:14: unknown enemy 'nobody' (a base must be defined first)"},
        ErrorCase{"hp 3\n", "t.lvl:14: field 'hp' outside an enemy"},
        ErrorCase{"place ghost 3 3\n", "t.lvl:14: unknown enemy 'ghost'"},
        ErrorCase{"place scout 513 3\n", "t.lvl:14: column 513 is outside 1..512"},
        ErrorCase{"place scout 5 19\n", "t.lvl:14: row 19 is outside 1..18"},
        ErrorCase{"place scout 5 5 speed=3\n", "t.lvl:14: expected FIELD=VALUE, found 'speed=3'"},
        ErrorCase{"place scout 5 5\nplace scout 5 5\n",
                  "t.lvl:15: cell (column 5, row 5) is already taken by t.lvl:14"},
        ErrorCase{"line scout 1 17 3 0 1\n",
                  "t.lvl:14: line leaves the map at enemy 3 of 3 (column 1, row 19)"},
        ErrorCase{"wave w at 1\n|s.q\n", "t.lvl:15:4: unknown key 'q'"},
        ErrorCase{"wave w at 510\n|...s\n", "t.lvl:15:5: wave 'w' runs past column 512"},
        ErrorCase{"wave w at 1\n|s\nplace scout 9 9\n",
                  "t.lvl:16: wave 'w' (t.lvl:14) has 1 of its 18 rows before 'place'"},
        ErrorCase{"wave w at 1\n|s\n", "t.lvl:14: wave 'w' has 1 of its 18 rows"},
        ErrorCase{"|s\n", "t.lvl:14: grid row outside a wave (a wave has exactly 18 rows)"},
        ErrorCase{"key . scout\n", "t.lvl:14: '.' cannot be a key"},
        ErrorCase{"key s scout\n", "t.lvl:14: key 's' is already given"}));

TEST(LevelSource, UnreadableFileIsAnErrorOfItsOwn) {
  // This goes through compile_files, which reads from disk; the message has no line number because
  // no line was read.
  const auto result = compile_files({"/nonexistent/level.lvl"});
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors.front(), "/nonexistent/level.lvl: cannot be read");
}

TEST(LevelSource, ArbitraryBytesNeverCrash) {
  std::string junk;
  // 7919 is odd, so each run of 256 steps yields every byte value once, NUL and line ends
  // included.
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919) % 256));
  // After the junk come a grid row of control characters, statements without their arguments, and
  // a line helper with letters where numbers belong. Returning with errors is enough; their
  // wording is not checked.
  const auto result = compile_one(junk + "\n|\x01\x02\nwave\nkey\nline a b c d e f\n");
  EXPECT_FALSE(result.errors.empty());
}

}  // namespace
