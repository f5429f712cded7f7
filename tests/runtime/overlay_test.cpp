// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The overlay composed over a copy of the picture: the picture itself is never touched, the
// pause dims it, texts are drawn in the font sheet, and an empty overlay is the picture.
#include "runtime/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using runtime::Overlay;
using runtime::Picture;

constexpr uint32_t GREY = 0xFF808080u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

Picture filled(int w, int h, uint32_t colour) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * h, colour);
  return p;
}

// A font sheet in which every glyph is a full 5 x 7 block.
Picture block_font() {
  Picture font = filled(16 * runtime::FONT_CELL_WIDTH, 5 * runtime::FONT_CELL_HEIGHT, 0);
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < font.width; ++x) {
      if (x % runtime::FONT_CELL_WIDTH < 5 && y % runtime::FONT_CELL_HEIGHT < 7) {
        font.pixels[static_cast<size_t>(y) * font.width + x] = WHITE;
      }
    }
  }
  return font;
}

size_t count(const Picture& p, uint32_t colour) {
  return static_cast<size_t>(std::count(p.pixels.begin(), p.pixels.end(), colour));
}

TEST(Overlay, AnEmptyOverlayIsThePictureItself) {
  const Picture picture = filled(64, 48, GREY);
  Picture out;
  runtime::compose_overlay(picture, Overlay{}, block_font(), out);
  EXPECT_EQ(out.pixels, picture.pixels);
  EXPECT_TRUE(Overlay{}.empty());
}

TEST(Overlay, ThePauseDimsACopyAndWritesItsTitle) {
  const Picture picture = filled(400, 300, GREY);
  const Picture kept = picture;
  Picture out;
  Overlay pause;
  pause.dimmed = true;
  pause.title = "PAUSED";
  pause.keys_line = "P: resume \u00b7 Esc";
  runtime::compose_overlay(picture, pause, block_font(), out);
  EXPECT_EQ(picture.pixels, kept.pixels);  // the game's picture is never drawn on
  EXPECT_EQ(out.width, 400);
  EXPECT_GT(count(out, 0xFF404040u), out.pixels.size() / 2);  // dimmed to half
  EXPECT_GT(count(out, WHITE), 6u * 5 * 7 * 25);  // six title glyphs at five times their size
  EXPECT_EQ(count(out, GREY), 0u);
}

TEST(Overlay, TextsAreAsWideAsTheirCharactersAndTheMiddleDotIsOne) {
  EXPECT_EQ(runtime::text_width("PAUSED", 2), 6 * runtime::FONT_CELL_WIDTH * 2);
  EXPECT_EQ(runtime::text_width("a \u00b7 b", 1), 5 * runtime::FONT_CELL_WIDTH);
}

TEST(Overlay, TheLevelIndicatorAndTheHintDrawWithoutDimming) {
  const Picture picture = filled(800, 576, GREY);
  Picture out;
  Overlay hint_and_level;
  hint_and_level.hint = "Enter: play again";
  hint_and_level.level = 70;
  runtime::compose_overlay(picture, hint_and_level, block_font(), out);
  EXPECT_GT(count(out, GREY), out.pixels.size() * 9 / 10);  // most of the picture as it was
  EXPECT_GT(count(out, WHITE), 0u);
  EXPECT_GT(count(out, 0xFF60D0FFu), 0u);  // lit segments of the level's bar
}

// The world goes on behind the lost ship's hint: the words stand on a panel of their own, so
// no pixel of the picture shows between their letters.
TEST(Overlay, TheHintAndTheDistanceStandOnAPanel) {
  const Picture picture = filled(800, 576, GREY);
  Picture out;
  Overlay lost;
  lost.hint = "Enter: play again \u00b7 Esc: quit";
  std::snprintf(lost.distance.data(), lost.distance.size(), "Column 3 of 512 \u00b7 0:03");
  runtime::compose_overlay(picture, lost, block_font(), out);
  const int text_height = runtime::FONT_CELL_HEIGHT * 2;
  const int hint_width = runtime::text_width(lost.hint, 2);
  const int hint_y = 576 - 60;
  const int distance_y = hint_y - text_height - 10;
  size_t grey_behind_words = 0;
  for (int y = distance_y; y < hint_y + text_height; ++y) {
    for (int x = (800 - hint_width) / 2; x < (800 + hint_width) / 2; ++x) {
      grey_behind_words += out.at(x, y) == GREY;
    }
  }
  EXPECT_EQ(grey_behind_words, 0u);
  EXPECT_GT(count(out, GREY), out.pixels.size() * 9 / 10);  // the rest of the picture shows
}

TEST(Overlay, WithoutAFontOnlyTheDimmingShows) {
  const Picture picture = filled(40, 30, GREY);
  Picture out;
  Overlay pause;
  pause.dimmed = true;
  pause.title = "PAUSED";
  runtime::compose_overlay(picture, pause, Picture{}, out);
  EXPECT_EQ(count(out, 0xFF404040u), out.pixels.size());
}

}  // namespace
