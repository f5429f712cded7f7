// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Runs the real game binary headless in a fresh folder and reads back what it wrote.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct RunOptions {
  std::vector<std::string> args;     // e.g. {"--frames", "120"}; --headless is always added
  std::string input_script;          // text of the --input file; empty = no --input
  std::optional<std::string> level;  // contents of data/mapa.px; nullopt = the built level
  bool assets = true;                // img/ and sound/ from the run folder
  bool trace = true;                 // pass --trace and parse it
  bool dump = false;                 // pass --dump-state and parse it
  bool screenshot = false;           // pass --screenshot; its path in GameRun::screenshot
  bool headless = true;              // false only for tests that check option handling
  // Extra files written into the run folder: (path relative to it, contents). For a file
  // under img/ or sound/ set assets = false: those folders are otherwise links to the build's.
  std::vector<std::pair<std::string, std::string>> files;
  bool level_folder = true;          // false: the run folder has no data/ folder at all
  // Single files under img/ or sound/ ("sound/bomb.ogg") replaced by these bytes, or left
  // out when nullopt; every other asset stays the built one.
  std::vector<std::pair<std::string, std::optional<std::string>>> asset_files = {};
};

struct GameRun {
  int exit_code = -1;
  std::string out;
  std::string err;
  std::vector<nlohmann::json> trace;  // one object per completed pass
  nlohmann::json dump;
  std::string screenshot;
  std::string dir;  // the run's working directory
};

GameRun run_game(const RunOptions& options);

// A level file of `columns` columns in which only the given cells are filled; every other
// line is 0. `cells` maps (column, row) to the 26 field values in table order.
struct LevelCell {
  int column;
  int row;
  std::vector<long long> fields;  // 26 values; missing trailing values are 0
};
std::string level_file(const std::vector<LevelCell>& cells, int columns = 512);

// The slot entry of a trace line's "live" list, or null when the slot is free.
nlohmann::json live_slot(const nlohmann::json& pass, int slot);

// Index of a field in a live entry ([slot, 26 fields]): field_index("hp") == 18.
int field_index(const std::string& name);

std::string read_file(const std::string& path);

// The text with the first `from` replaced by `to`; a test failure when `from` is not there.
std::string replaced(std::string text, const std::string& from, const std::string& to);

}  // namespace e2e
