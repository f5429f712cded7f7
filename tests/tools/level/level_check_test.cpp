// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The checker on a small broken level: each problem found, with its column and row, and a
// sound cell left alone.
#include "tools/level/level_check.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tools::level;

// A cell the game shows and uses as meant: a looping, aiming scout.
MapCell sound_cell() {
  // Fields not set here are zero, so hold_timer and hold_delay are both 0 and frame_timer stays
  // below frame_delay. Each value keeps within the checker's rules, so a case that spoils one
  // thing can expect exactly one finding.
  MapCell c{};
  c.kind = world::KIND_STRIKER;
  c.layer = 1;
  c.vx = -10.0f;
  c.frame = c.frame_first = 18;
  c.frame_last = 21;
  c.frame_delay = 4;
  c.anim_mode = 1;
  c.radius = 12;
  c.behaviour = 1;
  c.fire_interval = 100;
  c.fire_timer = 20;
  c.shot_speed = 25;
  c.power = 4;
  c.shot_frame = 1001;
  return c;
}

struct BrokenCase {
  const char* name;
  std::function<void(MapCell&)> spoil;
  const char* message;
};

// Each change must lead to exactly one finding, with exactly this message. Where a change would
// break a second rule as well, the case adjusts another field to prevent that.
const BrokenCase BROKEN[] = {
    {"UnknownKind", [](MapCell& c) { c.kind = 6; }, "kind 6 is unknown (0..5)"},
    {"PlayerKind", [](MapCell& c) { c.kind = 1; }, "kind 1 is the player ship's own"},
    {"HiddenLayer", [](MapCell& c) { c.layer = 3; }, "layer 3 is never drawn (0..2)"},
    {"UnknownFrame",
     [](MapCell& c) {
       // Frame 700 also lies outside 18..21. Without an animation mode that range does not matter,
       // and the unknown sprite id is the only finding.
       c.anim_mode = 0;
       c.frame = 700;
     },
     "frame 700 is not a sprite id"},
    {"UnknownMode", [](MapCell& c) { c.anim_mode = 6; },
     "anim_mode 6 is unknown (0..5): never animated"},
    {"ReversedRange", [](MapCell& c) { c.frame_first = 22; }, "frame_first 22 > frame_last 21"},
    {"RangeOverTheGap",
     [](MapCell& c) {
       // The current frame moves along with the start of the range so that it stays inside. Both
       // ends are real sprite ids; the trouble lies between them, where 594 to 999 do not exist.
       c.frame_first = c.frame = 590;
       c.frame_last = 1001;
     },
     "animation 590..1001 runs over sprite ids that do not exist"},
    {"FrameOutsideItsRange", [](MapCell& c) { c.frame = 30; },
     "frame 30 lies outside its animation 18..21"},
    {"FrameTimerAboveDelay", [](MapCell& c) { c.frame_timer = 9; },
     "frame_timer 9 > frame_delay 4: the first step waits for the counter to wrap"},
    {"HoldTimerAboveDelay", [](MapCell& c) { c.hold_timer = 2; },
     "hold_timer 2 > hold_delay 0: the first hold waits for the counter to wrap"},
    {"NoRadius", [](MapCell& c) { c.radius = 0; }, "radius 0: can never be hit"},
    {"UnknownBehaviour", [](MapCell& c) { c.behaviour = 12; }, "behaviour 12 is unknown (0..11)"},
    {"UnknownShotFrame", [](MapCell& c) { c.shot_frame = 1064; },
     "shot_frame 1064 is not a sprite id"},
    {"ShotFrameBeyond16Bits", [](MapCell& c) { c.shot_frame = 65536 + 2000; },
     "shot_frame 67536 is not a sprite id"},
    {"FireTimerAboveInterval", [](MapCell& c) { c.fire_timer = 101; },
     "fire_timer 101 > fire_interval 100: the first shot waits for the timer to wrap"},
    {"StillAimedShots", [](MapCell& c) { c.shot_speed = 0; },
     "aimed shots with shot_speed 0 never move"},
    {"HealingShots", [](MapCell& c) { c.power = -3; }, "power -3: its shots heal what they hit"},
    {"StoppedHoming",
     [](MapCell& c) {
       // Under behaviour 2 a speed of 0 gives the homing message; under behaviour 1 the same speed
       // gives the one about aimed shots.
       c.behaviour = 2;
       c.shot_speed = 0;
     },
     "homing with shot_speed 0: stops dead and never leaves"},
    {"WaitsAtTheEdge", [](MapCell& c) { c.vx = 5.0f; },
     "vx 5, vy 0 never bring it on screen (it waits at the edge for ever)"},
    {"FliesAway", [](MapCell& c) { c.vx = 12.0f; }, "vx 12, vy 0 never bring it on screen"},
    {"LeavesUpwardsFirst",
     [](MapCell& c) {
       // This vx is just below the 5 that waits at the edge, so it is the vertical speed that
       // keeps the cell off the screen.
       c.vx = 4.0f;
       c.vy = -4000.0f;
     },
     "vx 4, vy -4000 never bring it on screen"},
    {"KindZeroWithValues",
     [](MapCell& c) {
       // The whole cell is cleared first, which leaves hp as the only value set beside kind 0.
       c = MapCell{};
       c.hp = 3;
     },
     "kind 0 with other values set: the cell spawns nothing"},
};

class BrokenCells : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenCells, AreReportedWithColumnAndRow) {
  auto level = make_empty_level();
  // This second cell stays sound, so the single finding expected below also shows that good cells
  // are passed over.
  level->at(7, 3) = sound_cell();
  level->at(40, 11) = sound_cell();
  GetParam().spoil(level->at(40, 11));
  const auto findings = check_level(*level);
  ASSERT_EQ(findings.size(), 1u) << findings.front().message;
  EXPECT_EQ(findings[0].column, 40);
  EXPECT_EQ(findings[0].row, 11);
  EXPECT_EQ(findings[0].message, GetParam().message);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenCells, testing::ValuesIn(BROKEN),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelCheck, SoundCellsAndEmptyCellsGiveNoFinding) {
  auto level = make_empty_level();
  level->at(1, 1) = sound_cell();
  MapCell turret = sound_cell();
  turret.kind = world::KIND_TARGET;
  turret.vx = 0.0f;  // scrolls with the ground
  turret.anim_mode = 5;
  turret.behaviour = 9;
  // Speed 0 is reported for the aimed shots of behaviour 1, but must pass for behaviour 9.
  turret.shot_speed = 0;  // directional shots without speed still drift away
  level->at(512, 18) = turret;
  // The radius stays 0 here, which is reported for a striker but must be accepted for an effect.
  MapCell life_bar{};
  life_bar.kind = world::KIND_EFFECT;
  life_bar.frame = 1101;
  level->at(256, 9) = life_bar;
  EXPECT_TRUE(check_level(*level).empty());
}

TEST(LevelCheck, EveryProblemOfOneCellIsListed) {
  auto level = make_empty_level();
  MapCell c = sound_cell();
  c.kind = 9;
  c.layer = 7;
  c.behaviour = 40;
  level->at(2, 18) = c;
  const auto findings = check_level(*level);
  // Three bad fields give three findings: the checker neither stops at the first one nor adds
  // others that follow from the unknown kind.
  ASSERT_EQ(findings.size(), 3u);
  for (const auto& f : findings) {
    EXPECT_EQ(f.column, 2);
    EXPECT_EQ(f.row, 18);
  }
}

TEST(LevelCheck, SpriteIds) {
  // The two lists meet at the edges of the valid ranges: 593 and 594, 999 and 1000, 1063 and 1064,
  // 1099 and 1100, 1101 and 1102.
  for (int64_t id : {0, 323, 593, 1000, 1063, 1100, 1101}) EXPECT_TRUE(is_sprite_id(id)) << id;
  for (int64_t id : {-1, 594, 999, 1064, 1099, 1102, 65535}) EXPECT_FALSE(is_sprite_id(id)) << id;
}

}  // namespace
