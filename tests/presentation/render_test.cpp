// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Frame rendering compared pixel by pixel with pictures built here from the fixture sheets:
// the clear, transparency, layer and slot order, rounding, the bars, the icons, the HUD pictures.
#include "presentation/render.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fixtures.h"
#include "shell/assets.h"

namespace {

using namespace fixtures;
using world::Entity;
using world::Game;
using world::PLAYER_SLOT;

// Small-sheet ids start at 1000, so this is cell 18: with 4 cells to a row, column 2 of row 4.
constexpr int BOMB_ICON = 1018;

// A test places entities or sets HUD values, builds the same picture by hand from the fixture
// pixel functions, and compares the two. The HUD pictures are absent unless a test calls
// write_hud(), so other expected pictures hold bars and icons without frames.
class Render : public AssetFolder {
 protected:
  // The base SetUp has to run first: it creates img/ and makes the fresh folder current, and
  // write_sheets() writes to relative paths.
  void SetUp() override {
    AssetFolder::SetUp();
    write_sheets();
  }

  // Loads the fixture assets (after a test has written any extra files).
  void load() { shell::load_assets(rt); }

  // Sets just these five fields; hp and anything else in the slot keep their values. The frame is
  // a sprite id, the same number that paint_tile() takes.
  Entity& place(int slot, uint8_t layer, float x, float y, uint16_t frame,
                uint8_t kind = world::KIND_STRIKER) {
    Entity& e = game->entity_table[slot];
    e.kind = kind;
    e.layer = layer;
    e.x = x;
    e.y = y;
    e.frame = frame;
    return e;
  }

  // Hands out a reference, not a copy, so a test that needs a picture after drawing another frame
  // must copy it first.
  const Picture& render() {
    presentation::render_frame(*game, rt);
    return rt.back_buffer();
  }

  static Picture black() { return blank(SCREEN_W, SCREEN_H, BLACK); }

  // Both column ends are included, and the bar is two rows high. A last column below the first
  // paints nothing, which is how the empty bars are expressed (4 to 3).
  static void paint_bar_columns(Picture& p, int first_column, int last_column, int row) {
    for (int x = first_column; x <= last_column; ++x) {
      set(p, x, row, RED);
      set(p, x, row + 1, RED);
    }
  }

  runtime::HeadlessRuntime rt;
  std::unique_ptr<Game> game = std::make_unique<Game>();  // zero: no entity, no hp, no bombs
};

// The first frame leaves a sprite in the buffer. Once its slot is freed nothing draws over that
// spot, so the sprite would still be seen if the second frame did not clear.
TEST_F(Render, ClearsToBlackEveryFrame) {
  load();
  place(5, world::LAYER_FRONT, 300.0f, 300.0f, 40);
  render();
  game->entity_table[5].kind = world::KIND_FREE;
  EXPECT_TRUE(same_picture(black(), render()));
}

// After scaling, tile 5's transparent corner covers pixels 102 to 105 on both axes. So (104, 104)
// shows tile 7, and (106, 106) is the first diagonal pixel that belongs to tile 5.
TEST_F(Render, PureBlackOfASpriteLetsTheOneBelowShowThrough) {
  load();
  place(3, world::LAYER_FRONT, 100.0f, 100.0f, 7);
  place(4, world::LAYER_FRONT, 102.0f, 102.0f, 5);
  Picture expected = black();
  paint_tile(expected, 7, 100, 100);
  paint_tile(expected, 5, 102, 102);
  const Picture& shown = render();
  EXPECT_TRUE(same_picture(expected, shown));
  EXPECT_EQ(shown.at(104, 104), tile_colour(7));  // the corner of 5 is transparent
  EXPECT_EQ(shown.at(106, 106), tile_colour(5));
}

// The four tiles overlap, so a wrong order changes pixels. Slot 10 is in front although slots 11
// and 12 follow it, and within the middle layer slot 1 is painted before slot 12.
TEST_F(Render, LayersGoBackToFrontWhateverTheSlots) {
  load();
  place(10, world::LAYER_FRONT, 200.0f, 200.0f, 20);
  place(11, world::LAYER_BACK, 210.0f, 205.0f, 21);
  place(12, world::LAYER_MIDDLE, 205.0f, 210.0f, 22);
  place(1, world::LAYER_MIDDLE, 190.0f, 190.0f, 23);
  Picture expected = black();
  paint_tile(expected, 21, 210, 205);
  paint_tile(expected, 23, 190, 190);
  paint_tile(expected, 22, 205, 210);
  paint_tile(expected, 20, 200, 200);
  EXPECT_TRUE(same_picture(expected, render()));
}

// The entities are placed from the highest slot down but painted from the lowest up, so the order
// of the place() calls cannot be what decides the result.
TEST_F(Render, HigherSlotCoversLowerOneInTheSameLayer) {
  load();
  place(PLAYER_SLOT, world::LAYER_FRONT, 420.0f, 300.0f, 1, world::KIND_PLAYER);
  place(501, world::LAYER_FRONT, 410.0f, 290.0f, 30);
  place(500, world::LAYER_FRONT, 400.0f, 280.0f, 31);
  Picture expected = black();
  paint_tile(expected, 31, 400, 280);
  paint_tile(expected, 30, 410, 290);
  paint_tile(expected, 1, 420, 300);
  EXPECT_TRUE(same_picture(expected, render()));
}

// Each entity breaks one condition and is otherwise drawable. They stand 50 pixels apart, so the
// 32-pixel tiles cannot overlap and the coordinates in a failure tell which slot was drawn.
TEST_F(Render, FreeSlotsOtherLayersAndSlotZeroAreNotDrawn) {
  load();
  place(6, world::LAYER_BACK, 300.0f, 300.0f, 40, world::KIND_FREE);
  place(7, 3, 350.0f, 300.0f, 41);
  place(8, 255, 400.0f, 300.0f, 42);
  place(0, world::LAYER_FRONT, 450.0f, 300.0f, 43);
  place(9, world::LAYER_FRONT, 500.0f, 300.0f, 9999);  // no such sprite
  EXPECT_TRUE(same_picture(black(), render()));
}

TEST_F(Render, EveryKindIsDrawnAlike) {
  load();
  // The bare 200 stands beside the named kinds to show that an occupied slot needs no known kind
  // to be drawn.
  const uint8_t kinds[] = {world::KIND_PLAYER, world::KIND_STRIKER, world::KIND_PROJECTILE,
                           world::KIND_TARGET, world::KIND_EFFECT,  200};
  Picture expected = black();
  for (int i = 0; i < 6; ++i) {
    place(100 + i, world::LAYER_MIDDLE, 40.0f * i, 400.0f, static_cast<uint16_t>(60 + i), kinds[i]);
    paint_tile(expected, 60 + i, 40 * i, 400);
  }
  EXPECT_TRUE(same_picture(expected, render()));
}

// An entity position and the screen pixel where the sprite's top-left corner must land.
struct RoundingCase {
  float x, y;
  int drawn_x, drawn_y;
};

class Rounding : public Render, public testing::WithParamInterface<RoundingCase> {};

// Halves away from zero: 2.5 -> 3, -0.5 -> -1, -2.5 -> -3, -0.4 -> 0.
TEST_P(Rounding, PositionsRoundToTheNearestPixelHalvesAwayFromZero) {
  load();
  const RoundingCase c = GetParam();
  place(50, world::LAYER_FRONT, c.x, c.y, 12);
  Picture expected = black();
  paint_tile(expected, 12, c.drawn_x, c.drawn_y);
  EXPECT_TRUE(same_picture(expected, render())) << "at " << c.x << ", " << c.y;
}

// The later cases also reach the edges. 767.5 gives 768, so the tile fills columns 768 to 799
// exactly, while 544.5 gives 545 and cuts off its last row. -31.5 gives -32, which puts all 32
// columns off screen, so that expected picture is plain black.
INSTANTIATE_TEST_SUITE_P(
    Positions, Rounding,
    testing::Values(RoundingCase{2.5f, -0.5f, 3, -1}, RoundingCase{-2.5f, 40.0f, -3, 40},
                    RoundingCase{-0.4f, 20.49f, 0, 20}, RoundingCase{100.5f, 200.5f, 101, 201},
                    RoundingCase{63.4999f, 64.6f, 63, 65}, RoundingCase{767.5f, 544.5f, 768, 545},
                    RoundingCase{-31.5f, -31.4f, -32, -31}));

// Truncating instead of rounding would give 799 and 575, leaving a strip of the tile in the last
// column or row.
TEST_F(Render, JustPastTheRightEdgeIsNotVisible) {
  load();
  place(50, world::LAYER_FRONT, 799.7f, 300.0f, 12);  // drawn at 800
  place(51, world::LAYER_FRONT, 200.0f, 575.5f, 12);  // drawn at row 576
  EXPECT_TRUE(same_picture(black(), render()));
}

// These values do not fit a 32-bit int, and converting such a float straight to int is undefined
// in C++. The frame must come out black, with no sprite wrapped round into view.
TEST_F(Render, FarAwayPositionsDrawNothing) {
  load();
  place(50, world::LAYER_FRONT, 3.0e9f, -3.0e9f, 12);
  place(51, world::LAYER_FRONT, -1.0e30f, 1.0e30f, 12);
  EXPECT_TRUE(same_picture(black(), render()));
}

// For positive hit points the last column is 3 + hp, so 37 ends at column 40.
struct HitPointCase {
  int16_t hp;
  int last_column;  // 3 = none
};

class HitPointBar : public Render, public testing::WithParamInterface<HitPointCase> {};

// One red column per hit point from x = 4, rows 5 and 6, read whatever the slot holds.
TEST_P(HitPointBar, OneColumnPerHitPoint) {
  load();
  // No entity is placed in the slot, so no player sprite appears and the bar is alone in the
  // picture.
  game->entity_table[PLAYER_SLOT].hp = GetParam().hp;
  Picture expected = black();
  paint_bar_columns(expected, 4, GetParam().last_column, 5);
  EXPECT_TRUE(same_picture(expected, render())) << "hp " << GetParam().hp;
}

INSTANTIATE_TEST_SUITE_P(HitPoints, HitPointBar,
                         testing::Values(HitPointCase{100, 103}, HitPointCase{1, 4},
                                         HitPointCase{37, 40}, HitPointCase{0, 3},
                                         HitPointCase{-1, 3}, HitPointCase{-32768, 3}));

struct ReloadCase {
  int32_t fire_delay;
  uint8_t fire_cooldown;
  int lit;  // segments lit, from column 4
};

class ReloadBar : public Render, public testing::WithParamInterface<ReloadCase> {};

// Segment n of 100 is lit when (n - 1) steps of fire_delay / 100 stay below the cooldown. With
// delay 100 and cooldown 1 the thresholds run 0, 1, 2 and so on, so just the first segment is lit.
TEST_P(ReloadBar, LightsTheSegmentsBelowTheCooldown) {
  load();
  const ReloadCase c = GetParam();
  game->player_stats.fire_delay = c.fire_delay;
  game->fire_cooldown = c.fire_cooldown;
  Picture expected = black();
  paint_bar_columns(expected, 4, 3 + c.lit, 16);
  EXPECT_TRUE(same_picture(expected, render()))
      << "fire_delay " << c.fire_delay << ", fire_cooldown " << int{c.fire_cooldown};
}

INSTANTIATE_TEST_SUITE_P(
    Cooldowns, ReloadBar,
    testing::Values(ReloadCase{50, 25, 50},   // segment 51's threshold is 25.0: strict test
                    ReloadCase{50, 50, 100},  // full right after a volley
                    ReloadCase{50, 0, 0},     // empty when ready
                    ReloadCase{100, 1, 1},
                    ReloadCase{1, 1, 100},    // step 0.01: any cooldown lights all
                    ReloadCase{256, 1, 100},  // low byte 0: step 0
                    ReloadCase{256, 0, 0}, ReloadCase{306, 25, 50},  // only the low byte counts: 50
                    ReloadCase{-206, 25, 50},                        // 0xFF..32 -> low byte 50
                    // The threshold is the running single-precision sum: thirty steps of
                    // 0.1f come to 2.9999993 and fifty of 0.02f to 0.9999996, so segments 31
                    // and 51 are still lit.
                    ReloadCase{10, 3, 31}, ReloadCase{2, 1, 51}),
    [](const testing::TestParamInfo<ReloadCase>& info) {
      // GoogleTest names must be unique and cannot hold a minus sign, so -206 with cooldown 25
      // becomes Delay0NegativeCooldown25. Two negative delays with the same cooldown would clash.
      return "Delay" + std::to_string(info.param.fire_delay < 0 ? 0 : info.param.fire_delay) +
             (info.param.fire_delay < 0 ? "Negative" : "") + "Cooldown" +
             std::to_string(info.param.fire_cooldown);
    });

struct BombCase {
  int32_t bombs;
  std::vector<int> icon_x;
};

class BombIcons : public Render, public testing::WithParamInterface<BombCase> {};

// Icons are 8 pixels wide, so a step of 9 leaves one black column between neighbours.
TEST_P(BombIcons, OneIconPerBombNinePixelsApart) {
  load();
  game->player_stats.bomb_count = GetParam().bombs;
  Picture expected = black();
  for (int x : GetParam().icon_x) paint_small(expected, BOMB_ICON, x, 25);
  EXPECT_TRUE(same_picture(expected, render())) << "bombs " << GetParam().bombs;
}

INSTANTIATE_TEST_SUITE_P(Bombs, BombIcons,
                         testing::Values(BombCase{3, {0, 9, 18}}, BombCase{1, {0}}, BombCase{0, {}},
                                         BombCase{-2, {}}));

// Everything at once: entities under the HUD pictures, the pictures under the bars, the bomb
// icons over all. The pictures' half-transparent column may round by one step.
TEST_F(Render, HudIsDrawnOverTheEntitiesInItsOwnOrder) {
  // Must come before load(), or the pictures would not yet be in img/ when the assets are loaded.
  write_hud();
  load();
  place(PLAYER_SLOT, world::LAYER_FRONT, 0.0f, 0.0f, 1, world::KIND_PLAYER);
  place(40, world::LAYER_FRONT, 0.0f, 20.0f, 70);
  game->entity_table[PLAYER_SLOT].hp = 100;
  // Delay and cooldown are equal, so the step is 0.2 and the last threshold 19.8 is below 20: all
  // 100 segments light, columns 4 to 103.
  game->player_stats.fire_delay = 20;
  game->fire_cooldown = 20;
  game->player_stats.bomb_count = 2;

  // The paint calls run from bottom to top and their order is what is tested. The reload frame
  // covers rows 12 to 19 with its bar on 16 and 17; the life frame covers rows 1 to 9 with its bar
  // on 5 and 6.
  Picture expected = black();
  paint_tile(expected, 70, 0, 20);
  paint_tile(expected, 1, 0, 0);
  const Picture reload_frame = hud_picture(RELOAD_FRAME_W, RELOAD_FRAME_H, 0x0000C000u);
  const Picture life_frame = hud_picture(LIFE_FRAME_W, LIFE_FRAME_H, 0x000000C0u);
  paint(expected, 1, 12, RELOAD_FRAME_W, RELOAD_FRAME_H,
        [&](int x, int y) { return reload_frame.at(x, y); });
  paint(expected, 1, 1, LIFE_FRAME_W, LIFE_FRAME_H,
        [&](int x, int y) { return life_frame.at(x, y); });
  paint_bar_columns(expected, 4, 103, 16);
  paint_bar_columns(expected, 4, 103, 5);
  paint_small(expected, BOMB_ICON, 0, 25);
  paint_small(expected, BOMB_ICON, 9, 25);
  EXPECT_TRUE(same_picture(expected, render(), 1));
}

// Records the back buffer at every flip_buffers.
class FlipCapture : public runtime::HeadlessRuntime {
 public:
  std::vector<Picture> presented;
  // Copies the buffer before passing the call on, so the record holds the picture as it stood when
  // the flip was requested.
  void flip_buffers() override {
    presented.push_back(back_buffer());
    HeadlessRuntime::flip_buffers();
  }
};

// What a pass draws reaches the screen at the start of the next pass.
TEST_F(Render, PresentsThePreviousPictureBeforeDrawing) {
  // This runtime replaces the fixture's own, so the assets are loaded into it directly instead of
  // through load().
  FlipCapture capture;
  shell::load_assets(capture);
  place(20, world::LAYER_FRONT, 100.0f, 100.0f, 15);
  presentation::render_frame(*game, capture);
  const Picture first = capture.back_buffer();
  game->entity_table[20].x = 300.0f;
  presentation::render_frame(*game, capture);
  // Two frames make two flips. The first comes before anything was drawn, so the picture to check
  // is at index 1; the assertion stops the test before that index could be out of range.
  ASSERT_EQ(capture.presented.size(), 2u);
  EXPECT_TRUE(same_picture(first, capture.presented[1]));
  Picture expected = black();
  paint_tile(expected, 15, 300, 100);
  EXPECT_TRUE(same_picture(expected, capture.back_buffer()));
}

}  // namespace
