// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Contacts between attackers and victims: damage both ways, projectiles spent on their first
// contact (a bomb bursting into two fragments), hit sparks, explosions and capsules left behind.
#include "gameplay/collisions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>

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
  world::free_slot(game, projectile);
  raise_cue(game, world::SOUND_LASER_SHOOT);
}

// Attacker i strikes victim j when they touch: the victim loses damage + power, the attacker
// the victim's damage alone.
// True when they touched.
bool strike_step(Game& game, int i, int j) {
  Entity& attacker = game.entity_table[i];
  Entity& victim = game.entity_table[j];
  if (j == i || !is_victim(victim.kind)) return false;
  const float offset = attacker.kind == world::KIND_PROJECTILE ? PROJECTILE_CENTRE : SPRITE_CENTRE;
  if (!circles_touch(attacker, offset, victim, SPRITE_CENTRE)) return false;

  victim.hp = take_blow(victim.hp, attacker.damage + attacker.power);
  attacker.hp = take_blow(attacker.hp, victim.damage);
  if (attacker.kind == world::KIND_PROJECTILE) spend_projectile(game, attacker);
  spawn_effect(game, victim.x + SPARK_OFFSET, victim.y + SPARK_OFFSET, SPARK_VX, SPARK_VY,
               SPARK_FIRST_FRAME, SPARK_LAST_FRAME, SPARK_FRAME_DELAY);
  return true;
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
// True when it was destroyed.
bool death_step(Game& game, int j) {
  Entity& victim = game.entity_table[j];
  if (victim.hp >= 0 || !is_victim(victim.kind)) return false;
  if (victim.drops_capsule == DROPS_CAPSULE) {
    convert_to_capsule(victim);
    raise_cue(game, world::SOUND_EXPLOSION4);
  } else {
    world::free_slot(game, victim);
    raise_cue(game, world::SOUND_EXPLOSION1);
  }
  // The explosion may take the freed slot itself: its position is read first.
  spawn_effect(game, victim.x, victim.y, EXPLOSION_VX, EXPLOSION_VY, EXPLOSION_FIRST_FRAME,
               EXPLOSION_LAST_FRAME, EXPLOSION_FRAME_DELAY);
  return true;
}

// The steps of the pair (i, j), in their order: strike, death, pickup. Which of the first two
// acted, for the broad phase's account of the dying.
struct PairSteps {
  bool struck;
  bool died;
};

PairSteps pair_steps(Game& game, int i, int j) {
  const bool struck = strike_step(game, i, j);
  const bool died = death_step(game, j);
  // Only the ship collects; asking first spares a call per pair in every other row.
  if (game.entity_table[i].kind == world::KIND_PLAYER) collect_capsule(game, i, j);
  return {struck, died};
}

// ---- the broad phase ----------------------------------------------------------------------

// Victims and capsules are binned once per pass by the cell of their contact centre; an
// attacker's row then visits only the slots of the cells its reach overlaps, plus the few
// slots that must be visited whatever the distance. Nothing moves during the pass, no slot
// becomes a victim inside it and a capsule only appears where a victim stood, so the bins
// built at its start hold every pair that can touch or collect.
constexpr int CELL_SIDE = 32;
constexpr int GRID_MARGIN = 256;  // the grid reaches this far past the playfield on every side
constexpr int GRID_LEFT = -GRID_MARGIN;
constexpr int GRID_TOP = -GRID_MARGIN;
constexpr int GRID_COLUMNS = (world::PLAYFIELD_WIDTH + 2 * GRID_MARGIN) / CELL_SIDE;
constexpr int GRID_ROWS = (world::PLAYFIELD_HEIGHT + 2 * GRID_MARGIN) / CELL_SIDE;
constexpr int GRID_CELLS = GRID_COLUMNS * GRID_ROWS;
constexpr uint16_t MAX_BINNED_RADIUS = 64;  // wider victims are visited in every row
// A pixel beyond the distance at which the contact test's quick rejection already holds, so
// that the rounding of the test's float subtraction can never bring a skipped pair back.
constexpr int QUERY_SLACK = 1;

constexpr int SLOT_WORDS = (world::ENTITY_SLOTS + 63) / 64;
using SlotSet = std::array<uint64_t, SLOT_WORDS>;

void add_slot(SlotSet& set, int slot) { set[slot / 64] |= uint64_t{1} << (slot % 64); }
void remove_slot(SlotSet& set, int slot) { set[slot / 64] &= ~(uint64_t{1} << (slot % 64)); }

// The cell index along one axis of a contact centre, or -1 outside the grid (non-finite too).
int cell_along(float centre, int origin, int cells) {
  const double offset = (static_cast<double>(centre) - origin) / CELL_SIDE;
  if (!(offset >= 0.0 && offset < cells)) return -1;
  return static_cast<int>(offset);
}

struct BroadPhase {
  std::array<uint16_t, GRID_CELLS + 1> cell_start;  // victims of cell c: binned[start[c]..start[c+1])
  std::array<uint16_t, world::ENTITY_SLOTS> binned;
  SlotSet unbinned;   // victims outside the grid, wide or not finite: visited in every row
  SlotSet dying;      // victims that may be below 0 hit points: their death step is due
  uint16_t widest;    // largest radius among the binned slots, and a capsule's
};

int cell_of(const Entity& victim) {
  const int column = cell_along(victim.x + SPRITE_CENTRE, GRID_LEFT, GRID_COLUMNS);
  const int row = cell_along(victim.y + SPRITE_CENTRE, GRID_TOP, GRID_ROWS);
  if (column < 0 || row < 0 || victim.radius > MAX_BINNED_RADIUS) return -1;
  return row * GRID_COLUMNS + column;
}

// Counting sort of the victims and capsules by cell; slots ascend within each cell. A victim
// left as a capsule takes the capsule radius, so the reach allows for it from the start.
void build_broad_phase(const Game& game, BroadPhase& bp) {
  bp.unbinned.fill(0);
  bp.dying.fill(0);
  bp.widest = CAPSULE_RADIUS;
  std::array<uint16_t, GRID_CELLS + 1>& start = bp.cell_start;
  start.fill(0);
  for (int j = 1; j <= game.last_slot; ++j) {
    const Entity& e = game.entity_table[j];
    if (!is_victim(e.kind) && !is_capsule(e)) continue;
    if (is_victim(e.kind) && e.hp < 0) add_slot(bp.dying, j);
    const int cell = cell_of(e);
    if (cell < 0) {
      add_slot(bp.unbinned, j);
    } else {
      ++start[cell + 1];
      bp.widest = std::max(bp.widest, e.radius);
    }
  }
  for (int c = 0; c < GRID_CELLS; ++c) start[c + 1] = static_cast<uint16_t>(start[c + 1] + start[c]);
  std::array<uint16_t, GRID_CELLS> fill;
  std::copy(start.begin(), start.end() - 1, fill.begin());
  for (int j = 1; j <= game.last_slot; ++j) {
    const Entity& e = game.entity_table[j];
    if (!is_victim(e.kind) && !is_capsule(e)) continue;
    const int cell = cell_of(e);
    if (cell >= 0) bp.binned[fill[cell]++] = static_cast<uint16_t>(j);
  }
}

// The range of cells along one axis within reach of an attacker's centre, clamped to the grid;
// false when none is. Whole cells beyond reach + the largest radius + 2 cannot hold a victim
// the contact test's quick rejection would let through.
bool cells_within(float centre, double reach, int origin, int cells, int& first, int& last) {
  const double low = std::floor((static_cast<double>(centre) - reach - origin) / CELL_SIDE);
  const double high = std::floor((static_cast<double>(centre) + reach - origin) / CELL_SIDE);
  if (high < 0.0 || low >= cells) return false;
  first = static_cast<int>(std::max(low, 0.0));
  last = static_cast<int>(std::min(high, static_cast<double>(cells - 1)));
  return true;
}

// The slots row i must visit: its binned neighbours, the unbinned slots, the dying victims and i
// itself (an attacker struck below 0 dies when j reaches it). False when the attacker's own
// centre is not finite: its row visits every slot.
bool row_slots(const Game& game, const BroadPhase& bp, int i, SlotSet& row) {
  const Entity& attacker = game.entity_table[i];
  const float offset = attacker.kind == world::KIND_PROJECTILE ? PROJECTILE_CENTRE : SPRITE_CENTRE;
  const float cx = attacker.x + offset;
  const float cy = attacker.y + offset;
  if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
  for (int w = 0; w < SLOT_WORDS; ++w) row[w] = bp.unbinned[w] | bp.dying[w];
  add_slot(row, i);
  const double reach = static_cast<double>(attacker.radius) + bp.widest + 2.0 + QUERY_SLACK;
  int c0, c1, r0, r1;
  if (!cells_within(cx, reach, GRID_LEFT, GRID_COLUMNS, c0, c1) ||
      !cells_within(cy, reach, GRID_TOP, GRID_ROWS, r0, r1))
    return true;
  for (int r = r0; r <= r1; ++r) {
    const int first_cell = r * GRID_COLUMNS + c0;
    const int last_cell = r * GRID_COLUMNS + c1;
    for (int k = bp.cell_start[first_cell]; k < bp.cell_start[last_cell + 1]; ++k)
      add_slot(row, bp.binned[k]);
  }
  return true;
}

// One pair of row i, keeping the dying set: an attacker struck below 0 dies when its own column
// comes (a victim struck below 0 dies in the same pair). False when the row ends here.
bool visit_pair(Game& game, BroadPhase& bp, int i, int j) {
  const PairSteps steps = pair_steps(game, i, j);
  const Entity& attacker = game.entity_table[i];
  if (steps.struck && is_victim(attacker.kind) && attacker.hp < 0) add_slot(bp.dying, i);
  if (steps.died) remove_slot(bp.dying, j);
  return is_attacker(attacker.kind);
}

// Row i over the slots of its set, in ascending order.
void visit_row(Game& game, BroadPhase& bp, int i, const SlotSet& row) {
  for (int w = 0; w < SLOT_WORDS; ++w) {
    for (uint64_t bits = row[w]; bits != 0; bits &= bits - 1) {
      const int j = w * 64 + std::countr_zero(bits);
      if (j > game.last_slot || !visit_pair(game, bp, i, j)) return;
    }
  }
}

// Row i over every slot: a row whose attacker's centre is not finite.
void visit_every_slot(Game& game, BroadPhase& bp, int i) {
  for (int j = 1; j <= game.last_slot; ++j) {
    if (!visit_pair(game, bp, i, j)) return;
  }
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
  // A centre that is not finite rounds to INT_MIN, where squaring could overflow; an axis
  // already as far apart as the reach can never touch, and below it the squares are small.
  if (std::abs(dx) >= reach || std::abs(dy) >= reach) return false;
  return dx * dx + dy * dy < reach * reach;
}

// Rows run over the slots that are attackers when the row begins; each row visits every slot
// with the strike, death and pickup steps in that order. An attacker that stops being one
// inside its own row (spent on its first contact, or destroyed at j = i) ends its row there:
// its stored position and damage belong to nothing any more and must not strike again.
//
// Only pairs that can do something are visited: pairs close enough to touch or collect and
// victims due to die. The rest would change nothing, so the effects and their order are those
// of visiting every pair.
void resolve_collisions(Game& game) {
  if (game.last_slot < 1 || game.last_slot > world::PLAYER_SLOT) {
    return resolve_collisions_every_pair(game);
  }
  BroadPhase bp;
  build_broad_phase(game, bp);
  SlotSet row;
  for (int i = 1; i <= game.last_slot; ++i) {
    const uint8_t kind = game.entity_table[i].kind;
    if (!is_attacker(kind)) continue;
    if (row_slots(game, bp, i, row)) {
      visit_row(game, bp, i, row);
    } else {
      visit_every_slot(game, bp, i);
    }
  }
}

void resolve_collisions_every_pair(Game& game) {
  for (int i = 1; i <= game.last_slot; ++i) {
    if (!is_attacker(game.entity_table[i].kind)) continue;
    for (int j = 1; j <= game.last_slot; ++j) {
      pair_steps(game, i, j);
      if (!is_attacker(game.entity_table[i].kind)) break;
    }
  }
}

}  // namespace gameplay
