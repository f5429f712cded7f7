// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// What the shell shows over the game's picture when it is presented (the pause screen, the
// play-again hint, the sound level), and how it is put together. None of it is ever drawn into
// the back buffer the rules draw into: screenshots, traces and golden pictures never see it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/runtime.h"

namespace runtime {

constexpr int FONT_CELL_WIDTH = 6;  // the font sheet's cells: a 5 x 7 glyph and its spacing
constexpr int FONT_CELL_HEIGHT = 8;
constexpr int FONT_COLUMNS = 16;                     // cell (c, r) holds character 32 + 16 r + c
constexpr int LEVEL_HIDDEN = -1;                     // Overlay::level when no level indicator shows
constexpr int MENU_ROWS = 16;                        // the most rows a page of the menu has
constexpr int MENU_TEXT_CHARS = 64;                  // a row of the menu, its closing NUL included
using MenuText = std::array<char, MENU_TEXT_CHARS>;  // a text of the menu, NUL-terminated
constexpr int LINE_TEXT_CHARS = 96;                  // a longer line, its closing NUL included
using LineText = std::array<char, LINE_TEXT_CHARS>;

// Everything over the picture; a default Overlay shows nothing. The texts are the shell's own
// constants (views, so that setting one allocates nothing).
struct Overlay {
  bool dimmed = false;          // the picture darkened behind the texts (pause)
  std::string_view title;       // large, centred (PAUSED)
  std::string_view keys_line;   // under the title
  std::string_view keys_line2;  // under that
  std::string_view hint;        // near the bottom (the play-again hint)
  int level = LEVEL_HIDDEN;     // sound level in percent shown at the top right, or hidden
  bool muted = false;           // the indicator reads MUTE instead of the level
  // The menu: its rows under the title (keys_line under the rows, keys_line2 over them), the
  // chosen one marked, and a note under them (what became of a binding, say). The rows' texts
  // are held here, so that two overlays compare by what they show.
  std::array<MenuText, MENU_ROWS> menu_rows{};
  int menu_row_count = 0;
  int menu_selected = -1;
  MenuText note{};
  // Once the ship is lost, over the hint: how far the run went and the best on the level.
  LineText distance{};

  std::string_view menu_row(int row) const { return menu_rows[static_cast<size_t>(row)].data(); }
  std::string_view note_text() const { return note.data(); }
  std::string_view distance_text() const { return distance.data(); }

  bool empty() const {
    return !dimmed && title.empty() && keys_line.empty() && keys_line2.empty() && hint.empty() &&
           level == LEVEL_HIDDEN && menu_row_count == 0 && distance_text().empty();
  }
  bool operator==(const Overlay&) const = default;
};

// `out` becomes `picture` with the overlay over it, in the font of the font sheet (an empty
// font draws no text). `out` keeps its pixels' storage from call to call: once it has the
// picture's size, composing allocates nothing.
void compose_overlay(const Picture& picture, const Overlay& overlay, const Picture& font,
                     Picture& out);

// Where the menu's rows lie on a picture of this size: row r spans [top + r * row_height,
// top + (r + 1) * row_height) and [left, left + width).
struct MenuLayout {
  int left = 0, top = 0, width = 0, row_height = 0;
};
MenuLayout menu_layout(const Overlay& overlay, int picture_width, int picture_height);
// The row of the menu at a point of the picture, or -1 for none.
int menu_row_at(const Overlay& overlay, int picture_width, int picture_height, int x, int y);

// The width in pixels of a text drawn at `scale` (every font pixel a scale x scale block).
int text_width(std::string_view text, int scale);

}  // namespace runtime
