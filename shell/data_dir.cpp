// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Where the game reads data/, img/ and sound/: the start folder, the installed data folder
// or the folder --data-dir names.
#include "shell/data_dir.h"

#include <array>
#include <iostream>
#include <system_error>

namespace shell {

namespace fs = std::filesystem;

namespace {

// Every option that names a file of the player's: they are read and written where the player
// started the game, whatever folder the data comes from.
std::array<std::string*, 7> file_options(Options& options) {
  return {&options.input,      &options.record, &options.replay,    &options.verify_replay,
          &options.dump_state, &options.trace,  &options.screenshot};
}

void anchor_to(const fs::path& start, Options& options) {
  for (std::string* path : file_options(options)) {
    if (!path->empty()) *path = (start / *path).lexically_normal().string();
  }
}

}  // namespace

fs::path choose_data_folder(const fs::path& start, const fs::path& executable,
                            const fs::path& named) {
  if (!named.empty()) return named;
  std::error_code error;
  if (fs::exists(start / LEVEL_FILE, error)) return start;
  if (!executable.empty()) {
    const fs::path installed = (executable.parent_path() / INSTALLED_DATA_DIR).lexically_normal();
    if (fs::is_directory(installed, error)) return installed;
  }
  return start;
}

fs::path own_executable(const char* argv0) {
  std::error_code error;
#ifndef __EMSCRIPTEN__
  fs::path resolved = fs::read_symlink("/proc/self/exe", error);
  if (!error && resolved.is_absolute()) return resolved;
#else
  // Under Node.js the running program is node itself; the game is the script argv0 names.
  fs::path resolved;
#endif
  resolved = fs::weakly_canonical(argv0 ? argv0 : "", error);
  return error ? fs::path() : resolved;
}

bool enter_data_folder(Options& options, const char* argv0) {
  std::error_code error;
  const fs::path start = fs::current_path(error);
  if (error) return true;  // a folder deleted under the player: it plays as it always has
  const fs::path folder = choose_data_folder(start, own_executable(argv0), options.data_dir);
  if (folder == start) return true;
  anchor_to(start, options);
  fs::current_path(folder, error);
  if (error) {
    std::cerr << "torvane: " << folder.string() << ": cannot be entered: " << error.message()
              << "\n";
    return false;
  }
  return true;
}

}  // namespace shell
