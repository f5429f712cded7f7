// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The entity table: fixed slots, the spawn template and the slot life cycle.
#include "world/entity_table.h"

#include <bit>

namespace world {

namespace {

constexpr int FIRST_BAR_CODE = POWERUP_SPEED;  // bar item of code c sits in slot PLAYER_SLOT - c
constexpr int LAST_BAR_CODE = POWERUP_BOMB;
constexpr float BAR_FIRST_X = 200.0f;
constexpr float BAR_PITCH = 32.0f;
constexpr float BAR_Y = 5.0f;
constexpr uint16_t BAR_FIRST_SPRITE = 180;  // three frames per item
constexpr uint16_t BAR_FRAME_DELAY = 10;

void init_player_ship(Entity& ship) {
  ship.kind = KIND_PLAYER;
  ship.layer = LAYER_FRONT;
  ship.x = 100.0f;
  ship.y = 250.0f;
  ship.frame = 1;
  ship.radius = 14;
  ship.hp = 100;
  ship.damage = 40;
}

void init_powerup_bar(EntityTable& table) {
  for (int code = FIRST_BAR_CODE; code >= LAST_BAR_CODE; --code) {
    const int item = FIRST_BAR_CODE - code;  // 0 for speed .. 5 for bomb
    Entity& e = table[PLAYER_SLOT - code];
    e.kind = KIND_EFFECT;
    e.layer = LAYER_FRONT;
    e.x = BAR_FIRST_X + BAR_PITCH * static_cast<float>(item);
    e.y = BAR_Y;
    e.frame = static_cast<uint16_t>(BAR_FIRST_SPRITE + 3 * item);
    e.frame_first = e.frame;
    e.frame_last = static_cast<uint16_t>(e.frame + 2);
    e.frame_delay = BAR_FRAME_DELAY;
    e.anim_mode = ANIM_LOOP;
  }
}

// Slots a spawn may take: 1..LAST_ENEMY_SLOT, never slot 0 nor PLAYER_SLOT.
bool spawnable(int slot) { return slot >= 1 && slot <= LAST_ENEMY_SLOT; }

void set_free_bit(FreeSlotIndex& index, int slot, bool free) {
  const uint64_t bit = uint64_t{1} << (slot % 64);
  uint64_t& word = index.free_bits[slot / 64];
  word = free ? (word | bit) : (word & ~bit);
}

// The lowest free slot the index holds, or 0 when the table is full.
int lowest_indexed_free_slot(const FreeSlotIndex& index) {
  for (int w = 0; w < FREE_SLOT_WORDS; ++w) {
    if (index.free_bits[w] != 0) return w * 64 + std::countr_zero(index.free_bits[w]);
  }
  return 0;
}

int lowest_free_slot_by_search(const Game& game) {
  for (int slot = 1; slot < PLAYER_SLOT; ++slot) {
    if (game.entity_table[slot].kind == KIND_FREE) return slot;
  }
  return 0;
}

// A slot that changed between free and taken, told to the index while it is valid.
void note_slot(Game& game, int slot) {
  if (game.free_slots.valid && spawnable(slot)) {
    set_free_bit(game.free_slots, slot, game.entity_table[slot].kind == KIND_FREE);
  }
}

}  // namespace

void init_entity_table(Game& game) {
  game.last_slot = PLAYER_SLOT;
  game.entity_table = EntityTable{};
  init_player_ship(game.entity_table[PLAYER_SLOT]);
  game.player_stats.powerup_selected = 1;  // the first bar refresh turns it into POWERUP_SPEED
  init_powerup_bar(game.entity_table);
  if (game.free_slots.valid) index_free_slots(game);
}

void reset_template(Game& game) { game.spawn_template = SpawnTemplate{}; }

// Policy: the search takes the lowest free slot from 1 up to 1023 and never PLAYER_SLOT.
// Once the ship is destroyed its slot stays free for good, so that no star or shot can land
// there and be taken for the ship by the frame loop's ship test. A full table drops the
// request silently and the caller carries on: every caller spawns effects or shots whose
// loss the player barely notices.
void spawn_entity(Game& game) {
  const SpawnTemplate& t = game.spawn_template;
  const int slot = game.free_slots.valid ? lowest_indexed_free_slot(game.free_slots)
                                         : lowest_free_slot_by_search(game);
  if (slot == 0) return;
  Entity& e = game.entity_table[slot];
  e = Entity{t.kind,          t.layer,          t.x,
             t.y,             t.vx,             t.vy,
             t.frame,         t.frame_first,    t.frame_last,
             t.frame_delay,   t.frame_timer,    t.hold_delay,
             t.hold_timer,    t.anim_mode,      t.anim_direction,
             t.aux_byte,      t.radius,         t.hp,
             t.damage,        t.behaviour,      t.fire_interval,
             t.fire_timer,    t.shot_speed,     static_cast<uint16_t>(t.power),
             static_cast<uint16_t>(t.shot_frame), t.drops_capsule};
  note_slot(game, slot);  // a template of kind 0 leaves the slot free
}

void clear_entity(Game& game) {
  const int slot = game.clear_index;
  game.entity_table[slot] = Entity{};
  game.clear_index = 0;
  note_slot(game, slot);
}

void free_slot(Game& game, Entity& e) {
  e.kind = KIND_FREE;
  note_slot(game, static_cast<int>(&e - game.entity_table.data()));
}

void index_free_slots(Game& game) {
  game.free_slots.free_bits.fill(0);
  for (int slot = 1; slot <= LAST_ENEMY_SLOT; ++slot) {
    if (game.entity_table[slot].kind == KIND_FREE) set_free_bit(game.free_slots, slot, true);
  }
  game.free_slots.valid = true;
}

void drop_free_slot_index(Game& game) { game.free_slots.valid = false; }

bool free_slot_index_agrees(const Game& game) {
  for (int slot = 0; slot < ENTITY_SLOTS; ++slot) {
    const bool indexed = (game.free_slots.free_bits[slot / 64] >> (slot % 64)) & 1;
    if (indexed != (spawnable(slot) && game.entity_table[slot].kind == KIND_FREE)) return false;
  }
  return true;
}

}  // namespace world
