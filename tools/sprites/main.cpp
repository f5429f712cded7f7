// torvane_sprites SOURCE_FOLDER RUN_FOLDER: draws the sprite sheets and HUD pictures from the
// pixel-art text sources (assets/sprites) into the game's run folder.
#include <iostream>

#include "tools/sprites/sprite_sheet.h"
#include "tools/sprites/sprite_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: torvane_sprites SOURCE_FOLDER RUN_FOLDER\n";
    return 2;
  }
  try {
    const auto source = tools::sprites::load_sources(argv[1]);
    tools::sprites::write_sheets(tools::sprites::build_sheets(source), argv[2]);
  } catch (const tools::sprites::SourceError& error) {
    std::cerr << "torvane_sprites: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
