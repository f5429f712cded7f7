// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The picture of one frame: presents the previous one, then rebuilds the back buffer from
// scratch: black, the three entity layers back to front, and the HUD on top of everything.
#include "presentation/render.h"

#include "runtime/numeric.h"

namespace presentation {

using runtime::Runtime;
using world::Entity;
using world::Game;

namespace {

constexpr uint32_t BACKGROUND = runtime::rgb(0, 0, 0);
constexpr uint32_t BAR_COLOUR = runtime::rgb(255, 0, 0);
constexpr uint8_t DRAWN_LAYERS = 3;  // layers 0, 1, 2; any other layer is never drawn

constexpr int BOMB_ICON_SPRITE = 1018;
constexpr int LOWER_HUD_FRAME_X = 1, LOWER_HUD_FRAME_Y = 12;  // around the reload bar
constexpr int UPPER_HUD_FRAME_X = 1, UPPER_HUD_FRAME_Y = 1;   // around the life bar

constexpr int BAR_SEGMENTS = 100;
constexpr int BAR_X_OFFSET = 3;  // segment n sits at column n + 3
constexpr int LIFE_BAR_ROW = 5;  // and the row below
constexpr int RELOAD_BAR_ROW = 16;
constexpr float SEGMENTS_PER_DELAY = 100.0f;
constexpr uint32_t DELAY_LOW_BITS = 0xFF;

constexpr int BOMB_ICON_PITCH = 9;
constexpr int BOMB_ICON_Y = 25;

// Positions far beyond the screen draw nothing either way; the clamp only keeps the float to
// int conversion defined for any value a map cell may carry.
constexpr float FAR_AWAY = 1.0e9f;

int screen_position(float v) {
  const float rounded = runtime::round_float(v, runtime::ROUND_NEAREST);  // 2.5 -> 3, -0.5 -> -1
  if (!(rounded > -FAR_AWAY)) return static_cast<int>(-FAR_AWAY);         // also NaN
  if (rounded > FAR_AWAY) return static_cast<int>(FAR_AWAY);
  return static_cast<int>(rounded);
}

// Slot order within a layer: a higher slot covers a lower one; slot 0 is never drawn.
void draw_layer(const Game& game, Runtime& rt, uint8_t layer) {
  for (int slot = 1; slot <= world::PLAYER_SLOT; ++slot) {
    const Entity& e = game.entity_table[slot];
    if (e.kind == world::KIND_FREE || e.layer != layer) continue;
    rt.draw_sprite(e.frame, screen_position(e.x), screen_position(e.y));
  }
}

void plot_bar_column(Runtime& rt, int segment, int row) {
  rt.plot(segment + BAR_X_OFFSET, row, BAR_COLOUR);
  rt.plot(segment + BAR_X_OFFSET, row + 1, BAR_COLOUR);
}

// Segment l is lit while fire_cooldown exceeds the running single-precision sum of l - 1
// steps, so the bar is full right after a volley and shrinks from the right.
void draw_reload_bar(const Game& game, Runtime& rt) {
  const uint32_t delay = static_cast<uint32_t>(game.player_stats.fire_delay) & DELAY_LOW_BITS;
  const float step = static_cast<float>(delay) / SEGMENTS_PER_DELAY;
  float threshold = 0.0f;
  for (int segment = 1; segment <= BAR_SEGMENTS; ++segment) {
    if (static_cast<float>(game.fire_cooldown) > threshold) {
      plot_bar_column(rt, segment, RELOAD_BAR_ROW);
    }
    threshold += step;
  }
}

// One column per hit point; a destroyed ship's negative hp draws nothing.
void draw_life_bar(const Game& game, Runtime& rt) {
  const int hp = game.entity_table[world::PLAYER_SLOT].hp;
  for (int m = 1; m <= hp; ++m) plot_bar_column(rt, m, LIFE_BAR_ROW);
}

void draw_bomb_icons(const Game& game, Runtime& rt) {
  for (int m = 1; m <= game.player_stats.bomb_count; ++m) {
    rt.draw_sprite(BOMB_ICON_SPRITE, BOMB_ICON_PITCH * (m - 1), BOMB_ICON_Y);
  }
}

}  // namespace

void render_frame(const Game& game, Runtime& rt) {
  rt.flip_buffers();  // last pass's picture; also paces the loop
  rt.clear_screen(BACKGROUND);
  for (uint8_t layer = 0; layer < DRAWN_LAYERS; ++layer) draw_layer(game, rt, layer);

  rt.draw_sprite(LOWER_HUD_FRAME_SPRITE, LOWER_HUD_FRAME_X, LOWER_HUD_FRAME_Y);
  rt.draw_sprite(UPPER_HUD_FRAME_SPRITE, UPPER_HUD_FRAME_X, UPPER_HUD_FRAME_Y);
  // Without the back buffer as a drawing target (a lost full-screen device) no bar is drawn.
  if (rt.start_drawing(rt.screen_target())) {
    draw_reload_bar(game, rt);
    draw_life_bar(game, rt);
    rt.stop_drawing();
  }
  draw_bomb_icons(game, rt);
}

}  // namespace presentation
