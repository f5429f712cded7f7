// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The player's bindings: the keys they turn into the rules' keys, swaps, refusals, and turbo
// fire pressing at the rate the reload allows.
#include "shell/bindings.h"

#include <gtest/gtest.h>

#include <memory>

#include "shell/frame_loop.h"

namespace {

using runtime::KeySet;
using shell::Action;
using shell::Bindings;
using shell::BindResult;

KeySet keys(std::initializer_list<int> codes) {
  KeySet set;
  for (int code : codes) set.set(static_cast<size_t>(code));
  return set;
}

constexpr int J = 36;
constexpr int Q = 16;

TEST(Bindings, TheDefaultsAreTodaysKeysWithTheArrowsForMoving) {
  const Bindings b;
  struct Case {
    KeySet player;
    KeySet rules;
  };
  const Case cases[] = {
      {keys({runtime::SCAN_W, runtime::SCAN_SPACE}), keys({runtime::SCAN_W, runtime::SCAN_SPACE})},
      {keys({runtime::SCAN_UP}), keys({runtime::SCAN_W})},
      {keys({runtime::SCAN_DOWN, runtime::SCAN_LEFT}), keys({runtime::SCAN_S, runtime::SCAN_A})},
      {keys({runtime::SCAN_RIGHT, runtime::SCAN_E}), keys({runtime::SCAN_D, runtime::SCAN_E})},
      {keys({runtime::SCAN_KEYPAD_ENTER}), keys({runtime::SCAN_ENTER})},
      {keys({runtime::SCAN_KEYPAD_PLUS}), keys({runtime::SCAN_EQUALS})},
      {keys({runtime::SCAN_ESCAPE, Q}), keys({runtime::SCAN_ESCAPE, Q})},  // kept as they are
      {keys({runtime::SCAN_LEFT_ALT, runtime::SCAN_ENTER}),
       keys({runtime::SCAN_LEFT_ALT, runtime::SCAN_ENTER})},
      {keys({runtime::SCAN_PAD_A, runtime::SCAN_PAD_UP}),
       keys({runtime::SCAN_SPACE, runtime::SCAN_W})},
      {keys({runtime::SCAN_PAD_BACK}), keys({runtime::SCAN_ESCAPE})},
      {keys({runtime::SCAN_PAD_START}), keys({runtime::SCAN_PAD_START})},
      {keys({runtime::SCAN_PAD_Y}), keys({})},  // a pad button no action holds
  };
  for (const Case& c : cases) EXPECT_EQ(b.rules_keys(c.player), c.rules) << c.player;
}

TEST(Bindings, ABoundKeyStandsForItsActionAndTheOldKeyNoLonger) {
  Bindings b;
  EXPECT_EQ(b.bind_key(Action::FIRE, 0, J), BindResult::BOUND);
  EXPECT_EQ(b.rules_keys(keys({J})), keys({runtime::SCAN_SPACE}));
  EXPECT_EQ(b.rules_keys(keys({runtime::SCAN_SPACE})), keys({}));  // nobody's now
}

TEST(Bindings, AKeyAnotherActionHoldsIsSwapped) {
  Bindings b;
  EXPECT_EQ(b.bind_key(Action::FIRE, 0, runtime::SCAN_E), BindResult::SWAPPED);
  EXPECT_EQ(b.of(Action::FIRE).keys[0], runtime::SCAN_E);
  EXPECT_EQ(b.of(Action::BOMB).keys[0], runtime::SCAN_SPACE);
  EXPECT_EQ(b.rules_keys(keys({runtime::SCAN_SPACE})), keys({runtime::SCAN_E}));
  EXPECT_EQ(b.bind_pad(Action::FIRE, runtime::SCAN_PAD_B), BindResult::SWAPPED);
  EXPECT_EQ(b.of(Action::BOMB).pad, runtime::SCAN_PAD_A);
  // The action's own other key: the two change places.
  EXPECT_EQ(b.bind_key(Action::UP, 0, runtime::SCAN_UP), BindResult::BOUND);
  EXPECT_EQ(b.of(Action::UP).keys[0], runtime::SCAN_UP);
  EXPECT_EQ(b.of(Action::UP).keys[1], runtime::SCAN_W);
  b.reset();
  EXPECT_EQ(b, Bindings());
}

TEST(Bindings, EscapeAndASwapThatLeavesAnActionWithoutAKeyAreRefused) {
  Bindings b;
  const Bindings before = b;
  EXPECT_EQ(b.bind_key(Action::FIRE, 0, runtime::SCAN_ESCAPE), BindResult::REFUSED_ESCAPE);
  // Bomb's only key into fire's empty second place: bomb would have none.
  EXPECT_EQ(b.bind_key(Action::FIRE, 1, runtime::SCAN_E), BindResult::REFUSED_LAST);
  EXPECT_EQ(b.bind_pad(Action::FIRE, runtime::SCAN_PAD_BACK), BindResult::REFUSED_ESCAPE);
  EXPECT_EQ(b.bind_pad(Action::FIRE, J), BindResult::REFUSED_NOT_PAD);
  EXPECT_EQ(b.bind_key(Action::FIRE, 0, runtime::SCAN_PAD_X), BindResult::REFUSED_NOT_PAD);
  EXPECT_EQ(b, before);
}

// Turbo presses in each pass whose volley the reload allows, the key up in the pass before.
TEST(TurboFire, PressesWhenTheReloadRunsOutAndReleasesBetween) {
  auto game = std::make_unique<world::Game>();
  shell::build_new_game_tables(*game);
  shell::TurboFire turbo;
  game->fire_cooldown = 0;
  EXPECT_TRUE(turbo.step(true, *game));  // fires at once
  game->fire_cooldown = 1;
  EXPECT_FALSE(turbo.step(true, *game));  // up: the next press must be a new one
  EXPECT_TRUE(turbo.step(true, *game));   // the reload reaches zero in this pass
  game->fire_cooldown = 5;
  EXPECT_FALSE(turbo.step(true, *game));
  EXPECT_FALSE(turbo.step(true, *game));  // waits for the reload
  game->fire_cooldown = 0;
  EXPECT_FALSE(turbo.step(false, *game));  // let go: nothing
}

}  // namespace
