// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading level files as the game does, writing the canonical file, and round trips through
// the readable source.
#include "tools/level/level_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tools/level/level_decompile.h"
#include "tools/level/level_source.h"

namespace {

using namespace tools::level;

// The canonical text of a level, decompiled and compiled again.
std::string recompiled(const world::LevelMap& level) {
  const std::string source = decompile_level(level, "fixture");
  CompiledLevel compiled = compile_sources({{"decompiled.lvl", source}});
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // error list.
  EXPECT_TRUE(compiled.errors.empty()) << compiled.errors.front();
  return level_file_text(*compiled.level);
}

TEST(LevelFile, CanonicalTextHasEveryLineOfTheFullMap) {
  auto level = make_empty_level();
  const std::string text = level_file_text(*level);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), LEVEL_FILE_LINES);
  // An empty level holds zero in every field, so each line is two bytes; a field with another
  // default or a wider line end would change the total.
  EXPECT_EQ(text.size(), static_cast<size_t>(LEVEL_FILE_LINES) * 2);  // "0\n" each
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(LevelFile, OrderIsColumnOuterRowInnerFieldsInTableOrder) {
  auto level = make_empty_level();
  level->at(1, 2).kind = 2;           // line 27
  level->at(2, 1).drops_capsule = 1;  // line 18 * 26 + 26
  const auto file = read_level_text(level_file_text(*level));
  EXPECT_EQ(file.lines_read, LEVEL_FILE_LINES);
  EXPECT_EQ(file.level->at(1, 2).kind, 2);
  EXPECT_EQ(file.level->at(2, 1).drops_capsule, 1);
  const std::string text = level_file_text(*level);
  size_t line_start = 0;
  for (int line = 1; line < 27; ++line) line_start = text.find('\n', line_start) + 1;
  EXPECT_EQ(text.substr(line_start, 2), "2\n");
}

struct LineCase {
  const char* line;
  int field;  // index in table order
  // The value after narrowing to the field's own type, which can differ from the number written on
  // the line.
  int64_t stored;
};

class LineGrammar : public testing::TestWithParam<LineCase> {};

// Each case sets one field of cell (1, 1) through its line; the rest of the file is absent.
TEST_P(LineGrammar, StoresTheValueTheGameReads) {
  const LineCase& c = GetParam();
  std::string text;
  for (int field = 0; field < FIELD_COUNT; ++field) {
    // The field index is also the line's position, because cell (1, 1) comes first in the file.
    text += (field == c.field ? std::string(c.line) : "0") + "\n";
  }
  const auto file = read_level_text(text);
  EXPECT_EQ(get_field(file.level->at(1, 1), c.field), c.stored);
}

// Parsing stops at the first character that does not fit, and a line with no leading number gives
// 0. Out-of-width values keep their low bits: 300 in field 0 becomes 300 - 256 = 44, 70000 in
// field 6 becomes 70000 - 65536 = 4464, and -7 there becomes 65529, while signed field 17 keeps
// -7. A byte order mark counts as stray text, so the "2" behind it is lost; its literal is split
// so that the digit does not join the hex escape.
INSTANTIATE_TEST_SUITE_P(Cases, LineGrammar,
                         testing::Values(LineCase{"12abc", 17, 12}, LineCase{"  -7", 17, -7},
                                         LineCase{"  -7", 6, 65529}, LineCase{"$FF", 6, 255},
                                         LineCase{"%101", 6, 5}, LineCase{"+3", 6, 3},
                                         LineCase{"- 3", 6, 0}, LineCase{"3.9", 4, 3},
                                         LineCase{"", 6, 0}, LineCase{"300", 0, 44},
                                         LineCase{"70000", 6, 4464}, LineCase{"\t-25", 4, -25},
                                         LineCase{"-70000", 23, -70000}, LineCase{"x12", 6, 0},
                                         LineCase{"\xEF\xBB\xBF"
                                                  "2",
                                                  0, 0}));

TEST(LevelFile, CrLfAndLoneCrEndLinesLikeLf) {
  const auto lf = read_level_text("2\n1\n0\n0\n-15\n");
  const auto crlf = read_level_text("2\r\n1\r\n0\r\n0\r\n-15\r\n");
  // The last line has no terminator and must still count as the fifth. In the CRLF text above,
  // taking each pair as two ends would give ten lines and shift the fields.
  const auto cr = read_level_text("2\r1\r0\r0\r-15");
  for (const auto* file : {&lf, &crlf, &cr}) {
    EXPECT_EQ(file->lines_read, 5);
    EXPECT_EQ(file->level->at(1, 1).kind, 2);
    EXPECT_EQ(file->level->at(1, 1).layer, 1);
    EXPECT_EQ(file->level->at(1, 1).vx, -15.0f);
  }
}

TEST(LevelFile, LinesBeyondTheFullMapAreNeverRead) {
  auto level = make_empty_level();
  // The last field of the last cell sits on the last line of the full map, so this also catches a
  // reader that stops one line early.
  level->at(512, 18).drops_capsule = 1;
  const auto file = read_level_text(level_file_text(*level) + "7\n7\n7\n");
  EXPECT_EQ(file.lines_read, LEVEL_FILE_LINES);
  EXPECT_EQ(level_file_text(*file.level), level_file_text(*level));
}

TEST(LevelFile, MissingFileIsReportedAsNotOpened) {
  const auto file = read_level_file("/nonexistent/mapa.px");
  EXPECT_FALSE(file.opened);
}

TEST(LevelFile, ExtremeFloatValuesWriteBackToTheSameFloat) {
  // Fields 2 to 5 get the extremes. The float nearest to 9223372036854775807 is 2^63, one more
  // than a signed 64-bit integer can hold, and 16777217 is the first whole number a float cannot
  // hold. The written digits may therefore differ from these, but must read back to the same
  // float.
  const auto file = read_level_text(
      "1\n0\n9223372036854775807\n-9223372036854775808\n16777217\n$7FFFFFFFFFFFFFFF\n");
  const std::string text = level_file_text(*file.level);
  const auto again = read_level_text(text);
  for (int field = 2; field <= 5; ++field) {
    EXPECT_EQ(get_field(again.level->at(1, 1), field), get_field(file.level->at(1, 1), field));
  }
  EXPECT_EQ(level_file_text(*again.level), text);
}

// A short, untidy file as a person might leave it: CRLF and lone CR ends, blanks, signs,
// hex and binary, garbage after numbers, stray text lines, out-of-width values.
TEST(RoundTrip, AnOddFileRecompilesToItsCanonicalForm) {
  std::string odd;
  const char* cell[] = {"2",    "1 layer", "55", "-3", " -15", "+4",     "$12",  "18", "21",
                        "%100", "0",       "3",  "1",  "3",    "1",      "999",  "12", "-2",
                        "8",    "1",       "90", "10", "25",   "-70000", "1001", "1"};
  for (const char* line : cell) odd += std::string(line) + "\r\n";
  odd += "garbage\rstill garbage\n\n$ffff\n";  // cell (1, 2) starts here, file ends early
  const auto file = read_level_text(odd);
  const std::string canonical = level_file_text(*file.level);
  EXPECT_EQ(recompiled(*file.level), canonical);
  // The canonical text must be a fixed point: reading and writing it again changes nothing.
  EXPECT_EQ(level_file_text(*read_level_text(canonical).level), canonical);
  EXPECT_EQ(file.level->at(1, 1).aux_byte, 999 % 256);
  EXPECT_EQ(file.level->at(1, 2).y, 65535.0f);
}

TEST(RoundTrip, ALevelWithMoreDistinctCellsThanKeysRecompilesExactly) {
  auto level = make_empty_level();
  // 40 columns of 18 rows give 720 different cells, far more than there are printable ASCII
  // characters to serve as one-character grid keys.
  for (int column = 1; column <= 40; ++column) {
    for (int row = 1; row <= world::MAP_ROWS; ++row) {
      MapCell& cell = level->at(column, row);
      cell.kind = world::KIND_STRIKER;
      // Rows stay below 100, so no two cells share a value, and the largest, 40 * 100 + 18 = 4018,
      // fits in 16 bits.
      cell.hp = static_cast<int16_t>(column * 100 + row);
    }
  }
  EXPECT_EQ(recompiled(*level), level_file_text(*level));
}

TEST(RoundTrip, KindZeroCellsWithValuesSurvive) {
  auto level = make_empty_level();
  level->at(3, 4).hp = -5;  // spawns nothing, but the file holds it
  EXPECT_EQ(recompiled(*level), level_file_text(*level));
}

}  // namespace
