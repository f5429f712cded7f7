// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// torvane_sprites SOURCE_FOLDER RUN_FOLDER: draws the sprite sheets and HUD pictures from the
// pixel-art text sources (assets/sprites) into the game's run folder.
// torvane_sprites --icon SOURCE_FOLDER CELL SIZE FILE: draws one cell as a SIZE x SIZE icon.
// torvane_sprites --title SOURCE_FOLDER LAYOUT FILE: draws the title picture LAYOUT lays out.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "runtime/png_codec.h"
#include "tools/sprites/sprite_sheet.h"
#include "tools/sprites/sprite_source.h"
#include "tools/sprites/title_picture.h"

namespace {

constexpr char USAGE[] =
    "usage: torvane_sprites SOURCE_FOLDER RUN_FOLDER\n"
    "       torvane_sprites --icon SOURCE_FOLDER CELL SIZE FILE\n"
    "       torvane_sprites --title SOURCE_FOLDER LAYOUT FILE\n";

void write_icon(const std::string& folder, const std::string& cell, const std::string& size,
                const std::string& file) {
  const auto source = tools::sprites::load_sources(folder);
  int pixels = 0;
  try {
    pixels = std::stoi(size);
  } catch (const std::exception&) {
    throw tools::sprites::SourceError("icon size '" + size + "' is not a number");
  }
  if (!runtime::write_png(file, tools::sprites::draw_icon(source, cell, pixels))) {
    throw tools::sprites::SourceError(file + ": cannot be written");
  }
}

void write_title(const std::string& folder, const std::string& layout, const std::string& file) {
  const auto source = tools::sprites::load_sources(folder);
  std::ifstream in(layout, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw tools::sprites::SourceError(layout + ": cannot be read");
  if (!tools::sprites::write_indexed_png(file,
                                         tools::sprites::draw_title(source, text.str(), layout))) {
    throw tools::sprites::SourceError(file + ": cannot be written (or over 256 colours)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool icon = argc == 6 && std::string(argv[1]) == "--icon";
  const bool title = argc == 5 && std::string(argv[1]) == "--title";
  if (argc != 3 && !icon && !title) {
    std::cerr << USAGE;
    return 2;
  }
  try {
    if (icon) {
      write_icon(argv[2], argv[3], argv[4], argv[5]);
    } else if (title) {
      write_title(argv[2], argv[3], argv[4]);
    } else {
      const auto source = tools::sprites::load_sources(argv[1]);
      tools::sprites::write_sheets(tools::sprites::build_sheets(source), argv[2]);
    }
  } catch (const tools::sprites::SourceError& error) {
    std::cerr << "torvane_sprites: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
