// Lays the parsed cells onto their sheets and writes the sheets as PNG files.
#include "tools/sprites/sprite_sheet.h"

#include "runtime/png_codec.h"

namespace tools::sprites {

namespace {

void place_cell(const Cell& cell, const SheetSpec& spec, runtime::Picture& picture) {
  const int left = cell.column * spec.cell_width;
  const int top = cell.row * spec.cell_height;
  for (int y = 0; y < spec.cell_height; ++y) {
    for (int x = 0; x < spec.cell_width; ++x) {
      picture.pixels[static_cast<size_t>(top + y) * picture.width + left + x] =
          cell.pixels[static_cast<size_t>(y) * spec.cell_width + x];
    }
  }
}

}  // namespace

std::vector<BuiltSheet> build_sheets(const SpriteSource& source) {
  std::vector<BuiltSheet> sheets;
  for (const SheetSpec& spec : source.sheets) {
    BuiltSheet sheet{spec, {spec.width, spec.height, {}}};
    sheet.picture.pixels.assign(static_cast<size_t>(spec.width) * spec.height, 0);
    for (const Cell& cell : source.cells) {
      if (cell.sheet == spec.name) place_cell(cell, spec, sheet.picture);
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

void write_sheets(const std::vector<BuiltSheet>& sheets, const std::filesystem::path& run_folder) {
  for (const BuiltSheet& sheet : sheets) {
    const std::filesystem::path path = run_folder / sheet.spec.file;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (!runtime::write_png(path.string(), sheet.picture)) {
      throw SourceError(path.string() + ": cannot be written");
    }
  }
}

}  // namespace tools::sprites
