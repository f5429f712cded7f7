// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Small levels and trace readers for the end-to-end runs of enemy fire, collisions and
// power-ups: one enemy per cell, entities looked up by their fields in a pass's live list.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace gameplay2_e2e {

// The cell fields these scenes use; every other field is 0. vx is relative to the level
// (the scroll subtracts 5 on entry).
struct Enemy {
  long long kind = 4;
  long long vx = 0;
  long long frame = 36;  // ground turret, four frames
  long long radius = 14;
  long long hp = 1000;
  long long damage = 0;
  long long behaviour = 0;
  long long fire_interval = 0;
  long long fire_timer = 0;
  long long shot_speed = 0;
  long long power = 0;
  long long shot_frame = 1001;
  long long drops_capsule = 0;
};

// Rows 1..18 enter at y = 32 * (row - 1); column 1 enters at x = 800 on pass 64.
inline e2e::LevelCell cell(int column, int row, const Enemy& e) {
  return {column,
          row,
          {e.kind,
           2,
           0,
           0,
           e.vx,
           0,
           e.frame,
           e.frame,
           e.frame + 3,
           8,
           0,
           0,
           0,
           1,
           0,
           0,
           e.radius,
           e.hp,
           e.damage,
           e.behaviour,
           e.fire_interval,
           e.fire_timer,
           e.shot_speed,
           e.power,
           e.shot_frame,
           e.drops_capsule}};
}

inline std::string level(const std::vector<e2e::LevelCell>& cells) {
  return e2e::level_file(cells, 2);  // a short file: the rest of the map reads as empty
}

constexpr int FIRST_COLUMN_PASS = 64;
constexpr int SHIP_SLOT = 1024;

// One field of a live entry ([slot, 26 fields]).
inline double field(const nlohmann::json& entry, const char* name) {
  return entry[e2e::field_index(name)].get<double>();
}

using Match = std::function<bool(const nlohmann::json&)>;

inline std::vector<nlohmann::json> live_where(const nlohmann::json& pass, const Match& match) {
  std::vector<nlohmann::json> found;
  for (const auto& entry : pass["live"])
    if (match(entry)) found.push_back(entry);
  return found;
}

inline Match with(const char* name, double value) {
  return [=](const nlohmann::json& e) { return field(e, name) == value; };
}

inline Match both(Match a, Match b) {
  return [=](const nlohmann::json& e) { return a(e) && b(e); };
}

inline bool sounded(const nlohmann::json& pass, int cue) {
  for (const auto& id : pass["sounds"])
    if (id == cue) return true;
  return false;
}

// The pass object of pass number n (1-based) of a run.
inline const nlohmann::json& pass_at(const e2e::GameRun& run, int n) { return run.trace.at(n - 1); }

// Centres are rounded halves to even, as the rules do.
inline double centre(double corner) { return std::nearbyint(corner + 16.0); }

}  // namespace gameplay2_e2e
