// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading the trace of a headless run: the ship, live entities by field, globals.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace gameplay1_e2e {

using nlohmann::json;

constexpr int SHIP_SLOT = 1024;
const std::string EMPTY_LEVEL = "";

// A field of a live entry ([slot, 26 fields]) by name.
inline double field(const json& entry, const std::string& name) {
  return entry[static_cast<size_t>(e2e::field_index(name))].get<double>();
}

inline json ship(const json& pass) { return e2e::live_slot(pass, SHIP_SLOT); }

// The live entries of a pass that match.
inline std::vector<json> live_where(const json& pass,
                                    const std::function<bool(const json&)>& keep) {
  std::vector<json> found;
  for (const json& entry : pass["live"]) {
    if (keep(entry)) found.push_back(entry);
  }
  return found;
}

inline std::vector<json> of_kind(const json& pass, int kind) {
  return live_where(pass, [kind](const json& e) { return field(e, "kind") == kind; });
}

inline double global(const json& pass, const std::string& name) {
  return pass["globals"][name].get<double>();
}

// The trace line of pass n (1-based).
inline const json& pass_at(const e2e::GameRun& run, int n) {
  return run.trace.at(static_cast<size_t>(n - 1));
}

}  // namespace gameplay1_e2e
