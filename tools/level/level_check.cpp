// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level checker's rules: what a map cell must hold for its entity to be drawn, animated,
// hit, and to fire and move as it was meant to.
#include "tools/level/level_check.h"

#include <cmath>

namespace tools::level {

namespace {

// Sprite ids of the atlas.
constexpr int64_t LAST_TILE_ID = 593;  // the 32 x 32 sheet and the copies of sprite 0
constexpr int64_t FIRST_SMALL_ID = 1000;
constexpr int64_t LAST_SMALL_ID = 1063;  // the 8 x 8 sheet
// Two single ids outside both sheets, so they are compared one by one.
constexpr int64_t LIFE_BAR_IDS[] = {1100, 1101};

constexpr int LAST_KIND = world::KIND_EFFECT;
constexpr int LAST_LAYER = world::LAYER_FRONT;
constexpr int LAST_ANIM_MODE = 5;
constexpr int BEHAVIOUR_AIMED = 1;
constexpr int BEHAVIOUR_HOMING = 2;
// Codes 4 to 11 shoot in a fixed direction; fires_on_timer treats them as one range.
constexpr int FIRST_DIRECTIONAL = 4;
constexpr int LAST_BEHAVIOUR = 11;

// The entity enters at the right edge, x = 800, y = (row - 1) * 32, and moves by its
// velocity; culling clears it beyond these bounds.
constexpr float SPAWN_X = 800.0f;
// Subtracted from the cell's own vx, so a cell with vx 0 still moves left, by 5 / 10 = 0.5 pixels
// a frame.
constexpr float SCROLL_DRIFT = 5.0f;
// One sprite size beyond the left and top edges.
constexpr float CULL_LOW = -32.0f;
constexpr float SPRITE_SIZE = 32.0f;
constexpr int FRAMES_TO_APPEAR = 10000;  // far more than the slowest entry needs

// Selects the behaviours for which the shot fields and the fire timer matter. Homing (2) is left
// out, so fire() tests it separately.
bool fires_on_timer(int64_t behaviour) {
  return behaviour == BEHAVIOUR_AIMED ||
         (behaviour >= FIRST_DIRECTIONAL && behaviour <= LAST_BEHAVIOUR);
}

bool hit_kind(int64_t kind) { return kind == world::KIND_STRIKER || kind == world::KIND_TARGET; }

// A sprite range lies within one stretch of the atlas.
bool is_sprite_range(int64_t first, int64_t last) {
  // A reversed range fails first, so the tests below may look at the two ends only.
  if (first > last) return false;
  if (first >= 0 && last <= LAST_TILE_ID) return true;
  if (first >= FIRST_SMALL_ID && last <= LAST_SMALL_ID) return true;
  // What is left is a life bar id, accepted only as a range of one. A range such as 590..1000
  // crosses the gap between the sheets and fails.
  return first == last && is_sprite_id(first);
}

// Moves a straight-flying entity as the game does until part of it is drawn on the
// playfield (true) or the culling removes it first (false).
bool ever_on_screen(float vx, float vy, float y) {
  float x = SPAWN_X;
  const float width = world::PLAYFIELD_WIDTH;
  const float height = world::PLAYFIELD_HEIGHT;
  // The bound ends the loop for an entity that neither moves into view nor gets culled, such as
  // one with no speed at all.
  for (int frame = 0; frame < FRAMES_TO_APPEAR; ++frame) {
    x = x + vx / 10.0f;
    y = y + vy / 10.0f;
    // The order within a frame matters: move, cull, then draw. An entity culled in a step does not
    // count as seen in that step.
    if (x > width || x < CULL_LOW || y > height || y < CULL_LOW) return false;
    // Drawing uses whole pixels. At a net speed of -5, x is 799.5 after one frame and still rounds
    // to 800; after two frames it is 799.
    const float draw_x = std::round(x);
    const float draw_y = std::round(y);
    if (draw_x < width && draw_x > -SPRITE_SIZE && draw_y < height && draw_y > -SPRITE_SIZE) {
      return true;
    }
  }
  return false;
}

// Checks one cell and appends what it finds to the caller's list. It keeps references to both, so
// it must not outlive them.
class CellCheck {
 public:
  CellCheck(const MapCell& cell, int column, int row, std::vector<Finding>& findings)
      : c_(cell), column_(column), row_(row), findings_(findings) {}

  void run() {
    // check_level passes on only cells with some field set, so kind 0 here means that other values
    // are filled in. The remaining rules would say nothing useful about a cell that spawns
    // nothing.
    if (c_.kind == world::KIND_FREE) {
      report("kind 0 with other values set: the cell spawns nothing");
      return;
    }
    kind_and_layer();
    sprites();
    animation();
    collisions();
    fire();
    movement();
  }

 private:
  void report(const std::string& message) { findings_.push_back({column_, row_, message}); }

  static std::string str(int64_t v) { return std::to_string(v); }

  void kind_and_layer() {
    // These tests do not exclude each other; one cell can give several findings.
    if (c_.kind > LAST_KIND) report("kind " + str(c_.kind) + " is unknown (0..5)");
    if (c_.kind == world::KIND_PLAYER) report("kind 1 is the player ship's own");
    if (c_.layer > LAST_LAYER) report("layer " + str(c_.layer) + " is never drawn (0..2)");
  }

  void sprites() {
    if (!is_sprite_id(c_.frame)) report("frame " + str(c_.frame) + " is not a sprite id");
  }

  bool animated() const { return c_.anim_mode >= 1 && c_.anim_mode <= LAST_ANIM_MODE; }

  void animation() {
    // An unknown mode plays no frames, so the range and the timers are not looked at.
    if (c_.anim_mode > LAST_ANIM_MODE) {
      report("anim_mode " + str(c_.anim_mode) + " is unknown (0..5): never animated");
      return;
    }
    if (!animated()) return;
    // Each test in this chain relies on the one before having passed, so a bad range gives one
    // finding and not three. The timers below are tested whatever the range is.
    if (c_.frame_first > c_.frame_last) {
      report("frame_first " + str(c_.frame_first) + " > frame_last " + str(c_.frame_last));
    } else if (!is_sprite_range(c_.frame_first, c_.frame_last)) {
      report("animation " + str(c_.frame_first) + ".." + str(c_.frame_last) +
             " runs over sprite ids that do not exist");
    } else if (c_.frame < c_.frame_first || c_.frame > c_.frame_last) {
      report("frame " + str(c_.frame) + " lies outside its animation " + str(c_.frame_first) +
             ".." + str(c_.frame_last));
    }
    // Equal values pass; only a timer that starts beyond its delay is reported.
    if (c_.frame_timer > c_.frame_delay) {
      report("frame_timer " + str(c_.frame_timer) + " > frame_delay " + str(c_.frame_delay) +
             ": the first step waits for the counter to wrap");
    }
    if (c_.hold_timer > c_.hold_delay) {
      report("hold_timer " + str(c_.hold_timer) + " > hold_delay " + str(c_.hold_delay) +
             ": the first hold waits for the counter to wrap");
    }
  }

  void collisions() {
    // Only strikers and targets need a radius; for other kinds 0 is accepted.
    if (hit_kind(c_.kind) && c_.radius == 0) report("radius 0: can never be hit");
  }

  void fire() {
    if (c_.behaviour > LAST_BEHAVIOUR) {
      report("behaviour " + str(c_.behaviour) + " is unknown (0..11)");
      return;
    }
    // Must come before the timer test below, which returns for homing entities.
    if (c_.behaviour == BEHAVIOUR_HOMING && c_.shot_speed == 0) {
      report("homing with shot_speed 0: stops dead and never leaves");
    }
    if (!fires_on_timer(c_.behaviour)) return;
    // A written value of 65556 is judged as sprite 20 (65556 - 65536), while the message shows the
    // number as written.
    const auto shot_frame = static_cast<uint16_t>(c_.shot_frame);  // the entity keeps 16 bits
    if (!is_sprite_id(shot_frame)) {
      report("shot_frame " + str(c_.shot_frame) + " is not a sprite id");
    }
    if (c_.fire_timer > c_.fire_interval) {
      report("fire_timer " + str(c_.fire_timer) + " > fire_interval " + str(c_.fire_interval) +
             ": the first shot waits for the timer to wrap");
    }
    if (c_.behaviour == BEHAVIOUR_AIMED && c_.shot_speed == 0) {
      report("aimed shots with shot_speed 0 never move");
    }
    // The power is read as a signed 16-bit number: 65535 counts as -1 and is reported.
    if (static_cast<int16_t>(c_.power) < 0) {
      report("power " + str(static_cast<int16_t>(c_.power)) + ": its shots heal what they hit");
    }
  }

  void movement() {
    if (c_.behaviour == BEHAVIOUR_HOMING) return;  // steers itself toward the ship
    // The drift cancels a vx of 5 exactly. With vy 0 as well, the entity stays where it spawned,
    // and the message below says so.
    const float vx = c_.vx - SCROLL_DRIFT;
    // Row 1 gives y = 0 and row 18 gives y = 544.
    const float y = static_cast<float>(row_ - 1) * SPRITE_SIZE;
    if (!ever_on_screen(vx, c_.vy, y)) {
      report("vx " + str(canonical_value(c_.vx)) + ", vy " + str(canonical_value(c_.vy)) +
             " never bring it on screen" +
             (vx == 0.0f && c_.vy == 0.0f ? " (it waits at the edge for ever)" : ""));
    }
  }

  const MapCell& c_;
  int column_;
  int row_;
  std::vector<Finding>& findings_;
};

}  // namespace

bool is_sprite_id(int64_t id) {
  if (id >= 0 && id <= LAST_TILE_ID) return true;
  if (id >= FIRST_SMALL_ID && id <= LAST_SMALL_ID) return true;
  for (int64_t bar : LIFE_BAR_IDS) {
    if (id == bar) return true;
  }
  return false;
}

std::vector<Finding> check_level(const world::LevelMap& level) {
  std::vector<Finding> findings;
  // Columns and rows count from 1, as in the level source. The findings come out in this loop's
  // order.
  for (int column = 1; column <= world::MAP_COLUMNS; ++column) {
    for (int row = 1; row <= world::MAP_ROWS; ++row) {
      const MapCell& cell = level.at(column, row);
      if (!is_empty(cell)) CellCheck(cell, column, row, findings).run();
    }
  }
  return findings;
}

}  // namespace tools::level
