// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Start-up assets: the seven sounds and the music module, both sprite sheets cut into numbered
// sprites through the back buffer, the two life-bar pictures, and the start of the music.
// Nothing is checked: a file that fails to load leaves its ids empty and the game runs on.
#include "shell/assets.h"

#include <array>

#include "presentation/render.h"
#include "presentation/sound_cues.h"

namespace shell {

using runtime::Runtime;

namespace {

// Loaded in this order; the id is the cue that asks for the sound.
constexpr std::array<const char*, 7> SOUND_FILES = {
    "sound/Explosion1.ogg",    "sound/Laser_Shoot.ogg", "sound/Explosion4.ogg",
    "sound/Laser_Shoot19.ogg", "sound/bonus.ogg",       "sound/bonus_up.ogg",
    "sound/bomb.ogg",
};
constexpr char MUSIC_FILE[] = "sound/04-Lazy.it";

// Both sheets pass through this off-screen picture; it keeps the scaled tile sheet.
constexpr int SCRATCH_PICTURE = 999;
constexpr int PICTURE_FLAGS = 8;  // ignored by the runtime
constexpr int FRESH_SPRITE = -1;  // grab_screen_sprite picks the id

// Small sheet: 4 columns by 16 rows of 8 x 8 cells.
struct SheetCut {
  const char* path;
  int first_id;
  int rows;
  int columns;
  int cell;  // cells are square, this many pixels a side
};
constexpr SheetCut SMALL_SHEET = {"img/cooli2.png", 1000, 16, 4, 8};

// Tile sheet: scaled to 18 x 32 cells of 32 x 32. Only rows 0..17 fit in the back buffer; the
// grabs of rows 18..32 fail and return 0, and the copy then takes sprite 0 as its source.
constexpr SheetCut TILE_SHEET = {"img/tile_4_32.png", 0, 33, 18, 32};
constexpr int TILE_SHEET_WIDTH = 576;
constexpr int TILE_SHEET_HEIGHT = 1024;

constexpr char LOWER_HUD_FRAME_FILE[] = "img/life_bar.png";
constexpr char UPPER_HUD_FRAME_FILE[] = "img/life_bar2.png";

void load_sounds(Runtime& rt) {
  for (int id = 1; id <= static_cast<int>(SOUND_FILES.size()); ++id) {
    rt.load_sound(id, SOUND_FILES[id - 1]);
  }
}

// The picture lies unscaled and opaque at the top-left corner of the back buffer afterwards;
// a picture that failed to load leaves the back buffer as it was.
void draw_scratch_picture(Runtime& rt) {
  rt.start_drawing(rt.screen_target());
  rt.draw_image(rt.image_handle(SCRATCH_PICTURE), 0, 0);
  rt.stop_drawing();
}

// Row by row, column by column; the grab's result goes to the copy untested.
void cut_sheet(Runtime& rt, const SheetCut& sheet) {
  int next_id = sheet.first_id;
  for (int row = 0; row < sheet.rows; ++row) {
    for (int column = 0; column < sheet.columns; ++column) {
      const int grabbed = rt.grab_screen_sprite(FRESH_SPRITE, sheet.cell * column, sheet.cell * row,
                                                sheet.cell, sheet.cell, runtime::SPRITE_ALPHA);
      rt.copy_sprite(grabbed, next_id, runtime::SPRITE_ALPHA);
      next_id += 1;
    }
  }
}

}  // namespace

void start_decoding_sounds(Runtime& rt) {
  rt.decode_sounds_ahead(std::vector<std::string>(SOUND_FILES.begin(), SOUND_FILES.end()));
}

void load_assets(Runtime& rt) {
  load_sounds(rt);
  rt.load_music(presentation::MUSIC_ID, MUSIC_FILE);

  rt.load_image(SCRATCH_PICTURE, SMALL_SHEET.path, PICTURE_FLAGS);
  draw_scratch_picture(rt);
  cut_sheet(rt, SMALL_SHEET);

  rt.load_image(SCRATCH_PICTURE, TILE_SHEET.path, PICTURE_FLAGS);
  rt.resize_image(SCRATCH_PICTURE, TILE_SHEET_WIDTH, TILE_SHEET_HEIGHT, runtime::RESIZE_RAW);
  draw_scratch_picture(rt);  // covers the small sheet completely
  cut_sheet(rt, TILE_SHEET);

  rt.load_sprite(presentation::LOWER_HUD_FRAME_SPRITE, LOWER_HUD_FRAME_FILE, runtime::SPRITE_ALPHA);
  rt.load_sprite(presentation::UPPER_HUD_FRAME_SPRITE, UPPER_HUD_FRAME_FILE, runtime::SPRITE_ALPHA);

  rt.set_music_volume(presentation::MUSIC_ID, presentation::MUSIC_VOLUME);
  rt.play_music(presentation::MUSIC_ID);
}

}  // namespace shell
