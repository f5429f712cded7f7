// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Steering, coasting, the charge of a held fire key, movement, the clamp and the key latches.
#include "gameplay/player.h"

#include <gtest/gtest.h>

#include "gameplay/fresh_game.h"

#include <initializer_list>
#include <memory>
#include <tuple>

#include "gameplay/scrolling.h"
#include "runtime/headless_runtime.h"
#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using namespace world;
using gameplay::update_key_latches;
using gameplay::update_player;

// This pass's keyboard snapshot holds exactly these keys.
void hold_keys(runtime::Runtime& rt, std::initializer_list<int> codes) {
  // The set is built afresh on each call, so a key left out of the codes counts as released and an
  // empty list lets go of everything.
  runtime::KeySet keys;
  for (int code : codes) keys.set(code);
  rt.set_scripted_keys(keys);
  rt.poll_keyboard();
}

Entity& ship(Game& game) { return game.entity_table[PLAYER_SLOT]; }

TEST(UpdatePlayer, KeysSetTheShipVelocityAndTheFirstKeyOfAnAxisWins) {
  struct Case {
    std::initializer_list<int> keys;
    int32_t speed;
    float vx, vy;
  };
  using namespace runtime;
  // Each axis takes the full ship speed by itself. A diagonal is not scaled down: D and S at 17
  // give 17 on both axes, so the ship covers more ground that way.
  const Case cases[] = {
      {{SCAN_A}, 10, -10.0f, 0.0f},         {{SCAN_D}, 10, 10.0f, 0.0f},
      {{SCAN_W}, 10, 0.0f, -10.0f},         {{SCAN_S}, 10, 0.0f, 10.0f},
      {{SCAN_A, SCAN_D}, 10, -10.0f, 0.0f},  // both: left
      {{SCAN_W, SCAN_S}, 10, 0.0f, -10.0f},  // both: up
      {{SCAN_D, SCAN_S}, 17, 17.0f, 17.0f},  // the upgraded speed
  };
  for (const Case& c : cases) {
    // A new game per case keeps the velocity of the previous one from coasting into this one.
    auto game = fresh_game();
    runtime::HeadlessRuntime rt;
    game->player_stats.ship_speed = c.speed;
    hold_keys(rt, c.keys);
    update_player(*game, rt);
    EXPECT_EQ(ship(*game).vx, c.vx) << "speed " << c.speed;
    EXPECT_EQ(ship(*game).vy, c.vy) << "speed " << c.speed;
  }
}

TEST(UpdatePlayer, ReleasedShipCoastsNineFramesOverFourAndAHalfPixels) {
  auto game = fresh_game();
  runtime::HeadlessRuntime rt;
  hold_keys(rt, {runtime::SCAN_D});
  update_player(*game, rt);
  const float x_at_release = ship(*game).x;
  hold_keys(rt, {});
  for (int frame = 1; frame <= 12; ++frame) {
    update_player(*game, rt);
    // One unit is taken off before the ship moves, so the first released frame already travels at
    // 9. The path is (9 + 8 + ... + 1) / 10 = 4.5 pixels; slowing down after the move would give
    // 5.5.
    const float expected = frame <= 9 ? static_cast<float>(10 - frame) : 0.0f;
    EXPECT_EQ(ship(*game).vx, expected) << "frame " << frame;
  }
  EXPECT_FLOAT_EQ(ship(*game).x - x_at_release, 4.5f);
  EXPECT_EQ(ship(*game).vy, 0.0f);
}

TEST(UpdatePlayer, SlowDownActsOnEachAxisAlone) {
  struct Case {
    float vx_before, vx_after;
  };
  // The step of 1 goes towards zero from either side and stops there: 5 becomes 4, -5 becomes -4,
  // and 1 or -1 becomes 0 without overshooting.
  for (Case c : {Case{5.0f, 4.0f}, Case{-5.0f, -4.0f}, Case{1.0f, 0.0f}, Case{-1.0f, 0.0f},
                 Case{0.0f, 0.0f}}) {
    auto game = fresh_game();
    runtime::HeadlessRuntime rt;
    ship(*game).vx = c.vx_before;
    // W drives y while no key drives x, so x must coast although a steering key is down.
    hold_keys(rt, {runtime::SCAN_W});
    update_player(*game, rt);
    EXPECT_EQ(ship(*game).vx, c.vx_after) << "from " << c.vx_before;
    EXPECT_EQ(ship(*game).vy, -10.0f);  // the held key keeps the upward speed
  }
}

TEST(UpdatePlayer, ClampHoldsTheShipInsideAndLeavesItsVelocity) {
  struct Case {
    float x, y;
    std::initializer_list<int> keys;
    int frames;
    float x_after, y_after, vx_after, vy_after;
  };
  using namespace runtime;
  // The ship's corner is kept within 0 to 768 across and 0 to 544 down, each axis by itself. From
  // 767.5 one step of 1 gives 768.5, which is pulled back to 768. The velocity stays at full
  // speed, so the ship keeps pressing against the edge while the key is down.
  const Case cases[] = {
      {0.0f, 100.0f, {SCAN_A}, 3, 0.0f, 100.0f, -10.0f, 0.0f},
      {767.5f, 100.0f, {SCAN_D}, 3, 768.0f, 100.0f, 10.0f, 0.0f},
      {100.0f, 0.5f, {SCAN_W}, 3, 100.0f, 0.0f, 0.0f, -10.0f},
      {100.0f, 543.5f, {SCAN_S}, 3, 100.0f, 544.0f, 0.0f, 10.0f},
      {760.0f, 540.0f, {SCAN_D, SCAN_S}, 20, 768.0f, 544.0f, 10.0f, 10.0f},
      {766.0f, 542.0f, {SCAN_D, SCAN_S}, 1, 767.0f, 543.0f, 10.0f, 10.0f},  // still inside
  };
  for (const Case& c : cases) {
    auto game = fresh_game();
    runtime::HeadlessRuntime rt;
    ship(*game).x = c.x;
    ship(*game).y = c.y;
    hold_keys(rt, c.keys);
    for (int frame = 0; frame < c.frames; ++frame) update_player(*game, rt);
    EXPECT_EQ(ship(*game).x, c.x_after) << "from " << c.x << "," << c.y;
    EXPECT_EQ(ship(*game).y, c.y_after) << "from " << c.x << "," << c.y;
    EXPECT_EQ(ship(*game).vx, c.vx_after);
    EXPECT_EQ(ship(*game).vy, c.vy_after);
  }
}

TEST(UpdatePlayer, EveryLiveSlotMovesByATenthOfItsVelocityInFloat) {
  auto game = fresh_game();
  runtime::HeadlessRuntime rt;
  hold_keys(rt, {});
  game->entity_table[0] = Entity{};  // slot 0 is never moved, even if something sat there
  game->entity_table[0].kind = KIND_EFFECT;
  game->entity_table[0].vx = 10.0f;
  Entity& enemy = game->entity_table[1];
  enemy.kind = KIND_STRIKER;
  enemy.x = 800.0f;
  enemy.y = 64.0f;
  enemy.vx = -3.0f;
  enemy.vy = 7.0f;
  Entity& freed = game->entity_table[2];  // freed by kind alone: stale velocity ignored
  freed.x = 5.0f;
  freed.vx = 20.0f;
  Entity& star = game->entity_table[1013];
  star.kind = KIND_EFFECT;
  star.x = 0.1f;
  star.vx = -0.7f;
  update_player(*game, rt);
  EXPECT_EQ(game->entity_table[0].x, 0.0f);
  // The expected value repeats the division in float. Multiplying by 0.1f instead can differ in
  // the last bit, and the comparison is exact.
  EXPECT_EQ(enemy.x, 800.0f + -3.0f / 10.0f);
  EXPECT_EQ(enemy.y, 64.0f + 7.0f / 10.0f);
  EXPECT_EQ(freed.x, 5.0f);
  EXPECT_EQ(star.x, 0.1f + -0.7f / 10.0f);
  EXPECT_EQ(game->entity_table[1014].x, 200.0f);  // the bar items have no velocity
}

// One pass of the ship-dependent block as far as the player's rules go.
void pass(Game& game, runtime::Runtime& rt, std::initializer_list<int> keys) {
  hold_keys(rt, keys);
  update_player(game, rt);
  // The latches are stepped after the player update, so the charge step inside update_player sees
  // the latch as the previous pass left it. Swapping the two calls would shift the charge timings
  // below by one pass.
  update_key_latches(game, rt);
}

TEST(UpdatePlayer, HeldFireKeyChargesTwentyTwoPassesAfterThePressAndReleaseEndsItOnePassLater) {
  auto game = fresh_game();
  runtime::HeadlessRuntime rt;
  pass(*game, rt, {});
  // Space down from pass 1 on (N = 1).
  for (int n = 1; n <= 25; ++n) {
    pass(*game, rt, {runtime::SCAN_SPACE});
    const int8_t latch = game->key_latch[FIRE_LATCH];
    EXPECT_EQ(latch, n == 1 ? KEY_PRESSED : KEY_HELD) << "pass " << n;
    // The latch is pressed after pass 1 and held after pass 2, so the charge step first sees it
    // held in pass 3 and counts 1. Pass 22 brings the timer to 20. Pass 23 finds it full, sets
    // charge_ready and starts the ship's animation, while the timer stays at 20.
    const int timer = n <= 2 ? 0 : (n <= 22 ? n - 2 : 20);  // counting N+2..N+21
    EXPECT_EQ(game->charge_timer, timer) << "pass " << n;
    EXPECT_EQ(game->charge_ready, n >= 23 ? 1 : 0) << "pass " << n;
    EXPECT_EQ(ship(*game).anim_mode, n >= 23 ? 1 : 0) << "pass " << n;
  }
  EXPECT_EQ(ship(*game).frame_first, 1);
  EXPECT_EQ(ship(*game).frame_last, 3);
  EXPECT_EQ(ship(*game).frame_delay, 2);
  ship(*game).frame = 3;  // as the animation would have left it
  pass(*game, rt, {});    // released: the latch drops, the charge step has not seen it yet
  EXPECT_EQ(game->key_latch[FIRE_LATCH], KEY_UP);
  EXPECT_EQ(game->charge_ready, 1);
  EXPECT_EQ(ship(*game).frame, 3);
  pass(*game, rt, {});
  // This second released pass is the first whose charge step sees the latch up. It clears the
  // charge and the timer and stops the animation, and the frame goes from 3 back to 1, so the ship
  // is not left on a charged picture.
  EXPECT_EQ(game->charge_ready, 0);
  EXPECT_EQ(game->charge_timer, 0);
  EXPECT_EQ(ship(*game).anim_mode, 0);
  EXPECT_EQ(ship(*game).frame, 1);
}

TEST(UpdatePlayer, FireKeyDownForOnePassNeverCharges) {
  auto game = fresh_game();
  runtime::HeadlessRuntime rt;
  pass(*game, rt, {runtime::SCAN_SPACE});
  EXPECT_EQ(game->key_latch[FIRE_LATCH], KEY_PRESSED);
  pass(*game, rt, {});
  EXPECT_EQ(game->key_latch[FIRE_LATCH], KEY_UP);
  // The charge step lags the latch by a pass, so a third pass is needed before it has seen both
  // the press and the release. Neither is the held stage, so the timer never starts.
  pass(*game, rt, {});
  EXPECT_EQ(game->charge_timer, 0);
  EXPECT_EQ(ship(*game).anim_mode, 0);
}

TEST(UpdateKeyLatches, LatchesStepUpOneStageAtATimeAndDropAtOnce) {
  struct Case {
    int8_t state_before;
    bool down;
    int8_t state_after;
  };
  const Case cases[] = {
      {KEY_UP, true, KEY_PRESSED}, {KEY_PRESSED, true, KEY_HELD}, {KEY_HELD, true, KEY_HELD},
      {KEY_UP, false, KEY_UP},     {KEY_PRESSED, false, KEY_UP},  {KEY_HELD, false, KEY_UP},
  };
  for (const Case& c : cases) {
    // Each key uses two entries of the same key_latch array: its plain up or down state and its
    // staged latch. The tuple ties a scan code to its pair, so a mix-up between the two keys fails
    // here.
    for (auto [code, state, latch] : {std::tuple{runtime::SCAN_SPACE, FIRE_KEY_STATE, FIRE_LATCH},
                                      std::tuple{runtime::SCAN_E, BOMB_KEY_STATE, BOMB_LATCH}}) {
      auto game = fresh_game();
      runtime::HeadlessRuntime rt;
      // The starting stage is written directly, so each transition is tested in one call without
      // playing the passes that lead to it.
      game->key_latch[latch] = c.state_before;
      if (c.down) {
        hold_keys(rt, {code});
      } else {
        hold_keys(rt, {});
      }
      update_key_latches(*game, rt);
      EXPECT_EQ(game->key_latch[latch], c.state_after)
          << "key " << code << " from " << int{c.state_before} << (c.down ? " down" : " up");
      EXPECT_EQ(game->key_latch[state], c.down ? 1 : 0);
    }
  }
}

TEST(UpdateKeyLatches, FireAndBombKeysAreLatchedApart) {
  auto game = fresh_game();
  runtime::HeadlessRuntime rt;
  hold_keys(rt, {runtime::SCAN_E});
  update_key_latches(*game, rt);
  hold_keys(rt, {runtime::SCAN_E, runtime::SCAN_SPACE});
  update_key_latches(*game, rt);
  // E has been down for two updates and has reached the held stage; space has been down for one
  // and is still at pressed. A shared latch could not hold both.
  EXPECT_EQ(game->key_latch[BOMB_LATCH], KEY_HELD);
  EXPECT_EQ(game->key_latch[FIRE_LATCH], KEY_PRESSED);
  int used = 0;
  // Counts entries that are not zero, whatever their value, so a write to any other entry of the
  // array shows up.
  for (int8_t value : game->key_latch) used += value != 0;
  EXPECT_EQ(used, 4);  // the two key states and the two latches, nothing else
}

}  // namespace
