// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Where the game reads data/, img/ and sound/: the folder it was started in when that is a run
// folder, else the data folder installed beside the executable, else the folder --data-dir names.
#pragma once

#include <filesystem>
#include <string>

#include "shell/harness.h"

namespace shell {

// The installed data folder, relative to the folder that holds the executable.
constexpr char INSTALLED_DATA_DIR[] = "../share/games/torvane";
// The file whose presence makes a folder a run folder.
constexpr char LEVEL_FILE[] = "data/mapa.px";

// The folder to read from: `named` when not empty; else `start` when it holds the level file;
// else the installed data folder beside `executable` when it exists; else `start` (where the
// game then finds what it finds, as it always has).
std::filesystem::path choose_data_folder(const std::filesystem::path& start,
                                         const std::filesystem::path& executable,
                                         const std::filesystem::path& named);

// The running program's own file with every link resolved; `argv0` when that cannot be read,
// and always under Node.js, where the process is node and `argv0` names the game's script.
std::filesystem::path own_executable(const char* argv0);

// Changes into the data folder the options and the start folder imply. File paths of the
// options stay relative to the start folder: when the folder changes they are made absolute.
// False, after one line on stderr, when the data folder cannot be entered.
bool enter_data_folder(Options& options, const char* argv0);

}  // namespace shell
