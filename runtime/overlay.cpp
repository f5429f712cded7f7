// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The overlay composed over a copy of the picture: dimming, texts in the bitmap font, and the
// sound level's bar.
#include "runtime/overlay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace runtime {

namespace {

constexpr int TITLE_SCALE = 5;
constexpr int TEXT_SCALE = 2;
constexpr int LINE_GAP = 10;  // pixels between two lines of text
constexpr int HINT_BOTTOM_MARGIN = 60;
constexpr int LEVEL_MARGIN = 12;  // the indicator's distance from the top right corner
constexpr int LEVEL_STEPS = 10;   // one bar segment per tenth
constexpr int SEGMENT_WIDTH = 8;
constexpr int SEGMENT_GAP = 2;
constexpr int PANEL_PADDING = 6;
constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr uint32_t TEXT_COLOUR = 0xFFFFFFFFu;
constexpr uint32_t SHADOW_COLOUR = 0xFF000000u;
constexpr uint32_t LIT_SEGMENT = 0xFF60D0FFu;
constexpr uint32_t DARK_SEGMENT = 0xFF304050u;
constexpr uint32_t PANEL_COLOUR = 0xFF101820u;
constexpr uint32_t CHOSEN_COLOUR = 0xFF2060A0u;  // the bar behind the menu's chosen row
constexpr uint32_t NOTE_COLOUR = 0xFFFFD040u;
constexpr int MENU_TITLE_SCALE = 4;
constexpr int MENU_TITLE_TOP = 40;
constexpr int MENU_ROW_HEIGHT = 26;
constexpr int MENU_GAP = 24;         // between the title and the rows, the rows and the note
constexpr int MENU_BAR_PADDING = 8;  // the chosen row's bar reaches this far past its text
constexpr int FIRST_CHARACTER = 32;
constexpr int LAST_CHARACTER = 95;  // the sheet holds capitals only: lower case is drawn raised
constexpr int MIDDLE_DOT_CELL = 64;
constexpr unsigned char UTF8_LEAD_C2 = 0xC2;
constexpr unsigned char UTF8_MIDDLE_DOT = 0xB7;

// Half each channel: the dimmed picture behind the pause texts.
uint32_t dim(uint32_t pixel) { return OPAQUE | ((pixel >> 1) & 0x007F7F7Fu); }

// The font cell of the character at text[i]; `used` is how many bytes it took.
int glyph_cell(std::string_view text, size_t i, size_t& used) {
  used = 1;
  const auto c = static_cast<unsigned char>(text[i]);
  if (c == UTF8_LEAD_C2 && i + 1 < text.size() &&
      static_cast<unsigned char>(text[i + 1]) == UTF8_MIDDLE_DOT) {
    used = 2;
    return MIDDLE_DOT_CELL;
  }
  int code = c;
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  if (code < FIRST_CHARACTER || code > LAST_CHARACTER) code = '?';
  return code - FIRST_CHARACTER;
}

class Canvas {
 public:
  explicit Canvas(Picture& picture) : p_(picture) {}

  void fill(int x, int y, int w, int h, uint32_t colour) {
    const int x0 = std::max(x, 0), x1 = std::min(x + w, p_.width);
    const int y0 = std::max(y, 0), y1 = std::min(y + h, p_.height);
    for (int row = y0; row < y1; ++row) {
      uint32_t* line = p_.pixels.data() + static_cast<size_t>(row) * p_.width;
      std::fill(line + x0, line + x1, colour);
    }
  }

  void glyph(const Picture& font, int cell, int x, int y, int scale, uint32_t colour) {
    const int cx = (cell % FONT_COLUMNS) * FONT_CELL_WIDTH;
    const int cy = (cell / FONT_COLUMNS) * FONT_CELL_HEIGHT;
    if (cx + FONT_CELL_WIDTH > font.width || cy + FONT_CELL_HEIGHT > font.height) return;
    for (int gy = 0; gy < FONT_CELL_HEIGHT; ++gy) {
      for (int gx = 0; gx < FONT_CELL_WIDTH; ++gx) {
        if ((font.at(cx + gx, cy + gy) >> 24) == 0) continue;
        fill(x + gx * scale, y + gy * scale, scale, scale, colour);
      }
    }
  }

  // The text with a one-block shadow below right, so it reads on any picture.
  void text(const Picture& font, std::string_view text, int x, int y, int scale,
            uint32_t colour = TEXT_COLOUR) {
    const std::array<std::pair<uint32_t, int>, 2> layers{{{SHADOW_COLOUR, scale}, {colour, 0}}};
    for (const auto& [colour, offset] : layers) {
      int pen = x + offset;
      for (size_t i = 0; i < text.size();) {
        size_t used = 1;
        glyph(font, glyph_cell(text, i, used), pen, y + offset, scale, colour);
        pen += FONT_CELL_WIDTH * scale;
        i += used;
      }
    }
  }

  void centred_text(const Picture& font, std::string_view line, int y, int scale,
                    uint32_t colour = TEXT_COLOUR) {
    text(font, line, (p_.width - text_width(line, scale)) / 2, y, scale, colour);
  }

  int width() const { return p_.width; }
  int height() const { return p_.height; }

 private:
  Picture& p_;
};

// "MUTE" or the level as a number, then a bar of ten segments, in a panel at the top right.
void draw_level(Canvas& canvas, const Picture& font, int level, bool muted) {
  std::array<char, 16> words{};
  if (muted) {
    std::snprintf(words.data(), words.size(), "MUTE");
  } else {
    std::snprintf(words.data(), words.size(), "SOUND %3d%%", level);
  }
  const std::string_view label(words.data());
  constexpr int bar_width = LEVEL_STEPS * (SEGMENT_WIDTH + SEGMENT_GAP);
  const int label_width = text_width("SOUND 100%", TEXT_SCALE);
  const int text_height = FONT_CELL_HEIGHT * TEXT_SCALE;
  const int panel_w = label_width + SEGMENT_GAP * 4 + bar_width + 2 * PANEL_PADDING;
  const int panel_h = text_height + 2 * PANEL_PADDING;
  const int x = canvas.width() - LEVEL_MARGIN - panel_w;
  const int y = LEVEL_MARGIN;
  canvas.fill(x, y, panel_w, panel_h, PANEL_COLOUR);
  canvas.text(font, label, x + PANEL_PADDING, y + PANEL_PADDING, TEXT_SCALE);
  const int lit = muted ? 0 : (level * LEVEL_STEPS + 50) / 100;
  const int bar_x = x + PANEL_PADDING + label_width + SEGMENT_GAP * 4;
  for (int i = 0; i < LEVEL_STEPS; ++i) {
    canvas.fill(bar_x + i * (SEGMENT_WIDTH + SEGMENT_GAP), y + PANEL_PADDING, SEGMENT_WIDTH,
                text_height - TEXT_SCALE, i < lit ? LIT_SEGMENT : DARK_SEGMENT);
  }
}

// The menu: title at the top, the rows left-aligned in a centred column with the chosen one on a
// bar, then the note and the keys.
void draw_menu(Canvas& canvas, const Picture& font, const Overlay& overlay) {
  const MenuLayout at = menu_layout(overlay, canvas.width(), canvas.height());
  canvas.centred_text(font, overlay.title, MENU_TITLE_TOP, MENU_TITLE_SCALE);
  const int text_height = FONT_CELL_HEIGHT * TEXT_SCALE;
  const int inset = (at.row_height - text_height) / 2;
  if (!overlay.keys_line2.empty()) {  // a head over the rows (the Controls page's columns)
    canvas.text(font, overlay.keys_line2, at.left, at.top - at.row_height + inset, TEXT_SCALE);
  }
  for (int row = 0; row < overlay.menu_row_count; ++row) {
    const int y = at.top + row * at.row_height;
    if (row == overlay.menu_selected) {
      canvas.fill(at.left - MENU_BAR_PADDING, y, at.width + 2 * MENU_BAR_PADDING, at.row_height,
                  CHOSEN_COLOUR);
    }
    canvas.text(font, overlay.menu_row(row), at.left, y + inset, TEXT_SCALE);
  }
  int y = at.top + overlay.menu_row_count * at.row_height + MENU_GAP;
  if (!overlay.note_text().empty()) {
    canvas.centred_text(font, overlay.note_text(), y, TEXT_SCALE, NOTE_COLOUR);
  }
  y += at.row_height;
  if (!overlay.keys_line.empty()) canvas.centred_text(font, overlay.keys_line, y, TEXT_SCALE);
}

// A dark panel behind the hint and the distance line, so that the world moving on behind them
// (turrets, capsules, shots) never crosses the words.
void draw_hint_panel(Canvas& canvas, std::string_view hint, int hint_y, std::string_view distance,
                     int distance_y, int distance_scale) {
  if (hint.empty() && distance.empty()) return;
  const int width = std::max(text_width(hint, TEXT_SCALE), text_width(distance, distance_scale));
  const int top = distance.empty() ? hint_y : distance_y;
  const int bottom = hint.empty() ? distance_y + FONT_CELL_HEIGHT * distance_scale
                                  : hint_y + FONT_CELL_HEIGHT * TEXT_SCALE;
  // The text's shadow falls one block below right: the panel reaches past it.
  canvas.fill((canvas.width() - width) / 2 - PANEL_PADDING, top - PANEL_PADDING,
              width + 2 * PANEL_PADDING + TEXT_SCALE, bottom - top + 2 * PANEL_PADDING + TEXT_SCALE,
              PANEL_COLOUR);
}

}  // namespace

MenuLayout menu_layout(const Overlay& overlay, int picture_width, int picture_height) {
  (void)picture_height;  // the rows hang from the title, whatever the height
  MenuLayout at;
  for (int row = 0; row < overlay.menu_row_count; ++row) {
    at.width = std::max(at.width, text_width(overlay.menu_row(row), TEXT_SCALE));
  }
  if (!overlay.keys_line2.empty())
    at.width = std::max(at.width, text_width(overlay.keys_line2, TEXT_SCALE));
  at.left = (picture_width - at.width) / 2;
  at.row_height = MENU_ROW_HEIGHT;
  at.top = MENU_TITLE_TOP + FONT_CELL_HEIGHT * MENU_TITLE_SCALE + MENU_GAP +
           (overlay.keys_line2.empty() ? 0 : at.row_height);
  return at;
}

int menu_row_at(const Overlay& overlay, int picture_width, int picture_height, int x, int y) {
  const MenuLayout at = menu_layout(overlay, picture_width, picture_height);
  if (x < at.left - MENU_BAR_PADDING || x >= at.left + at.width + MENU_BAR_PADDING || y < at.top) {
    return -1;
  }
  const int row = (y - at.top) / at.row_height;
  return row < overlay.menu_row_count ? row : -1;
}

int text_width(std::string_view text, int scale) {
  int cells = 0;
  for (size_t i = 0; i < text.size(); ++cells) {
    size_t used = 1;
    glyph_cell(text, i, used);
    i += used;
  }
  return cells * FONT_CELL_WIDTH * scale;
}

void compose_overlay(const Picture& picture, const Overlay& overlay, const Picture& font,
                     Picture& out) {
  out.width = picture.width;
  out.height = picture.height;
  out.pixels.resize(picture.pixels.size());  // keeps its storage once large enough
  if (overlay.dimmed) {
    std::transform(picture.pixels.begin(), picture.pixels.end(), out.pixels.begin(), dim);
  } else {
    std::copy(picture.pixels.begin(), picture.pixels.end(), out.pixels.begin());
  }
  Canvas canvas(out);
  if (overlay.menu_row_count > 0) {
    draw_menu(canvas, font, overlay);
    if (overlay.level != LEVEL_HIDDEN) draw_level(canvas, font, overlay.level, overlay.muted);
    return;
  }
  const int title_height = FONT_CELL_HEIGHT * TITLE_SCALE;
  const int line_height = FONT_CELL_HEIGHT * TEXT_SCALE + LINE_GAP;
  int y = (out.height - title_height) / 2 - line_height;
  if (!overlay.title.empty()) canvas.centred_text(font, overlay.title, y, TITLE_SCALE);
  y += title_height + 2 * LINE_GAP;
  if (!overlay.keys_line.empty()) canvas.centred_text(font, overlay.keys_line, y, TEXT_SCALE);
  y += line_height;
  if (!overlay.keys_line2.empty()) canvas.centred_text(font, overlay.keys_line2, y, TEXT_SCALE);
  const int hint_y = out.height - HINT_BOTTOM_MARGIN;
  const int distance_y = hint_y - line_height;
  // A long distance line (several loops, a best far on) is drawn smaller rather than cut.
  const std::string_view distance = overlay.distance_text();
  const int distance_scale = text_width(distance, TEXT_SCALE) <= out.width ? TEXT_SCALE : 1;
  draw_hint_panel(canvas, overlay.hint, hint_y, distance, distance_y, distance_scale);
  if (!overlay.hint.empty()) canvas.centred_text(font, overlay.hint, hint_y, TEXT_SCALE);
  if (!distance.empty()) {
    canvas.centred_text(font, distance, distance_y, distance_scale, NOTE_COLOUR);
  }
  if (overlay.level != LEVEL_HIDDEN) draw_level(canvas, font, overlay.level, overlay.muted);
}

}  // namespace runtime
