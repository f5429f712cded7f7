// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Volleys on a press of the fire key after the reload, bombs while any are left, and a
// destroyed ship that fires nothing.
#include "gameplay/weapons.h"

#include <gtest/gtest.h>

#include "gameplay/fresh_game.h"

#include <memory>

#include "gameplay/scrolling.h"
#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using namespace world;
using gameplay::drop_bomb;
using gameplay::fire_weapons;

// Shots and bombs take free slots from 1 up, so with nothing else spawned this count is the number
// fired.
int live_below_bar(const Game& game) {
  int live = 0;
  for (int slot = 1; slot < PLAYER_SLOT - 10; ++slot) live += game.entity_table[slot].kind != 0;
  return live;
}

TEST(FireWeapons, PressFiresOneStraightShotFromTheShipsRightEdge) {
  auto game = fresh_game();
  // Fractions that a float holds exactly. The shot starts 32 to the right, 120.5 + 32 = 152.5, and
  // a position cut to whole numbers on the way would fail the comparison.
  game->entity_table[PLAYER_SLOT].x = 120.5f;
  game->entity_table[PLAYER_SLOT].y = 300.25f;
  game->key_latch[FIRE_LATCH] = KEY_PRESSED;
  fire_weapons(*game);
  EXPECT_EQ(live_below_bar(*game), 1);
  const Entity& shot = game->entity_table[1];
  EXPECT_EQ(shot.kind, KIND_PROJECTILE);
  EXPECT_EQ(shot.layer, 2);
  EXPECT_EQ(shot.x, 152.5f);
  EXPECT_EQ(shot.y, 300.25f);
  EXPECT_EQ(shot.vx, 40.0f);
  EXPECT_EQ(shot.vy, 0.0f);
  EXPECT_EQ(shot.radius, 4);
  EXPECT_EQ(shot.hp, 1);
  EXPECT_EQ(shot.damage, 1);
  EXPECT_EQ(shot.power, 0);
  EXPECT_EQ(shot.frame, 1000);
  EXPECT_EQ(shot.anim_mode, 0);
  EXPECT_EQ(game->sound_cue_flags[SOUND_LASER_SHOOT19], 1);
  EXPECT_EQ(game->fire_cooldown, 50);
}

TEST(FireWeapons, ReloadCountsDownEveryFrameAndAPressFiresOnlyWhenItReachesZero) {
  struct Case {
    uint8_t cooldown_before;
    int8_t latch;
    bool fires;
    uint8_t cooldown_after;
  };
  // The countdown comes before the look at the latch: 1 drops to 0 and the press fires, 2 drops to
  // 1 and it does not. A counter at 0 has to stay there, because one more decrement would wrap the
  // uint8_t to 255.
  const Case cases[] = {
      {0, KEY_PRESSED, true, 50}, {1, KEY_PRESSED, true, 50},  // counts down first, then fires
      {2, KEY_PRESSED, false, 1}, {0, KEY_HELD, false, 0},    {0, KEY_UP, false, 0},
      {50, KEY_HELD, false, 49},  {7, KEY_UP, false, 6},
  };
  for (const Case& c : cases) {
    auto game = fresh_game();
    game->fire_cooldown = c.cooldown_before;
    game->key_latch[FIRE_LATCH] = c.latch;
    fire_weapons(*game);
    // The braces in the messages widen the one-byte values to int, since a stream would print them
    // as characters.
    EXPECT_EQ(live_below_bar(*game), c.fires ? 1 : 0)
        << "cooldown " << int{c.cooldown_before} << " latch " << int{c.latch};
    EXPECT_EQ(game->fire_cooldown, c.cooldown_after)
        << "cooldown " << int{c.cooldown_before} << " latch " << int{c.latch};
    EXPECT_EQ(game->sound_cue_flags[SOUND_LASER_SHOOT19], c.fires ? 1 : 0);
  }
}

TEST(FireWeapons, SecondPressIsRefusedBefore50FramesAndAllowedAt50) {
  for (int wait : {49, 50}) {
    auto game = fresh_game();
    game->key_latch[FIRE_LATCH] = KEY_PRESSED;
    fire_weapons(*game);  // frame F
    game->key_latch[FIRE_LATCH] = KEY_UP;
    // The first shot set the reload to 50. With a wait of 49, these 48 calls leave 2 and the press
    // lowers it to 1, so it is refused; with 50, 49 calls leave 1 and the press lowers it to 0 and
    // fires.
    for (int frame = 1; frame < wait; ++frame) fire_weapons(*game);
    game->key_latch[FIRE_LATCH] = KEY_PRESSED;
    fire_weapons(*game);  // frame F + wait
    EXPECT_EQ(live_below_bar(*game), wait == 50 ? 2 : 1) << "pressed again after " << wait;
  }
}

TEST(FireWeapons, FifteenShotsAreMadeFromTheLastOfTheFanDown) {
  auto game = fresh_game();
  game->player_stats.shot_count = 15;
  game->player_stats.fire_delay = 300 + 7;     // low 8 bits: 51
  game->player_stats.shot_damage = 65536 + 3;  // low 16 bits: 3
  game->key_latch[FIRE_LATCH] = KEY_PRESSED;
  fire_weapons(*game);
  // Counting shots from 1, shot k flies at 10 * (k / 2) in whole-number division, positive for
  // even k and negative for odd k. Slot 1 gets shot 15, at -10 * 7 = -70, and slot 15 gets shot 1,
  // which flies straight.
  const float descending[15] = {-70.0f, 70.0f, -60.0f, 60.0f, -50.0f, 50.0f, -40.0f, 40.0f,
                                -30.0f, 30.0f, -20.0f, 20.0f, -10.0f, 10.0f, 0.0f};
  for (int slot = 1; slot <= 15; ++slot) {
    EXPECT_EQ(game->entity_table[slot].kind, KIND_PROJECTILE) << "slot " << slot;
    EXPECT_EQ(game->entity_table[slot].vy, descending[slot - 1]) << "slot " << slot;
    EXPECT_EQ(game->entity_table[slot].damage, 3);
  }
  EXPECT_EQ(live_below_bar(*game), 15);
  EXPECT_EQ(game->fire_cooldown, 51);
}

TEST(FireWeapons, EvenCountHasOneMoreShotDownwards) {
  auto game = fresh_game();
  game->player_stats.shot_count = 4;
  game->key_latch[FIRE_LATCH] = KEY_PRESSED;
  fire_weapons(*game);
  // Shots 4, 3, 2 and 1 in that order. Shot 4 at 20 has no partner at -20, which a fifth shot
  // would be.
  const float descending[4] = {20.0f, -10.0f, 10.0f, 0.0f};
  for (int slot = 1; slot <= 4; ++slot)
    EXPECT_EQ(game->entity_table[slot].vy, descending[slot - 1]);
  EXPECT_EQ(live_below_bar(*game), 4);
}

TEST(FireWeapons, TableRunningOutKeepsTheFirstShotsMade) {
  auto game = fresh_game();
  // Leaves slots 1 to 3 free. As the fan is made from its outer end, the straight shot is among
  // those lost.
  for (int slot = 4; slot < PLAYER_SLOT - 10; ++slot) game->entity_table[slot].kind = KIND_EFFECT;
  game->player_stats.shot_count = 15;
  game->key_latch[FIRE_LATCH] = KEY_PRESSED;
  fire_weapons(*game);
  EXPECT_EQ(game->entity_table[1].vy, -70.0f);
  EXPECT_EQ(game->entity_table[2].vy, 70.0f);
  EXPECT_EQ(game->entity_table[3].vy, -60.0f);
  EXPECT_EQ(game->entity_table[PLAYER_SLOT].kind, KIND_PLAYER);
}

// The reload follows the accepted press, while the sound follows a shot being made.
TEST(FireWeapons, NoShotsLeftStillStartsTheReload) {
  auto game = fresh_game();
  game->player_stats.shot_count = 0;
  game->key_latch[FIRE_LATCH] = KEY_PRESSED;
  fire_weapons(*game);
  EXPECT_EQ(live_below_bar(*game), 0);
  EXPECT_EQ(game->fire_cooldown, 50);
  EXPECT_EQ(game->sound_cue_flags[SOUND_LASER_SHOOT19], 0);
}

TEST(DropBomb, ThreePressesDropThreeBombsThenNone) {
  auto game = fresh_game();
  Entity& ship = game->entity_table[PLAYER_SLOT];
  for (int press = 1; press <= 4; ++press) {
    ship.x = 100.0f * press;
    // Cleared before each press, because the flag stays up once raised and the third bomb's would
    // still show on the fourth press.
    game->sound_cue_flags = SoundCueFlags{};
    game->key_latch[BOMB_LATCH] = KEY_PRESSED;
    drop_bomb(*game);
    game->key_latch[BOMB_LATCH] = KEY_HELD;
    drop_bomb(*game);  // held: no second bomb from the same press
    EXPECT_EQ(live_below_bar(*game), press <= 3 ? press : 3) << "press " << press;
    EXPECT_EQ(game->player_stats.bomb_count, press <= 3 ? 3 - press : 0);
    EXPECT_EQ(game->sound_cue_flags[SOUND_BOMB], press <= 3 ? 1 : 0);
  }
  // The bomb of the second press, made with the ship at x = 200, so it starts 10 to the right.
  // Nothing here moves or frees bombs, so bomb n stays in slot n.
  const Entity& bomb = game->entity_table[2];
  EXPECT_EQ(bomb.kind, KIND_PROJECTILE);
  EXPECT_EQ(bomb.layer, 2);
  EXPECT_EQ(bomb.x, 210.0f);
  EXPECT_EQ(bomb.y, 285.0f);
  EXPECT_EQ(bomb.vx, 0.0f);
  EXPECT_EQ(bomb.vy, 40.0f);
  EXPECT_EQ(bomb.radius, 4);
  EXPECT_EQ(bomb.hp, 1);
  EXPECT_EQ(bomb.damage, 1);
  EXPECT_EQ(bomb.power, 10000);
  EXPECT_EQ(bomb.frame, 1003);
  EXPECT_EQ(game->fire_cooldown, 0);  // bombs have no reload
}

// A latch left at KEY_PRESSED when the ship was destroyed fires nothing from the wreck.
TEST(Weapons, DestroyedShipFiresNothingWhileTheReloadStillRunsDown) {
  for (uint8_t kind_in_slot : {KIND_FREE, KIND_EFFECT}) {
    auto game = fresh_game();
    game->entity_table[PLAYER_SLOT].kind = kind_in_slot;
    game->key_latch[FIRE_LATCH] = KEY_PRESSED;
    game->key_latch[BOMB_LATCH] = KEY_PRESSED;
    game->fire_cooldown = 3;
    // The reload goes 2, 1, 0 and stays there, so from frame 3 on neither the latch nor the reload
    // holds fire back. What does is the kind in the ship's slot.
    for (int frame = 1; frame <= 10; ++frame) {
      fire_weapons(*game);
      drop_bomb(*game);
      EXPECT_EQ(game->fire_cooldown, frame < 3 ? 3 - frame : 0);
    }
    EXPECT_EQ(live_below_bar(*game), 0);
    EXPECT_EQ(game->player_stats.bomb_count, 3);
    EXPECT_EQ(game->sound_cue_flags[SOUND_LASER_SHOOT19], 0);
    EXPECT_EQ(game->sound_cue_flags[SOUND_BOMB], 0);
  }
}

}  // namespace
