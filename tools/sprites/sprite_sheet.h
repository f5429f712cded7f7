// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Lays the parsed cells onto their sheets and writes the sheets as PNG files.
#pragma once

#include <filesystem>
#include <vector>

#include "runtime/runtime.h"
#include "tools/sprites/sprite_source.h"

namespace tools::sprites {

struct BuiltSheet {
  SheetLayout layout;
  runtime::Picture picture;  // empty pixels are 0 (transparent black)
};

// One picture per declared sheet, in declaration order, every cell copied to its place.
std::vector<BuiltSheet> build_sheets(const SpriteSource& source);

// Writes every sheet under `run_folder` (the paths of sheets.txt are relative to it).
// Throws SourceError naming the file that cannot be written.
void write_sheets(const std::vector<BuiltSheet>& sheets, const std::filesystem::path& run_folder);

// The named cell as a square icon of `size` pixels: each cell pixel becomes a crisp block of
// whole pixels (no smoothing), the cell centred, empty pixels transparent. Throws SourceError
// when no cell has that name or the cell does not fit `size` a whole number of times.
runtime::Picture draw_icon(const SpriteSource& source, const std::string& cell_name, int size);

}  // namespace tools::sprites
