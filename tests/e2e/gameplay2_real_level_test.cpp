// The real level, played for 20,000 passes by a scripted pilot who sweeps and fires: the run
// ends cleanly, the level has scrolled and enemies are about, and the last picture shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "e2e/gameplay2_scenes.h"
#include "runtime/png_codec.h"

namespace {

using e2e::run_game;

constexpr int PASSES = 20000;

// Sweeps the left edge from top to bottom and back, 544 passes each way, and keeps the fire
// key down but for one pass in 26: every press fires when the reload allows, and in between
// the ship is charged, so capsules it meets are taken as upgrades or move the selection on.
std::string sweeping_pilot() {
  constexpr int SWEEP = 544;
  constexpr int FIRE_CYCLE = 26;
  std::string script;
  std::string previous;
  for (int pass = 1; pass <= PASSES; ++pass) {
    std::string keys = (pass / SWEEP) % 2 == 0 ? "W A" : "S A";
    if (pass % FIRE_CYCLE != 0) keys += " SPACE";
    if (keys != previous) script += std::to_string(pass) + " " + keys + "\n";
    previous = keys;
  }
  return script;
}

TEST(Gameplay2RealLevel, ScriptedPilotPlays20000Passes) {
  ASSERT_TRUE(std::filesystem::exists(std::string(GAME_DIR) + "/data/mapa.px"))
      << "the built level is missing";
  const auto run = run_game({.args = {"--frames", std::to_string(PASSES), "--seed", "2022"},
                             .input_script = sweeping_pilot(),
                             .trace = false,
                             .dump = true,
                             .screenshot = true});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.dump["frame"], PASSES);

  // Enemies came and went: the map has scrolled, shots and enemies are on the table.
  EXPECT_GT(run.dump["globals"]["map_column"], 0);
  int enemies = 0;
  for (const auto& e : run.dump["entities"]) enemies += e[0] == 2 || e[0] == 4;
  EXPECT_GT(enemies, 0);

  runtime::Picture shot;
  ASSERT_TRUE(runtime::read_png(run.screenshot, shot));
  EXPECT_EQ(shot.width, 800);
  EXPECT_EQ(shot.height, 576);
  if (!std::filesystem::exists(std::string(GAME_DIR) + "/img/tile_4_32.png"))
    GTEST_SKIP() << "no sprite sheets built: the picture is empty";
  // Sprites, stars and the HUD make a picture of many colours.
  std::set<uint32_t> colours(shot.pixels.begin(), shot.pixels.end());
  EXPECT_GT(colours.size(), 50u);
}

}  // namespace
