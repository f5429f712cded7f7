// The entity table: fixed slots, the spawn template and the slot life cycle.
#include "world/entity_table.h"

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

}  // namespace

void init_entity_table(Game& game) {
  game.last_slot = PLAYER_SLOT;
  game.entity_table = EntityTable{};
  init_player_ship(game.entity_table[PLAYER_SLOT]);
  game.player_stats.powerup_selected = 1;  // the first bar refresh turns it into POWERUP_SPEED
  init_powerup_bar(game.entity_table);
}

void reset_template(Game& game) { game.spawn_template = SpawnTemplate{}; }

// Policy: the search takes the lowest free slot from 1 up to 1023 and never PLAYER_SLOT.
// Once the ship is destroyed its slot stays free for good, so that no star or shot can land
// there and be taken for the ship by the frame loop's ship test. A full table drops the
// request silently and the caller carries on: every caller spawns effects or shots whose
// loss the player barely notices.
void spawn_entity(Game& game) {
  const SpawnTemplate& t = game.spawn_template;
  for (int slot = 1; slot < PLAYER_SLOT; ++slot) {
    Entity& e = game.entity_table[slot];
    if (e.kind != KIND_FREE) continue;
    e = Entity{t.kind,          t.layer,          t.x,
               t.y,             t.vx,             t.vy,
               t.frame,         t.frame_first,    t.frame_last,
               t.frame_delay,   t.frame_timer,    t.hold_delay,
               t.hold_timer,    t.anim_mode,      t.anim_direction,
               t.aux_byte,      t.radius,         t.hp,
               t.damage,        t.behaviour,      t.fire_interval,
               t.fire_timer,    t.shot_speed,     static_cast<uint16_t>(t.power),
               static_cast<uint16_t>(t.shot_frame), t.drops_capsule};
    return;
  }
}

void clear_entity(Game& game) {
  game.entity_table[game.clear_index] = Entity{};
  game.clear_index = 0;
}

}  // namespace world
