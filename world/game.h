// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The whole state of a run: every table and counter the rules read and write.
// One Game value lives from start-up to shutdown; nothing here is allocated during play.
#pragma once

#include <array>
#include <cstdint>

namespace world {

// ---- entity table -------------------------------------------------------------------------

constexpr int PLAYER_SLOT = 1024;           // the ship; also the last slot of every pass
constexpr int ENTITY_SLOTS = PLAYER_SLOT + 1;  // slot 0 is never used
constexpr int LAST_ENEMY_SLOT = PLAYER_SLOT - 1;  // enemy behaviours tick slots 1..1023

constexpr uint8_t KIND_FREE = 0;
constexpr uint8_t KIND_PLAYER = 1;
constexpr uint8_t KIND_STRIKER = 2;
constexpr uint8_t KIND_PROJECTILE = 3;
constexpr uint8_t KIND_TARGET = 4;
constexpr uint8_t KIND_EFFECT = 5;

constexpr uint8_t LAYER_BACK = 0;
constexpr uint8_t LAYER_MIDDLE = 1;
constexpr uint8_t LAYER_FRONT = 2;

// anim_mode: how update_animation steps an entity's frame.
constexpr uint16_t ANIM_NONE = 0;
constexpr uint16_t ANIM_LOOP = 1;
constexpr uint16_t ANIM_BOUNCE = 2;        // back and forth, holds at both ends
constexpr uint16_t ANIM_BOUNCE_LAST = 3;   // back and forth, holds at frame_last
constexpr uint16_t ANIM_BOUNCE_FIRST = 4;  // back and forth, holds at frame_first
constexpr uint16_t ANIM_ONCE = 5;          // play once, then the entity is cleared

constexpr uint16_t CAPSULE_BEHAVIOUR = 3;

// One slot of the entity table. Field order and widths are the game's own: the level file,
// the state dump and the trace all list the fields in this order.
struct Entity {
  uint8_t kind;             // KIND_*, 0 = free slot
  uint8_t layer;            // draw layer 0..2; any other value is never drawn
  float x;                  // left edge of the sprite, playfield pixels
  float y;                  // top edge, pixels, downwards positive
  float vx;                 // tenths of a pixel per frame, negative = leftwards
  float vy;                 // tenths of a pixel per frame, positive = downwards
  uint16_t frame;           // sprite id drawn
  uint16_t frame_first;     // first sprite id of the animation
  uint16_t frame_last;      // last sprite id of the animation
  uint16_t frame_delay;     // animation updates between two steps
  uint16_t frame_timer;     // counter toward frame_delay
  uint16_t hold_delay;      // extra updates on a hold frame, 0 = none
  uint16_t hold_timer;      // counter toward hold_delay
  uint16_t anim_mode;       // ANIM_* 0..5, anything else behaves as 0
  uint16_t anim_direction;  // back-and-forth modes: 0 toward frame_last, 1 toward frame_first
  uint8_t aux_byte;         // carried over from the map cell, read by nothing
  uint16_t radius;          // collision radius, pixels
  int16_t hp;               // hit points; below 0 = destroyed
  int16_t damage;           // dealt on contact
  uint16_t behaviour;       // enemy behaviour code; CAPSULE_BEHAVIOUR marks a capsule
  uint16_t fire_interval;   // timer value at which the entity fires
  uint16_t fire_timer;      // frames counted toward fire_interval
  uint16_t shot_speed;      // speed factor of its shots and of its homing course
  uint16_t power;           // added to damage when striking; damage of its shots
  uint16_t shot_frame;      // sprite id of its shots
  uint16_t drops_capsule;   // 1 = becomes a power-up capsule when destroyed
};

// The spawn template has the entity's fields; only power and shot_frame are wider, and
// spawn_entity stores their low 16 bits.
struct SpawnTemplate {
  uint8_t kind;
  uint8_t layer;
  float x;
  float y;
  float vx;
  float vy;
  uint16_t frame;
  uint16_t frame_first;
  uint16_t frame_last;
  uint16_t frame_delay;
  uint16_t frame_timer;
  uint16_t hold_delay;
  uint16_t hold_timer;
  uint16_t anim_mode;
  uint16_t anim_direction;
  uint8_t aux_byte;
  uint16_t radius;
  int16_t hp;
  int16_t damage;
  uint16_t behaviour;
  uint16_t fire_interval;
  uint16_t fire_timer;
  uint16_t shot_speed;
  int32_t power;
  int32_t shot_frame;
  uint16_t drops_capsule;
};

using EntityTable = std::array<Entity, ENTITY_SLOTS>;

// ---- level map ----------------------------------------------------------------------------

constexpr int MAP_COLUMNS = 512;
constexpr int MAP_ROWS = 18;
constexpr int MAP_FIELDS = 26;  // lines per cell in the level file

// A map cell carries exactly the spawn template's fields: the scroller copies it whole.
using MapCell = SpawnTemplate;

// Columns 0..512 by rows 0..18, row index fastest; column 0 and row 0 stay empty.
struct LevelMap {
  std::array<MapCell, (MAP_COLUMNS + 1) * (MAP_ROWS + 1)> cells;
  MapCell& at(int column, int row) { return cells[column * (MAP_ROWS + 1) + row]; }
  const MapCell& at(int column, int row) const { return cells[column * (MAP_ROWS + 1) + row]; }
};

// ---- player stats -------------------------------------------------------------------------

constexpr int32_t POWERUP_SPEED = 10;
constexpr int32_t POWERUP_FIRE_RATE = 9;
constexpr int32_t POWERUP_DAMAGE = 8;
constexpr int32_t POWERUP_SHOTS = 7;
constexpr int32_t POWERUP_REPAIR = 6;
constexpr int32_t POWERUP_BOMB = 5;

// Everything the player can upgrade, and the power-up selection. Never reset during a run.
struct PlayerStats {
  int32_t powerup_shown;     // POWERUP_* code the bar highlights
  int32_t powerup_selected;  // POWERUP_* code a charged pickup applies; may dip below 5 mid-frame
  int32_t ship_speed;        // tenths of a pixel per frame while a movement key is held
  int32_t fire_delay;        // frames from one volley to the next
  int32_t shot_damage;       // damage of every ordinary shot
  int32_t shot_count;        // shots per volley, 1..15
  int32_t bomb_count;        // bombs left
};

// ---- keys ---------------------------------------------------------------------------------

constexpr int8_t KEY_UP = 0;
constexpr int8_t KEY_PRESSED = 1;
constexpr int8_t KEY_HELD = 2;

constexpr int BOMB_KEY_STATE = 1;
constexpr int BOMB_LATCH = 3;
constexpr int FIRE_KEY_STATE = 9;
constexpr int FIRE_LATCH = 10;
constexpr int KEY_LATCH_SIZE = 15;

using KeyLatch = std::array<int8_t, KEY_LATCH_SIZE>;

// ---- sound cues ---------------------------------------------------------------------------

constexpr int SOUND_EXPLOSION1 = 1;     // an enemy or the ship freed
constexpr int SOUND_LASER_SHOOT = 2;    // a projectile strikes
constexpr int SOUND_EXPLOSION4 = 3;     // an enemy becomes a capsule
constexpr int SOUND_LASER_SHOOT19 = 4;  // a volley
constexpr int SOUND_BONUS = 5;          // the selection moves on
constexpr int SOUND_BONUS_UP = 6;       // an upgrade taken
constexpr int SOUND_BOMB = 7;           // a bomb dropped
constexpr int CUE_COUNT = 20;           // highest cue scanned

// Element c = 1 asks for sound c at the end of the pass.
using SoundCueFlags = std::array<uint8_t, CUE_COUNT + 1>;

// ---- the free-slot index ------------------------------------------------------------------

constexpr int FREE_SLOT_WORDS = (ENTITY_SLOTS + 63) / 64;

// One bit per slot, set while the slot is free, so that a spawn finds the lowest free slot
// without searching the table. Derived from the table: each frame pass builds it when it
// begins and lets it lapse when it ends, and in between every procedure that frees or fills
// a slot keeps it in step. While it is not valid (tests and tools writing the table by hand
// between passes) a spawn searches the table as before; the slot chosen is the same.
struct FreeSlotIndex {
  std::array<uint64_t, FREE_SLOT_WORDS> free_bits;  // bit s % 64 of word s / 64: slot s free
  bool valid;
};

// ---- the game -----------------------------------------------------------------------------

constexpr int16_t PLAYFIELD_WIDTH = 800;
constexpr int16_t PLAYFIELD_HEIGHT = 576;

struct Game {
  EntityTable entity_table;
  SpawnTemplate spawn_template;
  uint16_t clear_index;    // slot that clear_entity zeroes
  int32_t shooter_index;   // slot that run_enemy_behaviour acts on
  int32_t last_slot;       // highest slot index, the upper bound of every pass (PLAYER_SLOT)

  PlayerStats player_stats;
  uint8_t fire_cooldown;   // frames before the next volley may be fired

  LevelMap level_map;
  float scroll_position;   // pixels scrolled so far
  int32_t next_column_at;  // scroll position of the next column, a multiple of 32
  int32_t map_column;      // column spawned last, 0 before the first and after each wrap

  KeyLatch key_latch;
  uint8_t charge_timer;    // frames the fire key has been held, 0..CHARGE_FRAMES
  uint8_t charge_ready;    // 1 while the ship is charged
  int16_t playfield_width;
  int16_t playfield_height;
  uint8_t exhaust_counter; // frames since the last exhaust puff, 0..4

  SoundCueFlags sound_cue_flags;

  int32_t display_mode;    // answer to the display question: 6 windowed, 7 full screen
  int32_t last_event;      // event of the second fetch of the pass, windowed mode only

  FreeSlotIndex free_slots;  // derived from entity_table during a frame pass
};

}  // namespace world
