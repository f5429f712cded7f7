// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Lays the parsed cells onto their sheets and writes the sheets as PNG files.
#include "tools/sprites/sprite_sheet.h"

#include <algorithm>

#include "runtime/png_codec.h"

namespace tools::sprites {

namespace {

// Both index sums are row-major. In a sheet of 16 x 16 cells, column 2, row 1 starts at pixel (32,
// 16). Nothing is bounds-checked here: parse_cell has already kept the cell inside its sheet and
// given it cell_width x cell_height pixels.
void place_cell(const Cell& cell, const SheetLayout& layout, runtime::Picture& picture) {
  const int left = cell.column * layout.cell_width;
  const int top = cell.row * layout.cell_height;
  for (int y = 0; y < layout.cell_height; ++y) {
    for (int x = 0; x < layout.cell_width; ++x) {
      picture.pixels[static_cast<size_t>(top + y) * picture.width + left + x] =
          cell.pixels[static_cast<size_t>(y) * layout.cell_width + x];
    }
  }
}

// Names are unique within a file and within a sheet, but two files may use one name on different
// sheets; the first in source.cells then wins. The reference points into `source`, which must
// outlive it.
const Cell& find_cell(const SpriteSource& source, const std::string& name) {
  for (const Cell& cell : source.cells) {
    if (cell.name == name) return cell;
  }
  throw SourceError("no cell is named '" + name + "'");
}

const SheetLayout& layout_of(const SpriteSource& source, const Cell& cell) {
  for (const SheetLayout& layout : source.sheets) {
    if (layout.name == cell.sheet) return layout;
  }
  throw SourceError(cell.where + ": sheet '" + cell.sheet + "' is not declared");
}

}  // namespace

runtime::Picture draw_icon(const SpriteSource& source, const std::string& cell_name, int size) {
  const Cell& cell = find_cell(source, cell_name);
  const SheetLayout& layout = layout_of(source, cell);
  const int side = std::max(layout.cell_width, layout.cell_height);
  // The first test also turns away zero and negative sizes, some of which would pass the remainder
  // test (0 % side is 0).
  if (size < side || size % side != 0) {
    throw SourceError("an icon of " + std::to_string(size) + " pixels is no whole multiple of '" +
                      cell_name + "' (" + std::to_string(side) + " pixels)");
  }
  const int scale = size / side;
  // A 16 x 24 cell at size 48 has side 24 and scale 2, so it covers 32 x 48 pixels with left 8 and
  // top 0.
  const int left = (size - layout.cell_width * scale) / 2;
  const int top = (size - layout.cell_height * scale) / 2;
  runtime::Picture icon{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size, 0)};
  for (int y = 0; y < layout.cell_height * scale; ++y) {
    for (int x = 0; x < layout.cell_width * scale; ++x) {
      // Integer division repeats each source pixel `scale` times: at scale 2, x = 6 and x = 7 both
      // read column 3.
      icon.pixels[static_cast<size_t>(top + y) * size + left + x] =
          cell.pixels[static_cast<size_t>(y / scale) * layout.cell_width + x / scale];
    }
  }
  return icon;
}

std::vector<BuiltSheet> build_sheets(const SpriteSource& source) {
  std::vector<BuiltSheet> sheets;
  for (const SheetLayout& layout : source.sheets) {
    BuiltSheet sheet{layout, {layout.width, layout.height, {}}};
    sheet.picture.pixels.assign(static_cast<size_t>(layout.width) * layout.height, 0);
    for (const Cell& cell : source.cells) {
      if (cell.sheet == layout.name) place_cell(cell, layout, sheet.picture);
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

void write_sheets(const std::vector<BuiltSheet>& sheets, const std::filesystem::path& run_folder) {
  for (const BuiltSheet& sheet : sheets) {
    const std::filesystem::path path = run_folder / sheet.layout.file;
    std::error_code error;
    // This overload reports through `error` instead of throwing; the result of write_png alone
    // decides whether the sheet failed.
    std::filesystem::create_directories(path.parent_path(), error);
    if (!runtime::write_png(path.string(), sheet.picture)) {
      throw SourceError(path.string() + ": cannot be written");
    }
  }
}

}  // namespace tools::sprites
