// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level the build ships: its file, its round trip, and the design promises a player
// relies on. Also the command line of level_tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "tools/level/level_check.h"
#include "tools/level/level_decompile.h"
#include "tools/level/level_file.h"
#include "tools/level/level_source.h"

namespace {

using namespace tools::level;
namespace fs = std::filesystem;

// A directory is listed in no fixed order, so the paths are sorted to give the compiler the same
// order on every machine; 00_catalogue.lvl sorts ahead of names that begin with a later character.
std::vector<std::string> level_sources() {
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(LEVEL_SOURCE_DIR)) {
    if (entry.path().extension() == ".lvl") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string built_level_text() {
  std::string text;
  // ASSERT_TRUE cannot be used in a function that returns a value. When the file cannot be read,
  // the failure is recorded and the caller still goes on with whatever text there is.
  EXPECT_TRUE(read_text_file(BUILT_LEVEL, text));
  return text;
}

// The caller owns the level. In a call such as for_cells(*built_level(), ...) the temporary lives
// until the whole statement ends, so the cells stay valid throughout the visit.
LevelPtr built_level() { return read_level_text(built_level_text()).level; }

// Every non-empty cell of columns first..last.
template <typename Visit>
void for_cells(const world::LevelMap& level, int first, int last, Visit visit) {
  // Columns and rows count from 1 and both ends are included. Columns are visited in rising order,
  // which the capsule test relies on when it measures gaps.
  for (int column = first; column <= last; ++column) {
    for (int row = 1; row <= world::MAP_ROWS; ++row) {
      const MapCell& c = level.at(column, row);
      if (c.kind != world::KIND_FREE) visit(column, row, c);
    }
  }
}

// Behaviours 1 and 4 to 11 count as firing. Behaviour 2, the homing one, does not, so the limits
// on shot power leave it out.
bool fires(const MapCell& c) { return c.behaviour == 1 || (c.behaviour >= 4 && c.behaviour <= 11); }

TEST(BuiltLevel, IsTheFullFileCompiledFromTheSources) {
  const std::string text = built_level_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), LEVEL_FILE_LINES);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The sources are compiled again here and compared byte for byte with the built file, so a level
  // left over from older sources fails. The first error is read only when the assertion fails,
  // when there is one.
  const auto compiled = compile_files(level_sources());
  ASSERT_TRUE(compiled.errors.empty()) << compiled.errors.front();
  EXPECT_EQ(level_file_text(*compiled.level), text);
}

TEST(BuiltLevel, DecompilesAndRecompilesToTheSameBytes) {
  const std::string text = built_level_text();
  const auto source = decompile_level(*read_level_text(text).level, "mapa.px");
  const auto again = compile_sources({{"decompiled.lvl", source}});
  ASSERT_TRUE(again.errors.empty()) << again.errors.front();
  EXPECT_EQ(level_file_text(*again.level), text);
}

TEST(BuiltLevel, HasNothingTheCheckerFinds) {
  const auto findings = check_level(*built_level());
  // Each finding becomes a failure of its own, so one run lists them all.
  for (const auto& f : findings) ADD_FAILURE() << f.column << "," << f.row << ": " << f.message;
}

TEST(BuiltLevel, UsesEveryBehaviourAndEveryAnimationModeWithHolds) {
  std::set<int> behaviours;
  std::set<int> held_modes;
  bool ground_turret = false;
  for_cells(*built_level(), 1, world::MAP_COLUMNS, [&](int, int, const MapCell& c) {
    behaviours.insert(c.behaviour);
    // A mode counts only where a cell also holds, so a mode used solely without a hold_delay still
    // fails the test.
    if (c.hold_delay > 0) held_modes.insert(c.anim_mode);
    ground_turret |= c.kind == world::KIND_TARGET && c.vx == 0.0f && fires(c);
  });
  for (int b : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_TRUE(behaviours.contains(b)) << b;
  for (int m : {1, 2, 3, 4, 5}) EXPECT_TRUE(held_modes.contains(m)) << m;
  EXPECT_TRUE(ground_turret);
}

// The selection moves one item per capsule: capsules must come often all the way through.
TEST(BuiltLevel, CapsuleCarriersComeAtLeastEveryTenColumns) {
  // With this start the first carrier may come no later than column 16. Several carriers in one
  // column are fine, as their gap is 0.
  int last = 6;  // counted from the end of the quiet opening
  for_cells(*built_level(), 1, world::MAP_COLUMNS, [&](int column, int, const MapCell& c) {
    if (c.drops_capsule != 1) return;
    EXPECT_LE(column - last, 10) << "no capsule between columns " << last << " and " << column;
    last = column;
  });
  // The loop measures only gaps that end in a carrier, so the stretch after the last one has to be
  // checked separately.
  EXPECT_GE(last, world::MAP_COLUMNS - 10);
}

// With one shot of damage 1 per 50 frames, the opening must fall to single shots.
TEST(BuiltLevel, OpeningIsGentle) {
  auto level = built_level();
  // The visitor is called for non-empty cells only, so being called at all is the failure.
  for_cells(*level, 1, 6, [&](int column, int row, const MapCell&) {
    ADD_FAILURE() << "the first columns are empty, not " << column << "," << row;
  });
  for_cells(*level, 1, 64, [&](int column, int row, const MapCell& c) {
    EXPECT_LE(c.hp, 3) << column << "," << row;
    EXPECT_NE(c.behaviour, 2) << column << "," << row;
  });
}

TEST(BuiltLevel, EnemyShotsAndContactsAreSizedForAHundredHitPoints) {
  for_cells(*built_level(), 1, world::MAP_COLUMNS, [&](int column, int row, const MapCell& c) {
    if (fires(c)) {
      EXPECT_GE(c.power, 3) << column << "," << row;
      EXPECT_LE(c.power, 10) << column << "," << row;
    }
    if (c.kind == world::KIND_STRIKER) {
      // The sum covers every striker, whether it fires or not: damage 20 with power 10 just
      // passes, and one point more in either fails.
      EXPECT_LE(c.damage + c.power, 30) << column << "," << row;
    }
  });
}

TEST(BuiltLevel, FinalStretchIsTheHardestPart) {
  auto level = built_level();
  auto toughness = [&](int first, int last) {
    long total = 0;
    // Each cell counts hp + 1, and its power too if it fires: hp 3 with power 5 gives 4 + 5 = 9
    // when firing and 4 when not.
    for_cells(*level, first, last,
              [&](int, int, const MapCell& c) { total += (c.hp + 1) + (fires(c) ? c.power : 0); });
    return total;
  };
  const long finale = toughness(433, 505);
  // The windows start at 1, 73, 145, 217, 289 and 361. Each spans 73 columns, as the finale does,
  // so the totals compare like with like; neighbours share a column, and the last window shares
  // 433 with the finale.
  for (int first = 1; first < 433; first += 72) {
    EXPECT_GT(finale, toughness(first, first + 72)) << "columns from " << first;
  }
}

// ---- the command line ---------------------------------------------------------------------

struct Run {
  int exit_code;
  std::string out;
};

Run run_tool(const std::string& args) {
  // The redirection puts error messages into the same pipe, so the tests find them in `out`.
  const std::string command = std::string(LEVEL_TOOL) + " " + args + " 2>&1";
  // If the command cannot be started the code stays -1, which no test takes for the 0 or 1 it
  // expects.
  Run run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = pclose(pipe);
  // An exit status exists only after a normal exit. A death by signal becomes -1, so it is not
  // mistaken for the 1 the tool gives on an error.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ToolCommandLine : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir_ =
        fs::temp_directory_path() / ("level_tool_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::string error;
    // A failed ASSERT leaves only this helper: the test is marked as failed but carries on.
    ASSERT_TRUE(write_text_file(path(name), text, error)) << error;
  }
  fs::path dir_;
};

TEST_F(ToolCommandLine, DecompileThenCompileGivesTheSameFile) {
  const auto decompiled =
      run_tool(std::string("decompile ") + BUILT_LEVEL + " -o " + path("l.lvl"));
  ASSERT_EQ(decompiled.exit_code, 0) << decompiled.out;
  const auto compiled = run_tool("compile " + path("l.lvl") + " -o " + path("again.px"));
  ASSERT_EQ(compiled.exit_code, 0) << compiled.out;
  std::string again;
  ASSERT_TRUE(read_text_file(path("again.px"), again));
  EXPECT_EQ(again, built_level_text());
}

TEST_F(ToolCommandLine, CheckExitsWithOneAndNamesTheCell) {
  // The file holds one value per line and starts with the cell at column 1, row 1; the fourteenth
  // value is its anim_mode.
  write("broken.px", "2\n1\n0\n0\n-10\n0\n18\n18\n21\n0\n0\n0\n0\n9\n");  // anim_mode 9
  const auto run = run_tool("check " + path("broken.px"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("column 1, row 1: anim_mode 9 is unknown"), std::string::npos) << run.out;
  EXPECT_EQ(run_tool(std::string("check ") + BUILT_LEVEL).exit_code, 0);
}

TEST_F(ToolCommandLine, CheckOfSourceNamesTheLineThatPlacedTheCell) {
  write("a.lvl", "enemy odd\n  kind striker\n  frame 18\n  radius 9\n  layer 5\nplace odd 4 2\n");
  const auto run = run_tool("check " + path("a.lvl"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("column 4, row 2 (" + path("a.lvl") + ":6): layer 5 is never drawn"),
            std::string::npos)
      << run.out;
}

TEST_F(ToolCommandLine, SourceErrorsGiveFileAndLineAndNoOutput) {
  write("bad.lvl", "enemy a\n  kind striker\n  colour red\n");
  const auto run = run_tool("compile " + path("bad.lvl") + " -o " + path("out.px"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find(path("bad.lvl") + ":3: unknown statement 'colour'"), std::string::npos)
      << run.out;
  // A failed compile must not leave an output file behind.
  EXPECT_FALSE(fs::exists(path("out.px")));
}

TEST_F(ToolCommandLine, MissingFilesAreMessagesNotCrashes) {
  const auto decompiled = run_tool("decompile " + path("none.px"));
  EXPECT_EQ(decompiled.exit_code, 1);
  EXPECT_NE(decompiled.out.find(path("none.px") + ": cannot be read"), std::string::npos);
  // The source is a real one, so the failure can only come from the output path, whose directories
  // do not exist.
  const auto written = run_tool(std::string("compile ") + LEVEL_SOURCE_DIR +
                                "/00_catalogue.lvl -o " + path("no/such/dir/out.px"));
  EXPECT_EQ(written.exit_code, 1);
  EXPECT_NE(written.out.find("cannot be written"), std::string::npos) << written.out;
}

TEST_F(ToolCommandLine, ShortCrLfFileDecompilesWithANote) {
  write("short.px", "2\r\n1\r\n0\r\n0\r\n-10\r\n0\r\n18\r\n");
  const auto run = run_tool("decompile " + path("short.px") + " -o " + path("s.lvl"));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("7 of 239616 lines"), std::string::npos) << run.out;
  const auto compiled = run_tool("compile " + path("s.lvl") + " -o " + path("s2.px"));
  ASSERT_EQ(compiled.exit_code, 0) << compiled.out;
  std::string text;
  ASSERT_TRUE(read_text_file(path("s2.px"), text));
  // The seven values keep their places, the carriage returns are gone and the missing values read
  // as 0. Only the first nine lines are compared; the count below shows that the file was filled
  // up to its full length.
  const std::string expected = "2\n1\n0\n0\n-10\n0\n18\n0\n0\n";
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), LEVEL_FILE_LINES);
}

}  // namespace
