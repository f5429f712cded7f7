// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Exhaust puffs, background stars and off-screen culling; and the frame loop without the ship.
#include "gameplay/ambient.h"

#include <gtest/gtest.h>

#include "gameplay/fresh_game.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "gameplay/player.h"
#include "gameplay/scrolling.h"
#include "runtime/headless_runtime.h"
#include "shell/frame_loop.h"
#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using namespace world;
using gameplay::cull_offscreen;
using gameplay::exhaust_step;
using gameplay::spawn_star;

// Hands out the given draws in order (the upper bound once they run out) and notes every
// range asked for.
class ScriptedDraws : public runtime::HeadlessRuntime {
 public:
  explicit ScriptedDraws(std::deque<int> draws) : draws_(std::move(draws)) {}
  int random_between(int min, int max) override {
    // Noted before the script is looked at, so a request made after the draws have run out is
    // recorded too. The scripted value is handed out as it stands, without a check against min and
    // max.
    ranges.emplace_back(min, max);
    if (draws_.empty()) return max;
    const int value = draws_.front();
    draws_.pop_front();
    return value;
  }
  // Kept in order of asking, so one comparison pins how many draws were taken, in which order and
  // with which bounds.
  std::vector<std::pair<int, int>> ranges;

 private:
  std::deque<int> draws_;
};

// Counts live entities from slot 1 up, stopping short of the ten slots just below the ship's. The
// power-up bar that fresh_game sets up is left out that way, and a fresh game counts 0.
int live_below_bar(const Game& game) {
  int live = 0;
  for (int slot = 1; slot < PLAYER_SLOT - 10; ++slot) live += game.entity_table[slot].kind != 0;
  return live;
}

TEST(ExhaustStep, FirstPuffOnTheFifthStepThenEveryFifth) {
  auto game = fresh_game();
  game->entity_table[PLAYER_SLOT].x = 40.0f;
  game->entity_table[PLAYER_SLOT].y = 200.0f;
  // The counter runs 1, 2, 3, 4, 0, so puffs appear at steps 5, 10 and 15 and the count is step /
  // 5 throughout.
  for (int step = 1; step <= 15; ++step) {
    exhaust_step(*game);
    EXPECT_EQ(live_below_bar(*game), step / 5) << "step " << step;
    EXPECT_EQ(game->exhaust_counter, step % 5);
  }
  // The first puff took slot 1, and the ten steps after it must leave it as it was spawned: at the
  // ship's x, and 11 below the ship's y of 200.
  const Entity& puff = game->entity_table[1];
  EXPECT_EQ(puff.kind, KIND_EFFECT);
  EXPECT_EQ(puff.layer, 0);
  EXPECT_EQ(puff.x, 40.0f);
  EXPECT_EQ(puff.y, 211.0f);
  EXPECT_EQ(puff.vx, -30.0f);
  EXPECT_EQ(puff.vy, 0.0f);
  EXPECT_EQ(puff.frame, 1012);
  EXPECT_EQ(puff.frame_first, 1012);
  EXPECT_EQ(puff.frame_last, 1017);
  EXPECT_EQ(puff.frame_delay, 5);
  EXPECT_EQ(puff.anim_mode, 5);
  EXPECT_EQ(puff.radius, 4);
  EXPECT_EQ(puff.hp, 0);
}

TEST(SpawnStar, StarEntersAtTheRightEdgeOnlyOnADrawOfOneWithTheClassOfTheSecondDraw) {
  struct Case {
    int r1, r2;
    bool spawned;
    float vx;
    uint16_t frame_first, frame_last, frame_delay, anim_mode;
  };
  // Second draws 5 and 6 share one class, and 7 is the class without animation, hence its zero
  // frames. In the two rows that spawn nothing the zeros are fillers that no check reads.
  const Case cases[] = {
      {1, 5, true, -2.0f, 1020, 1023, 5, 1},
      {1, 6, true, -2.0f, 1020, 1023, 5, 1},
      {1, 7, true, -10.0f, 0, 0, 0, 0},
      {1, 8, true, -7.0f, 1024, 1027, 7, 1},
      {1, 9, true, -14.0f, 1028, 1031, 10, 1},
      {1, 10, true, -21.0f, 1032, 1035, 15, 1},
      {2, 5, false, 0, 0, 0, 0, 0},
      {50, 10, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto game = fresh_game();
    ScriptedDraws rt({c.r1, c.r2, 123});
    spawn_star(*game, rt);
    // The second draw is taken even when the first has already ruled the star out. Only a star
    // that does spawn asks for a third, its height: with draws 2 and 5 the ranges stop at two,
    // with 1 and 5 there are three.
    const std::vector<std::pair<int, int>> both = {{1, 50}, {5, 10}};
    std::vector<std::pair<int, int>> expected_ranges = both;
    if (c.spawned) expected_ranges.emplace_back(0, 576);
    EXPECT_EQ(rt.ranges, expected_ranges) << "r1 " << c.r1 << " r2 " << c.r2;
    EXPECT_EQ(live_below_bar(*game), c.spawned ? 1 : 0) << "r1 " << c.r1 << " r2 " << c.r2;
    if (!c.spawned) continue;
    const Entity& star = game->entity_table[1];
    EXPECT_EQ(star.kind, KIND_EFFECT);
    EXPECT_EQ(star.layer, 0);
    EXPECT_EQ(star.x, 800.0f);
    EXPECT_EQ(star.y, 123.0f);
    EXPECT_EQ(star.vx, c.vx) << "r2 " << c.r2;
    EXPECT_EQ(star.vy, 0.0f);
    EXPECT_EQ(star.frame, c.frame_first) << "r2 " << c.r2;
    EXPECT_EQ(star.frame_first, c.frame_first) << "r2 " << c.r2;
    EXPECT_EQ(star.frame_last, c.frame_last) << "r2 " << c.r2;
    EXPECT_EQ(star.frame_delay, c.frame_delay) << "r2 " << c.r2;
    EXPECT_EQ(star.anim_mode, c.anim_mode) << "r2 " << c.r2;
  }
}

TEST(SpawnStar, FullTableDropsTheStarButTheDrawsAreStillTaken) {
  auto game = fresh_game();
  // Every slot below the ship's is taken, the bar's included, so the search for a free one has to
  // fail without falling through to the ship's own slot.
  for (int slot = 1; slot < PLAYER_SLOT; ++slot) game->entity_table[slot].kind = KIND_EFFECT;
  ScriptedDraws rt({1, 9, 40});
  spawn_star(*game, rt);
  EXPECT_EQ(rt.ranges.size(), 3u);
  EXPECT_EQ(game->entity_table[PLAYER_SLOT].kind, KIND_PLAYER);
  EXPECT_EQ(game->spawn_template.vx, -14.0f);  // made, then dropped by the full table
}

TEST(CullOffscreen, BoundsThemselvesAreInsideAndAnythingBeyondIsCleared) {
  struct Case {
    float x, y;
    bool survives;
  };
  // The inside runs from -32 to 800 across and from -32 to 576 down, both ends included. The
  // halves and quarters are exact in a float, so those rows lie truly just beyond a bound.
  const Case cases[] = {
      {800.0f, 100.0f, true},  {800.5f, 100.0f, false},  {-32.0f, 100.0f, true},
      {-32.5f, 100.0f, false}, {100.0f, 576.0f, true},   {100.0f, 576.5f, false},
      {100.0f, -32.0f, true},  {100.0f, -32.25f, false}, {-32.0f, 576.0f, true},
      {900.0f, 900.0f, false},
  };
  for (const Case& c : cases) {
    for (int slot : {1, 500, PLAYER_SLOT}) {  // no slot is exempt, not even the ship's
      auto game = fresh_game();
      Entity& e = game->entity_table[slot];
      e.kind = slot == PLAYER_SLOT ? KIND_PLAYER : KIND_STRIKER;
      e.x = c.x;
      e.y = c.y;
      e.hp = 9;
      // A marker other than 0, so that the 0 expected after a clear can only come from the clear
      // itself.
      game->clear_index = 77;
      cull_offscreen(*game);
      EXPECT_EQ(e.kind != KIND_FREE, c.survives) << "slot " << slot << " at " << c.x << "," << c.y;
      if (!c.survives) {
        EXPECT_EQ(e.hp, 0);  // cleared whole, not only its kind
        EXPECT_EQ(e.x, 0.0f);
        EXPECT_EQ(game->clear_index, 0);
      }
      EXPECT_EQ(game->entity_table[1014].kind, KIND_EFFECT);  // the bar stays
    }
  }
}

// The expected frame fits a puff moving 3 pixels a frame: x is -30 after ten frames, still inside
// the bound of -32, and -33 after eleven.
TEST(CullOffscreen, PuffLeftAtTheLeftEdgeIsClearedInTheEleventhFrame) {
  auto game = fresh_game();
  runtime::HeadlessRuntime rt;
  rt.set_scripted_keys({});
  rt.poll_keyboard();
  game->entity_table[PLAYER_SLOT].x = 0.0f;
  gameplay::spawn_exhaust(*game);
  for (int frame = 1; frame <= 11; ++frame) {
    // Moves the puff, and has to run before the cull so that each frame judges the new position.
    gameplay::update_player(*game, rt);
    cull_offscreen(*game);
    EXPECT_EQ(game->entity_table[1].kind, frame < 11 ? KIND_EFFECT : KIND_FREE) << frame;
  }
}

// Without the ship the world stands still: the frame loop skips the ship-dependent block.
TEST(FrameLoop, WithTheShipGoneNothingMovesNothingSpawnsNothingFiresAndStarsGatherAtTheEdge) {
  auto game = fresh_game();
  // Fills the first map column, so that a column spawned by mistake would show up in the final
  // entity count.
  for (int row = 1; row <= MAP_ROWS; ++row) game->level_map.at(1, row).kind = KIND_STRIKER;
  std::deque<int> draws;
  for (int pass = 1; pass <= 5; ++pass) draws.insert(draws.end(), {1, 8, 300});  // a star a pass
  ScriptedDraws rt(draws);
  game->scroll_position = 31.5f;  // a column would be due in the next pass
  Entity& enemy = game->entity_table[1];
  enemy.kind = KIND_STRIKER;
  enemy.x = 400.0f;
  enemy.vx = -20.0f;
  // Changing the kind is enough to take the ship away, as a slot counts as free by its kind alone.
  game->entity_table[PLAYER_SLOT].kind = KIND_FREE;
  game->key_latch[FIRE_LATCH] = KEY_PRESSED;
  game->key_latch[BOMB_LATCH] = KEY_PRESSED;
  // Keys are held and both latches set, so ship code run by mistake would have input to act on.
  runtime::KeySet keys;
  keys.set(runtime::SCAN_SPACE);
  keys.set(runtime::SCAN_D);
  rt.set_scripted_keys(keys);
  for (int pass = 1; pass <= 5; ++pass) ASSERT_TRUE(shell::run_frame_pass(*game, rt));
  EXPECT_EQ(enemy.x, 400.0f);
  EXPECT_EQ(game->scroll_position, 31.5f);
  EXPECT_EQ(game->map_column, 0);
  EXPECT_EQ(game->exhaust_counter, 0);
  EXPECT_EQ(game->key_latch[FIRE_LATCH], KEY_PRESSED);  // kept from the ship's last frame
  EXPECT_EQ(game->player_stats.bomb_count, 3);
  // The enemy holds slot 1, so the five stars fill 2 to 6. Their class has a speed of -7, yet even
  // the first is still at 800 after the last pass, because nothing moves them.
  for (int slot = 2; slot <= 6; ++slot) {
    EXPECT_EQ(game->entity_table[slot].kind, KIND_EFFECT) << "star in slot " << slot;
    EXPECT_EQ(game->entity_table[slot].x, 800.0f);
    EXPECT_EQ(game->entity_table[slot].frame_first, 1024);
  }
  EXPECT_EQ(live_below_bar(*game), 6);  // the enemy and five stars, no shot, no bomb
  EXPECT_EQ(game->entity_table[PLAYER_SLOT].kind, KIND_FREE);
}

}  // namespace
