// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

#include "e2e/sighted_pilot.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "runtime/rules_only_runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "world/game.h"

namespace e2e {

namespace {

using world::Entity;
using world::Game;

constexpr int DECISION_PASSES = 16;   // passes between two choices of the pilot
constexpr int LOOKAHEAD_PASSES = 32;  // passes played out on a copy to judge a choice

enum Steer { COAST, UP, DOWN, BACK, AHEAD, STEER_COUNT };
enum Trigger { TAP, HOLD, TRIGGER_COUNT };  // tapping fires volleys, holding charges

struct Choice {
  Steer steer;
  Trigger trigger;
};

runtime::KeySet keys_for(Choice choice, int pass) {
  runtime::KeySet keys;
  constexpr std::array<int, STEER_COUNT> STEER_KEY = {-1, runtime::SCAN_W, runtime::SCAN_S,
                                                      runtime::SCAN_A, runtime::SCAN_D};
  if (STEER_KEY[choice.steer] >= 0) keys.set(STEER_KEY[choice.steer]);
  // A tap is a press every other pass, so every pass the reload allows can fire.
  if (choice.trigger == HOLD || pass % 2 == 1) keys.set(runtime::SCAN_SPACE);
  return keys;
}

const Entity& ship_of(const Game& game) { return game.entity_table[world::PLAYER_SLOT]; }
bool flying(const Game& game) { return ship_of(game).kind == world::KIND_PLAYER; }

// The upgrade the pilot is saving its capsules for: repairs when hurt, more shots otherwise.
int32_t wanted_upgrade(const Game& game) {
  constexpr int16_t REPAIR_BELOW = 70;
  return ship_of(game).hp < REPAIR_BELOW ? world::POWERUP_REPAIR : world::POWERUP_SHOTS;
}

// Uncharged pickups move the selection down the bar from speed to bombs and round again.
int32_t steps_to(int32_t selected, int32_t wanted) {
  constexpr int32_t BAR_ITEMS = world::POWERUP_SPEED - world::POWERUP_BOMB + 1;
  return ((selected - wanted) % BAR_ITEMS + BAR_ITEMS) % BAR_ITEMS;
}

// How well off the game leaves the ship: alive first, then hit points, then upgrades, then a
// place with room to dodge that lines the guns up with the nearest enemy.
double standing(const Game& game, int passes_survived) {
  if (!flying(game)) return -1e9 + passes_survived;
  const Entity& ship = ship_of(game);
  const world::PlayerStats& stats = game.player_stats;
  double score = ship.hp * 1000.0;
  score += (stats.shot_count + stats.shot_damage) * 400.0 + stats.ship_speed * 50.0 +
           stats.bomb_count * 100.0 - stats.fire_delay * 20.0;
  score -= steps_to(stats.powerup_selected, wanted_upgrade(game)) * 60.0;

  constexpr float HOME_X = 120.0f;
  constexpr float EDGE_MARGIN = 64.0f;
  score -= std::fabs(ship.x - HOME_X) * 2.0;
  const float bottom = game.playfield_height - EDGE_MARGIN;
  if (ship.y < EDGE_MARGIN) score -= (EDGE_MARGIN - ship.y) * 4.0;
  if (ship.y > bottom) score -= (ship.y - bottom) * 4.0;

  float nearest = std::numeric_limits<float>::max();
  float aim_gap = 0.0f;
  for (int i = 1; i < world::PLAYER_SLOT; ++i) {
    const Entity& e = game.entity_table[i];
    if (e.kind != world::KIND_STRIKER && e.kind != world::KIND_TARGET) continue;
    if (e.x < ship.x || e.x - ship.x >= nearest) continue;
    nearest = e.x - ship.x;
    aim_gap = std::fabs(e.y - ship.y);
  }
  return score - aim_gap;
}

struct Pilot {
  explicit Pilot(const std::string& level_path) : rt(level_path), trial_rt(level_path) {}
  runtime::RulesOnlyRuntime rt;        // the flight that counts, seeded like the binary
  runtime::RulesOnlyRuntime trial_rt;  // the copies' flights
  std::unique_ptr<Game> game = std::make_unique<Game>();
  std::unique_ptr<Game> trial = std::make_unique<Game>();
};

// Plays the choice for the decision's passes and then coasts, firing, to the look-ahead's end.
double try_choice(Pilot& pilot, Choice choice, int first_pass) {
  *pilot.trial = *pilot.game;
  for (int k = 0; k < LOOKAHEAD_PASSES; ++k) {
    const Choice now = k < DECISION_PASSES ? choice : Choice{COAST, choice.trigger};
    pilot.trial_rt.set_scripted_keys(keys_for(now, first_pass + k));
    shell::run_frame_pass(*pilot.trial, pilot.trial_rt);
    if (!flying(*pilot.trial)) return standing(*pilot.trial, k);
  }
  return standing(*pilot.trial, LOOKAHEAD_PASSES);
}

bool capsule_about(const Game& game) {
  for (int i = 1; i < world::PLAYER_SLOT; ++i) {
    const Entity& e = game.entity_table[i];
    if (e.kind == world::KIND_EFFECT && e.behaviour == world::CAPSULE_BEHAVIOUR) return true;
  }
  return false;
}

Choice best_choice(Pilot& pilot, int first_pass) {
  Choice best{COAST, TAP};
  double best_score = -std::numeric_limits<double>::max();
  // Charging only pays when there is a capsule to take with it.
  const int triggers = capsule_about(*pilot.game) ? TRIGGER_COUNT : 1;
  for (int t = 0; t < triggers; ++t) {
    for (int s = 0; s < STEER_COUNT; ++s) {
      const Choice choice{static_cast<Steer>(s), static_cast<Trigger>(t)};
      const double score = try_choice(pilot, choice, first_pass);
      if (score > best_score) {
        best_score = score;
        best = choice;
      }
    }
  }
  return best;
}

}  // namespace

PilotFlight fly_sighted_pilot(const std::string& level_path, uint32_t seed, int passes) {
  Pilot pilot(level_path);
  pilot.rt.set_seed(seed);
  PilotFlight flight;
  if (!shell::start_up(*pilot.game, pilot.rt, runtime::ANSWER_YES)) return flight;
  // The copies need a started runtime; their game is overwritten before every try.
  shell::start_up(*pilot.trial, pilot.trial_rt, runtime::ANSWER_YES);

  runtime::KeySet previous;
  Choice choice{COAST, TAP};
  for (int pass = 1; pass <= passes; ++pass) {
    if ((pass - 1) % DECISION_PASSES == 0 && flying(*pilot.game)) choice = best_choice(pilot, pass);
    const runtime::KeySet keys = keys_for(choice, pass);
    if (pass == 1 || keys != previous) flight.script += shell::script_line(pass, keys) + "\n";
    previous = keys;

    pilot.rt.pass_log.clear();
    pilot.rt.set_scripted_keys(keys);
    shell::run_frame_pass(*pilot.game, pilot.rt);
    if (!flying(*pilot.game)) break;
    flight.passes_flown = pass;
    for (int k = 0; k < pilot.rt.pass_log.sound_count; ++k) {
      const int sound = pilot.rt.pass_log.sounds[k];
      flight.capsules_taken += sound == world::SOUND_BONUS || sound == world::SOUND_BONUS_UP;
    }
  }
  flight.hp = flying(*pilot.game) ? ship_of(*pilot.game).hp : -1;
  flight.map_column = pilot.game->map_column;
  return flight;
}

}  // namespace e2e
