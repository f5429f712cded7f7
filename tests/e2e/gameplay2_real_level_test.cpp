// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The real level, played for 20,000 passes by a pilot who moves, fires and takes capsules: the
// binary replays the pilot's keys to the same end, the game is still on, and the last picture
// shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "e2e/e2e_support.h"
#include "e2e/sighted_pilot.h"
#include "runtime/png_codec.h"
#include "world/game.h"

namespace {

using e2e::run_game;

constexpr int PASSES = 20000;
constexpr uint32_t SEED = 2022;

// A dump entry has no slot number in front: its fields start at index 0.
int dump_field(const std::string& name) { return e2e::field_index(name) - 1; }

// Pixels in the ship's 32x32 cell that differ from the black of space.
int lit_pixels_around(const runtime::Picture& shot, int left, int top) {
  constexpr int CELL = 32;
  int lit = 0;
  for (int y = std::max(top, 0); y < std::min(top + CELL, shot.height); ++y)
    for (int x = std::max(left, 0); x < std::min(left + CELL, shot.width); ++x)
      lit += (shot.at(x, y) & 0xFFFFFF) != 0;
  return lit;
}

TEST(Gameplay2RealLevel, PilotPlays20000PassesAndTheGameIsStillOn) {
  const std::string level = std::string(GAME_DIR) + "/data/mapa.px";
  ASSERT_TRUE(std::filesystem::exists(level)) << "the built level is missing";
  const e2e::PilotFlight flight = e2e::fly_sighted_pilot(level, SEED, PASSES);
  ASSERT_EQ(flight.passes_flown, PASSES) << "the pilot's ship was destroyed";
  EXPECT_GT(flight.capsules_taken, 0);

  const auto run =
      run_game({.args = {"--frames", std::to_string(PASSES), "--seed", std::to_string(SEED)},
                .input_script = flight.script,
                .trace = false,
                .dump = true,
                .screenshot = true});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.dump["frame"], PASSES);

  // The binary flew the same game: the ship is still up with the pilot's hit points, and the
  // map has scrolled as far.
  const auto& ship = run.dump["entities"][world::PLAYER_SLOT];
  ASSERT_EQ(ship[dump_field("kind")], world::KIND_PLAYER);
  EXPECT_EQ(ship[dump_field("hp")], flight.hp);
  EXPECT_EQ(run.dump["globals"]["map_column"], flight.map_column);
  EXPECT_GT(flight.map_column, 300);  // 64 passes a column: most of the way through the level
  int enemies = 0;
  for (const auto& e : run.dump["entities"])
    enemies += e[0] == world::KIND_STRIKER || e[0] == world::KIND_TARGET;
  EXPECT_GT(enemies, 0);

  runtime::Picture shot;
  ASSERT_TRUE(runtime::read_png(run.screenshot, shot));
  EXPECT_EQ(shot.width, 800);
  EXPECT_EQ(shot.height, 576);
  if (!std::filesystem::exists(std::string(GAME_DIR) + "/img/tile_4_32.png"))
    GTEST_SKIP() << "no sprite sheets built: the picture is empty";
  // Sprites, stars and the HUD make a picture of many colours, and the ship is in it.
  std::set<uint32_t> colours(shot.pixels.begin(), shot.pixels.end());
  EXPECT_GT(colours.size(), 50u);
  constexpr int SHIP_PIXELS = 100;
  EXPECT_GT(lit_pixels_around(shot, static_cast<int>(ship[dump_field("x")].get<float>()),
                              static_cast<int>(ship[dump_field("y")].get<float>())),
            SHIP_PIXELS);
}

}  // namespace
