// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The tool reads a level file exactly as the game's own loader does: the same cells from the
// built level and from an untidy file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "runtime/headless_runtime.h"
#include "tools/level/level_file.h"
#include "world/level_map.h"

namespace {

using namespace tools::level;
namespace fs = std::filesystem;

// Loads dir/data/mapa.px with the game's loader.
std::unique_ptr<world::Game> load_with_the_game(const fs::path& dir) {
  // The loader finds the file relative to the current directory, which belongs to the whole
  // process, so it is put back before returning for the sake of the relative paths used by later
  // code.
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  auto game = std::make_unique<world::Game>();
  runtime::HeadlessRuntime rt;
  world::load_level_map(*game, rt);
  rt.shutdown_runtime();
  fs::current_path(saved);
  return game;
}

// ASSERT_EQ needs a void function and returns only from this one. It stops at the first
// difference, as one misplaced line could otherwise report a failure for a great many fields.
void expect_same_cells(const world::LevelMap& game_map, const world::LevelMap& tool_map) {
  for (int column = 1; column <= world::MAP_COLUMNS; ++column) {
    for (int row = 1; row <= world::MAP_ROWS; ++row) {
      for (int field = 0; field < FIELD_COUNT; ++field) {
        ASSERT_EQ(get_field(game_map.at(column, row), field),
                  get_field(tool_map.at(column, row), field))
            << "column " << column << ", row " << row << ", " << field_names()[field];
      }
    }
  }
}

TEST(GameReader, BuiltLevelReadsTheSameInTheGameAndTheTool) {
  const auto game = load_with_the_game(GAME_DIR);
  const auto file = read_level_file(BUILT_LEVEL);
  ASSERT_TRUE(file.opened);
  expect_same_cells(game->level_map, *file.level);
}

TEST(GameReader, AnUntidyFileReadsTheSameInTheGameAndTheTool) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("level_reader_" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  // Seventeen lines mixing CRLF, lone CR and LF ends, among them numbers too wide for their field
  // and one beyond 64 bits. No expected values are listed: the game's loader is the reference.
  std::string text =
      "\xEF\xBB\xBF"
      "2\r\n1\r\n 12abc\r\n-7\r\n$FF\r\n%101\r\n+3\r\n- 3\r\n3.9\r\n\r\n300\r\n"
      "70000\r\n-70000\rgarbage\n\t-25\n$7FFFFFFFFFFFFFFF\n99999999999999999999\n";
  // Sixty more values from -500 to 1683, every third ended by a lone CR. With the 17 above they
  // make 77 lines: two whole cells and 25 of the 26 fields of cell (1, 3), so the file ends inside
  // a cell.
  for (int i = 0; i < 60; ++i) text += std::to_string(i * 37 - 500) + (i % 3 ? "\n" : "\r");
  std::string error;
  ASSERT_TRUE(write_text_file((dir / "data" / "mapa.px").string(), text, error)) << error;
  const auto game = load_with_the_game(dir);
  const auto file = read_level_file((dir / "data" / "mapa.px").string());
  // Both levels are in memory by now, so the directory can go before a failed comparison is
  // reported.
  fs::remove_all(dir);
  expect_same_cells(game->level_map, *file.level);
}

}  // namespace
