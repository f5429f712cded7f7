// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The game's picture and sound as a player meets them: the cues of a real run, and a headless
// screenshot of the ship, the power-up bar and the HUD.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e/e2e_support.h"
#include "presentation/fixtures.h"
#include "runtime/png_codec.h"

namespace {

using e2e::run_game;
using e2e::RunOptions;

const std::string EMPTY_LEVEL = "";

// Fire pressed anew every 60 passes (the reload takes 50), with a bomb on two of the presses.
std::string tapping_script() {
  std::string script;
  for (int pass = 1; pass < 900; pass += 60) {
    script += std::to_string(pass) + (pass == 121 || pass == 361 ? " SPACE E\n" : " SPACE\n");
    script += std::to_string(pass + 2) + "\n";
  }
  return script;
}

// Every pass's sounds are its raised cues, each once, in ascending order, through the real
// level: volleys, bombs, and whatever the shots strike.
TEST(PresentationSounds, EachPassStartsEveryRaisedCueOnceInAscendingOrder) {
  const auto run = run_game(
      {.args = {"--frames", "900", "--seed", "5", "--mute"}, .input_script = tapping_script()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  int volleys = 0;
  for (const auto& pass : run.trace) {
    const std::vector<int> sounds = pass["sounds"];
    EXPECT_TRUE(std::is_sorted(sounds.begin(), sounds.end())) << pass["frame"];
    EXPECT_EQ(std::adjacent_find(sounds.begin(), sounds.end()), sounds.end()) << pass["frame"];
    for (int id : sounds) EXPECT_TRUE(id >= 1 && id <= 7) << id;
    volleys += static_cast<int>(std::count(sounds.begin(), sounds.end(), 4));
  }
  EXPECT_EQ(volleys, 15);
  // A volley and a bomb in the same pass: both start, the shot sound first.
  const std::vector<int> both = run.trace[120]["sounds"];
  const auto shot = std::find(both.begin(), both.end(), 4);
  EXPECT_NE(shot, both.end());
  EXPECT_NE(std::find(shot, both.end(), 7), both.end());
}

// With fixture sheets every sprite on the screenshot has known pixels.
TEST(PresentationPicture, TheScreenshotShowsTheShipThePowerUpBarAndTheHud) {
  using namespace fixtures;
  const std::string dir = ::testing::TempDir() + "/presentation-e2e-fixtures";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(runtime::write_png(dir + "/tiles.png", tile_sheet()));
  ASSERT_TRUE(runtime::write_png(dir + "/small.png", small_sheet()));
  const auto run = run_game({.args = {"--frames", "30", "--seed", "2"},
                             .level = EMPTY_LEVEL,
                             .assets = false,
                             .screenshot = true,
                             .files = {{"img/tile_4_32.png", e2e::read_file(dir + "/tiles.png")},
                                       {"img/cooli2.png", e2e::read_file(dir + "/small.png")}}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  runtime::Picture shot;
  ASSERT_TRUE(runtime::read_png(run.screenshot, shot));
  ASSERT_EQ(shot.width, 800);
  ASSERT_EQ(shot.height, 576);

  // The ship, sprite 1, at its start position (100, 250): every opaque pixel of it.
  for (int y = 0; y < TILE; ++y) {
    for (int x = 0; x < TILE; ++x) {
      const uint32_t p = tile_sprite_pixel(1, x, y);
      if (p != TRANSPARENT) {
        ASSERT_EQ(shot.at(100 + x, 250 + y), p) << x << ", " << y;
      }
    }
  }
  // The six bar items at (200 + 32 i, 5), each on one of its three frames.
  for (int item = 0; item < 6; ++item) {
    const uint32_t p = shot.at(200 + 32 * item + 16, 5 + 16);
    const int first = 180 + 3 * item;
    EXPECT_TRUE(p == tile_colour(first) || p == tile_colour(first + 1) ||
                p == tile_colour(first + 2))
        << "item " << item;
  }
  // The full hit-point bar and the three bomb icons.
  for (int x = 4; x <= 103; ++x) {
    EXPECT_EQ(shot.at(x, 5), RED) << x;
    EXPECT_EQ(shot.at(x, 6), RED) << x;
  }
  EXPECT_NE(shot.at(3, 5), RED);
  EXPECT_NE(shot.at(104, 5), RED);
  for (int icon = 0; icon < 3; ++icon) {
    EXPECT_EQ(shot.at(9 * icon + 4, 29), small_colour(1018)) << "icon " << icon;
  }
  EXPECT_NE(shot.at(9 * 3 + 4, 29), small_colour(1018));
}

}  // namespace
