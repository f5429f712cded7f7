// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Runs the real game binary headless in a fresh folder and reads back what it wrote.
#include "e2e/e2e_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "world/entity_fields.h"
#include "world/game.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens a new one: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string fresh_folder() {
  std::string pattern = (fs::temp_directory_path() / "torvane-e2e-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the pattern returned is the path of
  // the new folder. It is left there after the run for tests to read through GameRun::dir.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// img/ and sound/ as real folders of links to the built files, with the given files replaced
// by their bytes or left out.
void lay_out_asset_files(const fs::path& dir, const RunOptions& options) {
  const fs::path game_dir = GAME_DIR;
  for (const char* folder : {"img", "sound"}) {
    fs::create_directory(dir / folder);
    for (const auto& entry : fs::directory_iterator(game_dir / folder)) {
      fs::create_symlink(entry.path(), dir / folder / entry.path().filename());
    }
  }
  for (const auto& [path, bytes] : options.asset_files) {
    // The link has to go before the new bytes are written, as writing through it would change the
    // built asset itself. Removing a name that does not exist is no error, so an additional asset
    // can be given this way too.
    fs::remove(dir / path);
    if (bytes) write_file(dir / path, *bytes);
  }
}

void lay_out_run_folder(const fs::path& dir, const RunOptions& options) {
  const fs::path game_dir = GAME_DIR;
  if (options.level_folder) {
    fs::create_directories(dir / "data");
    // An empty string still counts as a level and writes an empty file; only nullopt falls back to
    // the built one.
    if (options.level) {
      write_file(dir / "data" / "mapa.px", *options.level);
    } else if (fs::exists(game_dir / "data" / "mapa.px")) {
      fs::create_symlink(game_dir / "data" / "mapa.px", dir / "data" / "mapa.px");
    }
  }
  // Real folders are needed only when single assets change; otherwise two folder links do. With
  // assets false, asset_files has no effect.
  if (options.assets && !options.asset_files.empty()) {
    lay_out_asset_files(dir, options);
  } else if (options.assets) {
    fs::create_directory_symlink(game_dir / "img", dir / "img");
    fs::create_directory_symlink(game_dir / "sound", dir / "sound");
  }
  for (const auto& [path, contents] : options.files) {
    fs::create_directories((dir / path).parent_path());
    write_file(dir / path, contents);
  }
}

}  // namespace

// A file that cannot be opened reads as an empty string, so a caller that must tell the two apart
// checks for existence first, as run_game does for the dump.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

GameRun run_game(const RunOptions& options) {
  GameRun run;
  run.dir = fresh_folder();
  const fs::path dir = run.dir;
  lay_out_run_folder(dir, options);

  // The cd makes the plain file names that follow land in the run folder. The path of the binary
  // must therefore hold from there as well, and the game does not start if the cd fails.
  std::string command = "cd " + quote(run.dir) + " && " + quote(TORVANE_BINARY);
  if (options.headless) command += " --headless";
  for (const std::string& arg : options.args) command += " " + quote(arg);
  if (!options.input_script.empty()) {
    write_file(dir / "input.txt", options.input_script);
    command += " --input input.txt";
  }
  if (options.trace) command += " --trace trace.jsonl";
  if (options.dump) command += " --dump-state dump.json";
  if (options.screenshot) {
    run.screenshot = (dir / "screenshot.png").string();
    command += " --screenshot screenshot.png";
  }
  command += " > stdout.txt 2> stderr.txt < /dev/null";
  const int status = std::system(command.c_str());
  // system returns a wait status, not an exit code. Death by a signal becomes 128 plus its number,
  // as shells report it: signal 11 gives 139.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = read_file((dir / "stdout.txt").string());
  run.err = read_file((dir / "stderr.txt").string());
  if (options.trace) {
    std::ifstream trace(dir / "trace.jsonl");
    // Every line must be a complete JSON value; a line cut short throws out of run_game.
    for (std::string line; std::getline(trace, line);) run.trace.push_back(nlohmann::json::parse(line));
  }
  if (options.dump && fs::exists(dir / "dump.json")) {
    run.dump = nlohmann::json::parse(read_file((dir / "dump.json").string()));
  }
  return run;
}

std::string level_file(const std::vector<LevelCell>& cells, int columns) {
  // Row 0 and column 0 are spare, so the file's 1-based numbers index the table directly. Cells
  // must lie within `columns` and MAP_ROWS, which nothing here checks; of two cells at one place
  // the later wins.
  std::vector<const LevelCell*> at(static_cast<size_t>((columns + 1) * (world::MAP_ROWS + 1)));
  for (const LevelCell& cell : cells) at[static_cast<size_t>(cell.column * (world::MAP_ROWS + 1) + cell.row)] = &cell;
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    for (int row = 1; row <= world::MAP_ROWS; ++row) {
      const LevelCell* cell = at[static_cast<size_t>(column * (world::MAP_ROWS + 1) + row)];
      for (int field = 0; field < world::MAP_FIELDS; ++field) {
        // Values beyond MAP_FIELDS are dropped, which keeps the line count the same for every
        // cell.
        const bool given = cell && field < static_cast<int>(cell->fields.size());
        text += given ? std::to_string(cell->fields[static_cast<size_t>(field)]) : "0";
        text += '\n';
      }
    }
  }
  return text;
}

nlohmann::json live_slot(const nlohmann::json& pass, int slot) {
  for (const auto& entry : pass["live"]) {
    if (entry[0] == slot) return entry;
  }
  return nullptr;
}

int field_index(const std::string& name) {
  int index = 0, found = -1;
  world::Entity probe{};
  world::for_each_field(probe, [&](const char* field, const auto&) {
    // Counted before the comparison, so the first field is 1, because element 0 of a live entry is
    // the slot number. Entities in the state dump lack that number, and their readers subtract 1.
    // An unknown name gives -1.
    ++index;
    if (name == field) found = index;
  });
  return found;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE records the failure but carries on, and replace would throw at npos; the text then
  // comes back unchanged.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace e2e
