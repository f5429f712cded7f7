// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The built level played by the real rules, headless: a whole loop with the ship kept alive,
// looking at what the level puts into the entity table.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "runtime/headless_runtime.h"
#include "shell/frame_loop.h"

namespace {

using namespace world;

constexpr int FRAMES_PER_COLUMN = 64;
constexpr int LOOP_FRAMES = MAP_COLUMNS * FRAMES_PER_COLUMN + FRAMES_PER_COLUMN;

class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& dir)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST(LevelPlay, AWholeLoopNeverCrowdsTheEntityTable) {
  CurrentDirectory in_game_dir(GAME_DIR);
  auto game = std::make_unique<Game>();
  runtime::HeadlessRuntime rt;
  ASSERT_TRUE(shell::start_up(*game, rt, runtime::ANSWER_YES));
  runtime::KeySet fire;
  fire.set(runtime::SCAN_SPACE);
  int peak = 0;
  int last_column = 0;
  std::set<uint16_t> enemy_frames;
  for (int pass = 1; pass <= LOOP_FRAMES; ++pass) {
    rt.set_scripted_keys(pass % 2 ? fire : runtime::KeySet{});  // tap fire every other pass
    ASSERT_TRUE(shell::run_frame_pass(*game, rt));
    game->entity_table[PLAYER_SLOT].hp = 100;  // the ship is kept alive to see every column
    int live = 0;
    for (const Entity& e : game->entity_table) {
      live += e.kind != KIND_FREE;
      if (e.kind == KIND_STRIKER || e.kind == KIND_TARGET) enemy_frames.insert(e.frame_first);
    }
    peak = std::max(peak, live);
    last_column = std::max(last_column, game->map_column);
  }
  EXPECT_EQ(last_column, MAP_COLUMNS);
  // A full column of 18 must always find free slots, whatever is on screen.
  EXPECT_LT(peak, ENTITY_SLOTS - 1 - MAP_ROWS);
  for (uint16_t first : {18, 22, 26, 36, 40, 44, 54, 58, 72, 76}) {
    EXPECT_TRUE(enemy_frames.contains(first)) << "no enemy drawn from sprite " << first;
  }
}

}  // namespace
