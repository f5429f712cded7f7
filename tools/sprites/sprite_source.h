// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The pixel-art text format: sheet declarations (sheets.txt) and cells drawn as character
// grids over a per-file palette (*.spr). Parsing turns them into pixels, with file:line errors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools::sprites {

// How a sheet's empty pixels work. BLACK: pure black is the game's transparent colour, so a
// palette may not use it and has no alpha. ALPHA: the picture keeps a real alpha channel.
enum class Transparency { BLACK, ALPHA };

struct SheetLayout {
  std::string name;  // what `sheet NAME` in a cell file refers to
  std::string file;  // output path, relative to the run folder
  int width = 0;
  int height = 0;
  int cell_width = 0;
  int cell_height = 0;
  Transparency transparency = Transparency::BLACK;
  std::string where;  // file:line of the declaration
};

struct Cell {
  std::string sheet;
  int column = 0;
  int row = 0;
  std::string name;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, cell_width x cell_height, row after row
  std::string where;             // file:line of the `cell` line
};

struct SpriteSource {
  std::vector<SheetLayout> sheets;
  std::vector<Cell> cells;
};

// Every problem in a source, as "file:line: what is wrong".
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One `sheet NAME FILE WIDTH HEIGHT CELL_WIDTH CELL_HEIGHT black|alpha` line per sheet.
std::vector<SheetLayout> parse_sheets(const std::string& text, const std::string& file_name);

// Adds the cells of one cell file to `source` (whose sheets are already declared). A cell may
// not fall outside its sheet nor take a place another cell already holds.
void parse_cells(const std::string& text, const std::string& file_name, SpriteSource& source);

// sheets.txt and every *.spr of the folder, in file-name order.
SpriteSource load_sources(const std::filesystem::path& folder);

}  // namespace tools::sprites
