// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level file "data/mapa.px": read exactly as the game reads it, written in the one
// canonical form (decimal integers, one per line, LF line ends, all 239,616 lines).
#pragma once

#include <string>

#include "tools/level/level_cells.h"

namespace tools::level {

struct LevelFile {
  LevelPtr level;
  long lines_read = 0;  // lines that fed a field (at most LEVEL_FILE_LINES)
  bool opened = false;  // false: the file could not be read, level is empty
};

// Reads a level file line by line as the game's loader does: a line ends at LF, CR or CRLF;
// each line goes through the game's integer grammar; lines past the end read as 0; lines
// beyond the full map are never read.
LevelFile read_level_file(const std::string& path);
// The same from text in memory.
LevelFile read_level_text(std::string_view text);

// The full canonical file text of a level.
std::string level_file_text(const world::LevelMap& level);

// Writes the canonical text to path; false (with a message in error) when it cannot.
bool write_text_file(const std::string& path, const std::string& text, std::string& error);

}  // namespace tools::level
