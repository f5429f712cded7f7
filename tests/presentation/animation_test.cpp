// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sprite animation: the shown sequences of every mode, holds, play-once freeing and the
// wrap-around of frames and timers that start outside their ranges.
#include "presentation/animation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "world/entity_table.h"

namespace {

using namespace world;
using namespace presentation;

constexpr int SLOT = 300;

// The braces in the cases below rely on this field order. The direction comes last with a default
// so that a case can leave it out; 0 counts frames up and 1 counts them down.
struct Anim {
  uint16_t mode;
  uint16_t first;
  uint16_t last;
  uint16_t frame_delay;
  uint16_t hold_delay;
  uint16_t frame;
  uint16_t direction = 0;
};

// Sets up a single live slot. init_entity_table is not called, so no ship or bar items are placed
// beside it. The timers are not set here; tests that need other values write them afterwards.
std::unique_ptr<Game> game_with(const Anim& a) {
  auto game = std::make_unique<Game>();
  Entity& e = game->entity_table[SLOT];
  e.kind = KIND_STRIKER;
  e.layer = LAYER_FRONT;
  e.anim_mode = a.mode;
  e.frame_first = a.first;
  e.frame_last = a.last;
  e.frame_delay = a.frame_delay;
  e.hold_delay = a.hold_delay;
  e.frame = a.frame;
  e.anim_direction = a.direction;
  return game;
}

// The frame shown after each of `updates` updates.
std::vector<int> frames_after(Game& game, int updates) {
  // The starting frame is not recorded: the first entry is already the result of one update.
  std::vector<int> shown;
  for (int i = 0; i < updates; ++i) {
    update_animation(game);
    shown.push_back(game.entity_table[SLOT].frame);
  }
  return shown;
}

struct SequenceCase {
  // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  Anim anim;
  std::vector<int> expected;
};

class AnimationSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(AnimationSequence, ShowsTheFramesInOrder) {
  const SequenceCase& c = GetParam();
  auto game = game_with(c.anim);
  EXPECT_EQ(frames_after(*game, static_cast<int>(c.expected.size())), c.expected);
}

// A frame stays for frame_delay + 1 updates, and a hold frame for hold_delay + 1 times as long.
// The turn at frame_first takes a period of its own and is held again, so BounceHoldsBothEnds
// shows 12 for 2 updates but a returning 10 for 2 * (1 + 1) = 4. The starting frame was on show
// before the first update, so its run is one entry short: LoopWithDelay has 4 twice, then 5 three
// times.
INSTANTIATE_TEST_SUITE_P(
    Modes, AnimationSequence,
    testing::Values(
        // 10 is shown first, then 11, 12, 13, 12, 11, 10, 10, 11, 12, 13: the first frame
        // stays two periods at each turn, the last only one.
        SequenceCase{"BackAndForth",
                     {ANIM_BOUNCE, 10, 13, 0, 0, 10},
                     {11, 12, 13, 12, 11, 10, 10, 11, 12, 13, 12}},
        SequenceCase{"BackAndForthLastHold0",
                     {ANIM_BOUNCE_LAST, 10, 13, 0, 0, 10},
                     {11, 12, 13, 12, 11, 10, 10, 11, 12, 13, 12}},
        SequenceCase{"BackAndForthFirstHold0",
                     {ANIM_BOUNCE_FIRST, 10, 13, 0, 0, 10},
                     {11, 12, 13, 12, 11, 10, 10, 11, 12, 13, 12}},
        SequenceCase{"LoopEveryUpdate", {ANIM_LOOP, 4, 6, 0, 0, 4}, {5, 6, 4, 5, 6, 4}},
        SequenceCase{"LoopWithDelay", {ANIM_LOOP, 4, 6, 2, 0, 4}, {4, 4, 5, 5, 5, 6, 6, 6, 4}},
        // frame 7 is a hold frame: (1 + 1) x (2 + 1) = 6 updates.
        SequenceCase{
            "LoopHoldsOnLast", {ANIM_LOOP, 5, 7, 1, 2, 5}, {5, 6, 6, 7, 7, 7, 7, 7, 7, 5, 5, 6}},
        SequenceCase{"BounceHoldsBothEnds",
                     {ANIM_BOUNCE, 10, 12, 0, 1, 10},
                     {10, 11, 12, 12, 11, 10, 10, 10, 10, 11}},
        SequenceCase{"BounceHoldsOnLast",
                     {ANIM_BOUNCE_LAST, 10, 12, 0, 1, 10},
                     {11, 12, 12, 11, 10, 10, 11}},
        SequenceCase{"BounceHoldsOnFirst",
                     {ANIM_BOUNCE_FIRST, 10, 12, 0, 1, 10},
                     {10, 11, 12, 11, 10, 10, 10, 10, 11}},
        SequenceCase{"StartsBackwards", {ANIM_BOUNCE, 10, 13, 0, 0, 12, 1}, {11, 10, 10, 11}},
        SequenceCase{
            "StartsBackwardsOnFirstOnlyTurns", {ANIM_BOUNCE, 10, 13, 0, 0, 10, 1}, {10, 11, 12}},
        // Out of range: counts on through 65535 and 0 until it meets frame_last.
        SequenceCase{"FrameWrapsIntoRange", {ANIM_LOOP, 2, 3, 0, 0, 65535}, {0, 1, 2, 3, 2}},
        SequenceCase{"BounceFrameWrapsDown", {ANIM_BOUNCE, 1, 3, 0, 0, 0, 1}, {65535, 65534}},
        SequenceCase{"SingleFrameLoopStays", {ANIM_LOOP, 9, 9, 0, 0, 9}, {9, 9, 9}},
        SequenceCase{
            "SingleFrameBounceStays", {ANIM_BOUNCE, 9, 9, 0, 3, 9}, {9, 9, 9, 9, 9, 9, 9, 9}},
        SequenceCase{"SingleFrameBounceLastStays", {ANIM_BOUNCE_LAST, 9, 9, 0, 0, 9}, {9, 9, 9}},
        SequenceCase{"SingleFrameBounceFirstStays", {ANIM_BOUNCE_FIRST, 9, 9, 0, 0, 9}, {9, 9, 9}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// At the last frame, turn and step share one update: the third goes from 12 to 11 and sets the
// direction to 1. At the first frame the fifth update just flips the direction while 10 stays on,
// and the sixth steps to 11.
TEST(Animation, BackAndForthTurnsItsDirection) {
  auto game = game_with({ANIM_BOUNCE, 10, 12, 0, 0, 10});
  std::vector<int> directions;
  for (int i = 0; i < 6; ++i) {
    update_animation(*game);
    directions.push_back(game->entity_table[SLOT].anim_direction);
  }
  // frames 11, 12, 11, 10, 10, 11
  EXPECT_EQ(directions, (std::vector<int>{0, 0, 1, 1, 0, 0}));
}

struct OnceCase {
  uint16_t frames;
  uint16_t frame_delay;
  uint16_t hold_delay;
};

class PlayOnce : public testing::TestWithParam<OnceCase> {};

// Cleared on update (n + hold_delay) x (frame_delay + 1), counting the first as 1.
TEST_P(PlayOnce, FreesTheSlotOnItsLastStep) {
  const OnceCase c = GetParam();
  // frame_last is inclusive, so n frames from 100 end at 100 + n - 1. The cast is required because
  // the sum is an int, and narrowing it inside braces is ill-formed.
  auto game = game_with({ANIM_ONCE, 100, static_cast<uint16_t>(100 + c.frames - 1), c.frame_delay,
                         c.hold_delay, 100});
  game->entity_table[SLOT].hp = 7;
  // For 4 frames, a frame delay of 2 and a hold of 3 this is (4 + 3) * (2 + 1) = 21. For {1, 0, 0}
  // it is 1, so the loop below does not run and the very first update clears the slot.
  const int clear_on = (c.frames + c.hold_delay) * (c.frame_delay + 1);
  for (int update = 1; update < clear_on; ++update) {
    update_animation(*game);
    ASSERT_EQ(game->entity_table[SLOT].kind, KIND_STRIKER) << "update " << update;
  }
  update_animation(*game);
  const Entity& e = game->entity_table[SLOT];
  EXPECT_EQ(e.kind, KIND_FREE);
  EXPECT_EQ(e.frame, 0);
  EXPECT_EQ(e.hp, 0);  // clear_entity zeroes every field
  EXPECT_EQ(game->clear_index, 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PlayOnce,
                         testing::Values(OnceCase{6, 5, 0},  // an exhaust puff: 36th update
                                         OnceCase{1, 0, 0}, OnceCase{3, 0, 0}, OnceCase{4, 2, 3},
                                         OnceCase{5, 3, 0}, OnceCase{2, 0, 4}));

TEST(Animation, PlayOnceFreesOnlyItsOwnSlot) {
  auto game = game_with({ANIM_ONCE, 5, 5, 0, 0, 5});
  // The neighbour is a full copy that differs in its mode alone. With one frame and no delays, the
  // play-once slot is freed on the first update.
  game->entity_table[SLOT + 1] = game->entity_table[SLOT];
  game->entity_table[SLOT + 1].anim_mode = ANIM_LOOP;
  update_animation(*game);
  EXPECT_EQ(game->entity_table[SLOT].kind, KIND_FREE);
  EXPECT_EQ(game->entity_table[SLOT + 1].kind, KIND_STRIKER);
}

TEST(Animation, HoldTimerAboveItsDelayCountsRoundThroughZero) {
  auto game = game_with({ANIM_LOOP, 20, 22, 0, 1, 22});
  // The timer is matched against its delay for equality, so 65534 does not pass for a hold already
  // served; it has to wrap its 16 bits first.
  game->entity_table[SLOT].hold_timer = 65534;
  // 65535, 0, 1, then the hold is served and the loop steps back to 20.
  EXPECT_EQ(frames_after(*game, 4), (std::vector<int>{22, 22, 22, 20}));
}

TEST(Animation, FrameTimerAboveItsDelayCountsRoundThroughZero) {
  auto game = game_with({ANIM_LOOP, 20, 22, 1, 0, 20});
  // If reaching or passing the delay were enough, 65535 would step at once and the first entry
  // would be 21.
  game->entity_table[SLOT].frame_timer = 65535;
  // 0, 1, then a step.
  EXPECT_EQ(frames_after(*game, 3), (std::vector<int>{20, 20, 21}));
}

TEST(Animation, OffHoldFrameResetsTheHoldTimer) {
  auto game = game_with({ANIM_LOOP, 20, 22, 3, 5, 20});
  // A loop holds on frame_last, here 22, so at frame 20 the 4 is dropped at once, even though this
  // update just counts the frame timer and steps nothing.
  game->entity_table[SLOT].hold_timer = 4;
  update_animation(*game);
  EXPECT_EQ(game->entity_table[SLOT].hold_timer, 0);
  EXPECT_EQ(game->entity_table[SLOT].frame_timer, 1);
}

// Mode 0 leaves the frame to whoever sets it; 6 and above behave alike.
TEST(Animation, ModesOutsideOneToFiveAreNeverStepped) {
  for (uint16_t mode : {uint16_t{0}, uint16_t{6}, uint16_t{7}, uint16_t{65535}}) {
    auto game = game_with({mode, 10, 12, 0, 0, 11});
    // Starting the timers away from zero lets the test notice a reset as well as a count.
    game->entity_table[SLOT].frame_timer = 3;
    game->entity_table[SLOT].hold_timer = 2;
    const Entity before = game->entity_table[SLOT];
    for (int i = 0; i < 5; ++i) update_animation(*game);
    const Entity& after = game->entity_table[SLOT];
    EXPECT_EQ(after.frame, before.frame) << "mode " << mode;
    EXPECT_EQ(after.frame_timer, before.frame_timer) << "mode " << mode;
    EXPECT_EQ(after.hold_timer, before.hold_timer) << "mode " << mode;
    EXPECT_EQ(after.kind, KIND_STRIKER) << "mode " << mode;
  }
}

TEST(Animation, FreeSlotsAreSkipped) {
  auto game = game_with({ANIM_LOOP, 10, 12, 0, 0, 10});
  // The animation fields still describe a running loop; the kind alone keeps the slot from
  // stepping.
  game->entity_table[SLOT].kind = KIND_FREE;
  update_animation(*game);
  EXPECT_EQ(game->entity_table[SLOT].frame, 10);
  EXPECT_EQ(game->entity_table[SLOT].frame_timer, 0);
}

TEST(Animation, EveryLiveSlotIncludingTheShipAndSlotZeroSteps) {
  auto game = std::make_unique<Game>();
  // Low and high slots together, so a scan that started at 1 or stopped short of the ship would
  // fail.
  for (int slot : {0, 1, 1023, PLAYER_SLOT}) {
    Entity& e = game->entity_table[slot];
    e.kind = KIND_EFFECT;
    e.anim_mode = ANIM_LOOP;
    e.frame_first = 1;
    e.frame_last = 3;
    e.frame = 1;
  }
  update_animation(*game);
  for (int slot : {0, 1, 1023, PLAYER_SLOT}) EXPECT_EQ(game->entity_table[slot].frame, 2) << slot;
}

// The start-up bar items loop over three frames, ten updates apart.
TEST(Animation, PowerUpBarItemsLoop) {
  auto game = std::make_unique<Game>();
  init_entity_table(*game);
  const int speed_item = PLAYER_SLOT - POWERUP_SPEED;
  std::vector<int> shown;
  for (int i = 0; i < 33; ++i) {
    update_animation(*game);
    shown.push_back(game->entity_table[speed_item].frame);
  }
  // Entry i is the frame after update i + 1. A frame lasts eleven updates here: 181 comes with the
  // 11th, 182 with the 22nd and 180 again with the 33rd.
  EXPECT_EQ(shown[9], 180);
  EXPECT_EQ(shown[10], 181);
  EXPECT_EQ(shown[21], 182);
  EXPECT_EQ(shown[32], 180);
}

}  // namespace
