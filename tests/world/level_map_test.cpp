// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level file read through real files: the line grammar, field widths, line ends, short
// files, and the missing folder or file.
#include "world/level_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/headless_runtime.h"
#include "world/entity_fields.h"

namespace {

namespace fs = std::filesystem;
using namespace world;

// The expected numbers below follow from this layout: 26 lines to a cell and 18 cells to a column,
// so 468 lines to a column.
constexpr int LINES_PER_COLUMN = MAP_ROWS * MAP_FIELDS;
constexpr int FULL_MAP_LINES = MAP_COLUMNS * LINES_PER_COLUMN;

// A fresh temporary folder made the current directory for the test's lifetime: the loader
// opens "data/mapa.px" relative to it.
class InTempFolder {
 public:
  // The old directory is taken in the initialiser list, before anything changes it. mkdtemp fills
  // in the six X characters inside the string's own buffer, so the pattern has to be a modifiable
  // string and not a literal.
  InTempFolder() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "level_map_test_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    fs::current_path(folder_);
  }
  // The process leaves the folder before deleting it. Owner rights come back first because the
  // read-only test takes write permission off both folders, and entries of an unwritable folder
  // cannot be removed. The check for "data" is needed since one test never creates it, and setting
  // permissions on a missing path throws.
  ~InTempFolder() {
    fs::current_path(previous_);
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    if (fs::exists(folder_ / "data")) {
      fs::permissions(folder_ / "data", fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(folder_);
  }
  const fs::path& folder() const { return folder_; }

 private:
  fs::path previous_;
  fs::path folder_;
};

// Writes relative to the current directory, so an InTempFolder must be alive. Binary mode keeps
// "\r\n" and lone "\r" exactly as given, and the temporary stream closes at the end of the
// statement, so the whole text is on disk before a load begins.
void write_level(const std::string& text) {
  fs::create_directory("data");
  std::ofstream("data/mapa.px", std::ios::binary) << text;
}

std::unique_ptr<Game> load(const std::string& text) {
  write_level(text);
  auto game = std::make_unique<Game>();
  runtime::HeadlessRuntime rt;
  load_level_map(*game, rt);
  return game;
}

// The field of the given name, as a double (exact for every width the map uses).
double field_value(const MapCell& cell, const std::string& name) {
  double value = 0.0;
  // Without this flag a misspelt name would yield 0.0 and quietly satisfy every check that expects
  // zero.
  bool found = false;
  for_each_field(cell, [&](const char* field_name, const auto& field) {
    if (name == field_name) {
      value = static_cast<double>(field);
      found = true;
    }
  });
  EXPECT_TRUE(found) << "no field " << name;
  return value;
}

// Counts from 1 in the order for_each_field visits, which is also the order of lines in the file:
// kind is 1, layer 2, x 3. An unknown name gives 0.
int line_of(const std::string& name) {
  int line = 0, n = 0;
  MapCell probe{};
  for_each_field(probe, [&](const char* field_name, const auto&) {
    ++n;
    if (name == field_name) line = n;
  });
  return line;
}

// A level whose only non-zero line is the given field of cell (1, 1).
std::string one_value(const std::string& field, const std::string& text) {
  // For x, the third field, this makes two "0" lines and then the text. The text may be empty,
  // which still leaves a line of its own.
  std::string level;
  for (int line = 1; line < line_of(field); ++line) level += "0\n";
  return level + text + "\n";
}

std::string zero_lines(int count) {
  std::string lines;
  for (int line = 0; line < count; ++line) lines += "0\n";
  return lines;
}

bool map_is_empty(const LevelMap& map) {
  for (const MapCell& cell : map.cells) {
    bool empty = true;
    // The visitor cannot be stopped early, so the result is accumulated over the fields and tested
    // after the visit.
    for_each_field(cell, [&](const char*, const auto& field) { empty = empty && field == 0; });
    if (!empty) return false;
  }
  return true;
}

// Several cells' worth of distinct values, with the given line end.
std::string numbered_lines(int count, const std::string& line_end) {
  // Each line holds its own number, so a value that lands in the wrong field shows which line it
  // came from.
  std::string level;
  for (int line = 1; line <= count; ++line) level += std::to_string(line) + line_end;
  return level;
}

TEST(LoadLevelMap, ReadsEveryLineByTheGrammarIntoTheFieldsWidth) {
  struct Check {
    int column, row;
    std::string field;
    double expected;
  };
  struct Case {
    std::string name;
    std::string text;
    std::vector<Check> checks;
    bool ends_early = false;  // else zero lines follow up to the full map
  };
  const Case cases[] = {
      {"trailing letters", one_value("frame", "12abc"), {{1, 1, "frame", 12}}},
      {"blanks and sign", one_value("hp", " \t -7"), {{1, 1, "hp", -7}}},
      {"negative in unsigned 16", one_value("frame", "  -7"), {{1, 1, "frame", 65529}}},
      {"hexadecimal", one_value("radius", "$FF"), {{1, 1, "radius", 255}}},
      {"hexadecimal lower case", one_value("radius", "$1aZ"), {{1, 1, "radius", 26}}},
      {"binary", one_value("radius", "%101"), {{1, 1, "radius", 5}}},
      {"binary ends at a 2", one_value("radius", "%1121"), {{1, 1, "radius", 3}}},
      {"plus sign", one_value("radius", "+3"), {{1, 1, "radius", 3}}},
      {"blank after the sign", one_value("radius", "- 3"), {{1, 1, "radius", 0}}},
      {"fraction", one_value("radius", "3.9"), {{1, 1, "radius", 3}}},
      {"empty line", one_value("radius", "") + "9\n", {{1, 1, "radius", 0}, {1, 1, "hp", 9}}},
      {"no digits", one_value("radius", "abc"), {{1, 1, "radius", 0}}},
      {"8-bit kind", one_value("kind", "300"), {{1, 1, "kind", 44}}},
      {"8-bit aux byte", one_value("aux_byte", "-1"), {{1, 1, "aux_byte", 255}}},
      {"16-bit field", one_value("fire_interval", "70000"), {{1, 1, "fire_interval", 4464}}},
      {"signed 16-bit", one_value("damage", "40000"), {{1, 1, "damage", 40000 - 65536}}},
      {"32-bit power", one_value("power", "4294967297"), {{1, 1, "power", 1}}},
      {"32-bit shot frame", one_value("shot_frame", "-70000"), {{1, 1, "shot_frame", -70000}}},
      {"float from the integer", one_value("vx", "-12"), {{1, 1, "vx", -12.0}}},
      {"nearest float", one_value("vy", "16777217"), {{1, 1, "vy", 16777216.0}}},
      {"64-bit wrap", one_value("radius", "18446744073709551621"), {{1, 1, "radius", 5}}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "5\n2\n",
       {{1, 1, "kind", 0}, {1, 1, "layer", 2}}},
      {"rows run fastest",
       numbered_lines(LINES_PER_COLUMN + 3, "\n"),
       {{1, 1, "kind", 1}, {1, 2, "kind", 27}, {1, 18, "drops_capsule", 468}, {2, 1, "x", 471}}},
      {"line feeds",
       numbered_lines(2 * MAP_FIELDS + 1, "\n"),
       {{1, 2, "layer", 28}, {1, 3, "kind", 53}, {1, 3, "layer", 0}}},
      {"carriage return line feeds",
       numbered_lines(2 * MAP_FIELDS + 1, "\r\n"),
       {{1, 2, "layer", 28}, {1, 3, "kind", 53}, {1, 3, "layer", 0}}},
      {"lone carriage returns",
       numbered_lines(2 * MAP_FIELDS + 1, "\r"),
       {{1, 2, "layer", 28}, {1, 3, "kind", 53}, {1, 3, "layer", 0}}},
      {"last line without its end", "7\n8", {{1, 1, "kind", 7}, {1, 1, "layer", 8}}, true},
      {"short file",
       numbered_lines(MAP_FIELDS + 4, "\n"),
       {{1, 2, "y", 30}, {1, 2, "vx", 0}, {1, 3, "kind", 0}, {512, 18, "drops_capsule", 0}},
       true},
  };
  for (const Case& c : cases) {
    // Made before the load, which writes and opens the level by relative path, and renewed for
    // each case so that no file carries over.
    InTempFolder temp;
    // Cases that end early must not be padded: "7\n8" followed by "0\n" would turn its second line
    // into 80. Padding by a full map is more than needed, and the surplus lies beyond the last
    // cell.
    auto game = load(c.ends_early ? c.text : c.text + zero_lines(FULL_MAP_LINES));
    for (const Check& check : c.checks) {
      EXPECT_EQ(field_value(game->level_map.at(check.column, check.row), check.field),
                check.expected)
          << c.name << ": " << check.field << " of (" << check.column << ", " << check.row << ")";
    }
  }
}

TEST(LoadLevelMap, ColumnZeroAndRowZeroStayEmptyAndLinesBeyondTheMapAreNotRead) {
  InTempFolder temp;
  std::string level;
  // Five lines more than the map holds, all 1, so a loader that counted columns or rows from 0
  // would leave a 1 in the cells checked next.
  for (int line = 0; line < MAP_COLUMNS * LINES_PER_COLUMN + 5; ++line) level += "1\n";
  const auto game = load(level);
  for (int row = 0; row <= MAP_ROWS; ++row) EXPECT_EQ(game->level_map.at(0, row).kind, 0);
  for (int column = 0; column <= MAP_COLUMNS; ++column) {
    EXPECT_EQ(game->level_map.at(column, 0).kind, 0);
  }
  // The last field of the last cell, which shows that the load runs right up to the map's end.
  EXPECT_EQ(game->level_map.at(512, 18).drops_capsule, 1);
  EXPECT_EQ(game->level_map.at(1, 1).x, 1.0f);
}

// Where the file ends, the rest of the map is emptied, whatever it held before: mid-cell, at
// a cell's or a column's end, and without a last line end.
TEST(LoadLevelMap, AShortFileEmptiesEverythingAfterItsLastLine) {
  struct Case {
    const char* name;
    int lines;
    const char* last_line_end;
  };
  for (const Case& c : {Case{"mid-cell", MAP_FIELDS + 3, "\n"},
                        Case{"cell end", 2 * MAP_FIELDS, "\n"},
                        Case{"column end", LINES_PER_COLUMN, "\r\n"},
                        Case{"no last line end", MAP_FIELDS + 3, ""}}) {
    SCOPED_TRACE(c.name);
    InTempFolder temp;
    // The last line is added apart from the others so that its line end can differ or be absent.
    std::string level = numbered_lines(c.lines - 1, "\n") + std::to_string(c.lines);
    write_level(level + c.last_line_end);
    auto game = std::make_unique<Game>();
    // A new Game would hide a loader that merely stops at the end of the file; with 77 in place,
    // each hp after the last line has to be overwritten with 0.
    for (MapCell& cell : game->level_map.cells) cell.hp = 77;  // left over from before
    runtime::HeadlessRuntime rt;
    load_level_map(*game, rt);
    // Advances once per field, with rows inside columns, and so must follow the same order as the
    // file.
    int line = 0;
    for (int column = 1; column <= MAP_COLUMNS; ++column) {
      for (int row = 1; row <= MAP_ROWS; ++row) {
        for_each_field(game->level_map.at(column, row), [&](const char*, const auto& field) {
          ++line;
          using Field = std::decay_t<decltype(field)>;  // the line as the field's width keeps it
          const auto expected = static_cast<Field>(line <= c.lines ? line : 0);
          if (field != expected) {
            ADD_FAILURE() << "line " << line << " of column " << column << " row " << row;
          }
        });
        // Stops at the first bad cell, since one shifted line would otherwise report nearly every
        // field after it. Later cases are skipped as well.
        if (HasFailure()) return;
      }
    }
  }
}

TEST(LoadLevelMap, MissingDataFolderShowsTheErrorBoxAndLeavesTheMapEmpty) {
  InTempFolder temp;
  auto game = std::make_unique<Game>();
  runtime::HeadlessRuntime rt;
  // Capture surrounds only the load, and fetching the text ends it, so messages from the checks
  // still reach the real stderr.
  testing::internal::CaptureStderr();
  load_level_map(*game, rt);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error: biom file not load"), std::string::npos) << err;
  EXPECT_TRUE(map_is_empty(game->level_map));
  // The loader must not create the folder, unlike the file in the next test.
  EXPECT_FALSE(fs::exists("data"));
}

TEST(LoadLevelMap, MissingFileIsCreatedEmptyAndReadsAsAnEmptyMap) {
  InTempFolder temp;
  fs::create_directory("data");
  auto game = std::make_unique<Game>();
  runtime::HeadlessRuntime rt;
  testing::internal::CaptureStderr();
  load_level_map(*game, rt);
  // A missing file is no error as long as its folder exists, so nothing may be printed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::exists("data/mapa.px"));
  EXPECT_EQ(fs::file_size("data/mapa.px"), 0u);
  EXPECT_TRUE(map_is_empty(game->level_map));
}

// The file is only read, so a level in a read-only place loads. Root ignores permissions, so
// the load runs in a child process that gives them up first.
TEST(LoadLevelMap, ReadOnlyLevelInAReadOnlyFolderLoads) {
  InTempFolder temp;
  // The level has to be written before the permissions below are taken away.
  write_level("5\n2\n");
  fs::permissions("data/mapa.px",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Entering a folder needs the execute bit. Others get it too because mkdtemp makes the folder
  // for its owner alone, and the child may run as a different user.
  const auto read_and_enter = fs::perms::owner_read | fs::perms::owner_exec |
                              fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
  fs::permissions("data", read_and_enter);
  fs::permissions(temp.folder(), read_and_enter);
  // The fast style forks and runs the statement at once, so the child inherits the current
  // directory and the files prepared above.
  GTEST_FLAG_SET(death_test_style, "fast");
  // Exit code 0 means both values were read, 1 that they were wrong and 3 that root could not be
  // given up. _Exit skips destructors, so the child leaves the folder for the parent to remove.
  // The empty pattern accepts whatever is on stderr.
  EXPECT_EXIT(
      {
        constexpr uid_t NOBODY = 65534;
        if (geteuid() == 0 && setuid(NOBODY) != 0) std::_Exit(3);
        auto game = std::make_unique<Game>();
        runtime::HeadlessRuntime rt;
        load_level_map(*game, rt);
        std::_Exit(game->level_map.at(1, 1).kind == 5 && game->level_map.at(1, 1).layer == 2 ? 0
                                                                                             : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
