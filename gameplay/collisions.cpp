// Contacts between attackers and victims: damage both ways, projectiles spent on their first
// contact (a bomb bursting into two fragments), hit sparks, explosions and capsules left behind.
#include "gameplay/collisions.h"

#include <cmath>

#include "gameplay/powerups.h"
#include "gameplay/weapons.h"
#include "runtime/numeric.h"
#include "world/entity_table.h"

namespace gameplay {

using world::Entity;
using world::Game;

namespace {


constexpr uint16_t FRAGMENT_FRAME = 1018;  // not a bomb, so fragments never burst again
constexpr float FRAGMENT_OFFSET = 32.0f;   // fragments start this far right and left of the bomb
constexpr float FRAGMENT_VX = -5.0f;       // drift left half a pixel while falling
constexpr float FRAGMENT_VY = 30.0f;
constexpr uint16_t FRAGMENT_RADIUS = 4;
constexpr int16_t FRAGMENT_HP = 1;
constexpr int16_t FRAGMENT_DAMAGE = 1;

constexpr float SPARK_OFFSET = 12.0f;  // from the victim's top-left corner
constexpr float SPARK_VX = -10.0f;
constexpr float SPARK_VY = -10.0f;
constexpr uint16_t SPARK_FIRST_FRAME = 1008;
constexpr uint16_t SPARK_LAST_FRAME = 1011;
constexpr uint16_t SPARK_FRAME_DELAY = 10;

constexpr float EXPLOSION_VX = -10.0f;
constexpr float EXPLOSION_VY = -20.0f;
constexpr uint16_t EXPLOSION_FIRST_FRAME = 162;
constexpr uint16_t EXPLOSION_LAST_FRAME = 166;
constexpr uint16_t EXPLOSION_FRAME_DELAY = 3;

constexpr uint16_t DROPS_CAPSULE = 1;
constexpr float CAPSULE_VX = -5.0f;
constexpr float CAPSULE_VY = 0.0f;
constexpr uint16_t CAPSULE_FIRST_FRAME = 51;
constexpr uint16_t CAPSULE_LAST_FRAME = 53;
constexpr uint16_t CAPSULE_FRAME_DELAY = 5;
constexpr uint16_t CAPSULE_RADIUS = 15;

bool is_attacker(uint8_t kind) {
  return kind == world::KIND_PROJECTILE || kind == world::KIND_PLAYER ||
         kind == world::KIND_STRIKER;
}

bool is_victim(uint8_t kind) {
  return kind == world::KIND_TARGET || kind == world::KIND_STRIKER || kind == world::KIND_PLAYER;
}

void raise_cue(Game& game, int cue) { game.sound_cue_flags[cue] = 1; }

// Hit points after a blow, stored back as a signed 16-bit value (two's-complement wrap).
int16_t take_blow(int16_t hp, int blow) { return static_cast<int16_t>(hp - blow); }

void spawn_fragment(Game& game, float x, float y, uint16_t power) {
  world::reset_template(game);
  world::SpawnTemplate& t = game.spawn_template;
  t.kind = world::KIND_PROJECTILE;
  t.layer = world::LAYER_FRONT;
  t.x = x;
  t.y = y;
  t.vx = FRAGMENT_VX;
  t.vy = FRAGMENT_VY;
  t.frame = FRAGMENT_FRAME;
  t.radius = FRAGMENT_RADIUS;
  t.hp = FRAGMENT_HP;
  t.damage = FRAGMENT_DAMAGE;
  t.power = power;
  world::spawn_entity(game);
}

// A play-once effect at (x, y): the spark of a strike or the explosion of a destruction.
void spawn_effect(Game& game, float x, float y, float vx, float vy, uint16_t first_frame,
                  uint16_t last_frame, uint16_t frame_delay) {
  world::reset_template(game);
  world::SpawnTemplate& t = game.spawn_template;
  t.kind = world::KIND_EFFECT;
  t.layer = world::LAYER_FRONT;
  t.x = x;
  t.y = y;
  t.vx = vx;
  t.vy = vy;
  t.frame = first_frame;
  t.frame_first = first_frame;
  t.frame_last = last_frame;
  t.frame_delay = frame_delay;
  t.anim_mode = world::ANIM_ONCE;
  world::spawn_entity(game);
}

// A spent projectile: a bomb first bursts into its right and left fragments.
void spend_projectile(Game& game, Entity& projectile) {
  if (projectile.frame == BOMB_SPRITE) {
    raise_cue(game, world::SOUND_LASER_SHOOT);
    spawn_fragment(game, projectile.x + FRAGMENT_OFFSET, projectile.y, projectile.power);
    spawn_fragment(game, projectile.x - FRAGMENT_OFFSET, projectile.y, projectile.power);
  }
  projectile.kind = world::KIND_FREE;
  raise_cue(game, world::SOUND_LASER_SHOOT);
}

// Attacker i strikes victim j when they touch: the victim loses damage + power, the attacker
// the victim's damage alone.
void strike_step(Game& game, int i, int j) {
  Entity& attacker = game.entity_table[i];
  Entity& victim = game.entity_table[j];
  if (j == i || !is_victim(victim.kind)) return;
  const float offset = attacker.kind == world::KIND_PROJECTILE ? PROJECTILE_CENTRE : SPRITE_CENTRE;
  if (!circles_touch(attacker, offset, victim, SPRITE_CENTRE)) return;

  victim.hp = take_blow(victim.hp, attacker.damage + attacker.power);
  attacker.hp = take_blow(attacker.hp, victim.damage);
  if (attacker.kind == world::KIND_PROJECTILE) spend_projectile(game, attacker);
  spawn_effect(game, victim.x + SPARK_OFFSET, victim.y + SPARK_OFFSET, SPARK_VX, SPARK_VY,
               SPARK_FIRST_FRAME, SPARK_LAST_FRAME, SPARK_FRAME_DELAY);
}

// A destroyed enemy that carries a capsule becomes one where it stands; hp keeps its value.
void convert_to_capsule(Entity& e) {
  e.kind = world::KIND_EFFECT;
  e.layer = world::LAYER_MIDDLE;
  e.vx = CAPSULE_VX;
  e.vy = CAPSULE_VY;
  e.behaviour = world::CAPSULE_BEHAVIOUR;
  e.frame = CAPSULE_FIRST_FRAME;
  e.frame_first = CAPSULE_FIRST_FRAME;
  e.frame_last = CAPSULE_LAST_FRAME;
  e.frame_delay = CAPSULE_FRAME_DELAY;
  e.anim_mode = world::ANIM_LOOP;
  e.radius = CAPSULE_RADIUS;
}

// A victim below 0 hit points (0 survives) is freed or left as a capsule, and explodes.
void death_step(Game& game, int j) {
  Entity& victim = game.entity_table[j];
  if (victim.hp >= 0 || !is_victim(victim.kind)) return;
  if (victim.drops_capsule == DROPS_CAPSULE) {
    convert_to_capsule(victim);
    raise_cue(game, world::SOUND_EXPLOSION4);
  } else {
    victim.kind = world::KIND_FREE;
    raise_cue(game, world::SOUND_EXPLOSION1);
  }
  // The explosion may take the freed slot itself: its position is read first.
  spawn_effect(game, victim.x, victim.y, EXPLOSION_VX, EXPLOSION_VY, EXPLOSION_FIRST_FRAME,
               EXPLOSION_LAST_FRAME, EXPLOSION_FRAME_DELAY);
}

}  // namespace

bool circles_touch(const Entity& a, float a_offset, const Entity& b, float b_offset) {
  const int64_t reach = int64_t{a.radius} + b.radius;
  // Quick rejection first: rounding moves each centre by half a pixel at most, so centres
  // more than reach + 2 apart on either axis can never touch, whatever the rounding.
  const float margin = static_cast<float>(reach) + 2.0f;
  if (std::fabs((b.x + b_offset) - (a.x + a_offset)) > margin ||
      std::fabs((b.y + b_offset) - (a.y + a_offset)) > margin)
    return false;
  const int64_t dx =
      int64_t{runtime::round_half_even(b.x + b_offset)} - runtime::round_half_even(a.x + a_offset);
  const int64_t dy =
      int64_t{runtime::round_half_even(b.y + b_offset)} - runtime::round_half_even(a.y + a_offset);
  return dx * dx + dy * dy < reach * reach;
}

// Rows run over the slots that are attackers when the row begins; each row visits every slot
// with the strike, death and pickup steps in that order. An attacker that stops being one
// inside its own row (spent on its first contact, or destroyed at j = i) ends its row there:
// its stored position and damage belong to nothing any more and must not strike again.
void resolve_collisions(Game& game) {
  for (int i = 1; i <= game.last_slot; ++i) {
    if (!is_attacker(game.entity_table[i].kind)) continue;
    for (int j = 1; j <= game.last_slot; ++j) {
      strike_step(game, i, j);
      death_step(game, j);
      // Only the ship collects; asking first spares a call per pair in every other row.
      if (game.entity_table[i].kind == world::KIND_PLAYER) collect_capsule(game, i, j);
      if (!is_attacker(game.entity_table[i].kind)) break;
    }
  }
}

}  // namespace gameplay
