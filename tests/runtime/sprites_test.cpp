// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The back buffer, its 2-D drawing and the sprite and picture stores, on known pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "runtime/headless_runtime.h"
#include "runtime/png_codec.h"
#include "temp_dir.h"

namespace {

using runtime::HeadlessRuntime;
using runtime::Picture;
using runtime::rgb;
using runtime_test::TempDir;

// Also the pixel that a clear to rgb(0, 0, 0) leaves.
constexpr uint32_t OPAQUE = 0xFF000000u;
// The default buffer size, from which the tests work out their edge positions.
constexpr int W = 800;
constexpr int H = 576;

Picture make_picture(int w, int h, uint32_t first_pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  // Pixel (x, y) holds first_pixel + y * w + x, so the values are distinct and a shifted row or
  // column is noticed.
  for (int i = 0; i < w * h; ++i) p.pixels.push_back(first_pixel + static_cast<uint32_t>(i));
  return p;
}

// Puts a picture at (x, y) of the back buffer through a PNG, load_image and draw_image.
void paint(HeadlessRuntime& rt, const Picture& picture, int x, int y, const TempDir& dir) {
  const std::string path = dir.file("paint.png");
  ASSERT_TRUE(runtime::write_png(path, picture));
  // Picture 7 and its file are overwritten at each call. The file stays in the folder afterwards,
  // and the clear test loads it again.
  ASSERT_NE(rt.load_image(7, path, 0), 0);
  ASSERT_NE(rt.start_drawing(rt.screen_target()), 0);
  rt.draw_image(rt.image_handle(7), x, y);
  rt.stop_drawing();
}

// A sprite from a picture: painted at the top-left corner, then grabbed.
int sprite_from(HeadlessRuntime& rt, const Picture& picture, const TempDir& dir) {
  paint(rt, picture, 0, 0, dir);
  // Grabbing decides the alpha anew: pure black turns transparent and the rest opaque, so the
  // picture's own alpha doesn't reach the sprite. Sprites with partial alpha have to come from
  // load_sprite.
  const int id = rt.grab_screen_sprite(-1, 0, 0, picture.width, picture.height, 8);
  // Wipes the painted copy, so that what a test later finds on the screen comes from its own
  // drawing.
  rt.clear_screen(rgb(0, 0, 0));
  return id;
}

TEST(BackBuffer, DefaultIs800By576AndFullScreenMakesIt600Rows) {
  HeadlessRuntime rt;
  EXPECT_EQ(rt.back_buffer().width, W);
  EXPECT_EQ(rt.back_buffer().height, H);
  // Opening a screen gives the buffer the requested size, which moves the limits for grabbing and
  // clipping.
  ASSERT_NE(rt.open_fullscreen(800, 600, 32, "Torvane 2022", true), 0);
  EXPECT_EQ(rt.back_buffer().width, 800);
  EXPECT_EQ(rt.back_buffer().height, 600);
}

TEST(BackBuffer, ClearAndPlotUnpackTheGamesColours) {
  HeadlessRuntime rt;
  rt.clear_screen(rgb(1, 2, 3));
  EXPECT_EQ(rt.back_buffer().at(0, 0), 0xFF010203u);
  EXPECT_EQ(rt.back_buffer().at(W - 1, H - 1), 0xFF010203u);
  ASSERT_NE(rt.start_drawing(rt.screen_target()), 0);
  rt.plot(4, 5, rgb(255, 0, 0));
  rt.plot(W - 1, H - 1, rgb(0x12, 0x34, 0x56));
  rt.stop_drawing();
  EXPECT_EQ(rt.back_buffer().at(4, 5), 0xFFFF0000u);
  EXPECT_EQ(rt.back_buffer().at(W - 1, H - 1), 0xFF123456u);
  // The neighbour of a plotted pixel keeps the clear's colour.
  EXPECT_EQ(rt.back_buffer().at(5, 5), 0xFF010203u);
}

TEST(Grab, PureBlackBecomesTransparentOthersOpaque) {
  TempDir dir;
  HeadlessRuntime rt;
  Picture p = make_picture(2, 2, 0);
  // 0xFF000001 is one step from black and has to stay opaque. 0x00102030 becomes opaque because
  // draw_image ignores alpha when it puts the picture on the screen.
  p.pixels = {0xFF000000u, 0xFF000001u, 0x00102030u, 0xFF010000u};
  paint(rt, p, 10, 20, dir);
  const int id = rt.grab_screen_sprite(-1, 10, 20, 2, 2, 8);
  ASSERT_GE(id, runtime::FIRST_FRESH_SPRITE);
  const Picture* s = rt.sprite(id);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pixels, (std::vector<uint32_t>{0u, 0xFF000001u, 0xFF102030u, 0xFF010000u}));
  EXPECT_NE(rt.grab_screen_sprite(-1, 10, 20, 2, 2, 8), id);  // every -1 grab is a new id
}

TEST(Grab, RectangleOutsideTheBufferMakesNothing) {
  struct Case {
    int x, y, w, h;
  };
  // A rectangle one pixel over is refused whole instead of being clipped: 793 + 8 = 801 columns,
  // 545 + 32 = 577 rows. With INT_MAX the sum x + w no longer fits an int, so the bounds check
  // must not rely on it.
  for (const Case c :
       {Case{-1, 0, 8, 8}, Case{0, -1, 8, 8}, Case{793, 0, 8, 8}, Case{0, 569, 8, 8},
        Case{0, 545, 32, 32}, Case{0, 0, -1, 8}, Case{INT_MAX, 0, 8, 8}, Case{0, 0, INT_MAX, 1}}) {
    // A new runtime for each case, so FIRST_FRESH_SPRITE is the id that a wrongly accepted -1 grab
    // would have taken.
    HeadlessRuntime rt;
    EXPECT_EQ(rt.grab_screen_sprite(-1, c.x, c.y, c.w, c.h, 8), 0) << c.x << "," << c.y;
    EXPECT_EQ(rt.grab_screen_sprite(5, c.x, c.y, c.w, c.h, 8), 0);
    EXPECT_EQ(rt.sprite(5), nullptr);
    EXPECT_EQ(rt.sprite(runtime::FIRST_FRESH_SPRITE), nullptr);
  }
}

TEST(Grab, TouchingTheLastRowAndColumnSucceeds) {
  HeadlessRuntime rt;
  // The far edge may equal the buffer's size: 768 + 32 = 800 and 544 + 32 = 576. One row lower,
  // the next grab would end at 577.
  EXPECT_NE(rt.grab_screen_sprite(-1, W - 32, H - 32, 32, 32, 8), 0);
  EXPECT_EQ(rt.grab_screen_sprite(-1, 0, H - 31, 32, 32, 8), 0);
  ASSERT_NE(rt.open_fullscreen(800, 600, 32, "", true), 0);
  EXPECT_NE(rt.grab_screen_sprite(-1, 0, H - 31, 32, 32, 8), 0);  // row 18 fits in 600 rows
  EXPECT_EQ(rt.grab_screen_sprite(-1, 0, 576, 32, 32, 8), 0);     // row 19 does not
}

TEST(Grab, ExplicitIdReplacesTheSprite) {
  HeadlessRuntime rt;
  rt.clear_screen(rgb(9, 9, 9));
  ASSERT_NE(rt.grab_screen_sprite(3, 0, 0, 2, 2, 8), 0);
  ASSERT_NE(rt.grab_screen_sprite(3, 0, 0, 4, 1, 8), 0);
  EXPECT_EQ(rt.sprite(3)->width, 4);
  // Column 3 exists only in the new 4 x 1 sprite, so the old 2 x 2 one must be gone in size as
  // well as in pixels.
  EXPECT_EQ(rt.sprite(3)->at(3, 0), 0xFF090909u);
}

TEST(CopySprite, ExactCopyAndMissingSourceLeavesDestination) {
  TempDir dir;
  HeadlessRuntime rt;
  // The first pixel is opaque black, so the grab makes it transparent and the copies can be
  // checked for keeping it so.
  const int grabbed = sprite_from(rt, make_picture(3, 2, 0xFF000000u), dir);
  ASSERT_NE(grabbed, 0);
  EXPECT_NE(rt.copy_sprite(grabbed, 0, 8), 0);
  EXPECT_EQ(rt.sprite(0)->pixels, rt.sprite(grabbed)->pixels);
  EXPECT_EQ(rt.sprite(0)->pixels[0], 0u);  // the transparent black pixel stays transparent
  EXPECT_NE(rt.copy_sprite(0, 324, 8), 0);
  EXPECT_NE(rt.copy_sprite(0, 200000, 8), 0);  // beyond the flat table
  EXPECT_EQ(rt.sprite(200000)->pixels, rt.sprite(0)->pixels);

  // Held by value, because the calls below could replace the sprite it was read from.
  const std::vector<uint32_t> before = rt.sprite(324)->pixels;
  EXPECT_EQ(rt.copy_sprite(4242, 324, 8), 0);
  EXPECT_EQ(rt.sprite(324)->pixels, before);
  // With neither source nor destination present, the failed copy must not leave an empty sprite
  // behind.
  EXPECT_EQ(rt.copy_sprite(4243, 77, 8), 0);
  EXPECT_EQ(rt.sprite(77), nullptr);
  EXPECT_NE(rt.copy_sprite(324, 324, 8), 0);  // onto itself: unchanged
  EXPECT_EQ(rt.sprite(324)->pixels, before);
}

// Draws a 4 x 3 sprite of distinct opaque pixels at (x, y) and compares every screen pixel.
void expect_clipped_draw(int x, int y) {
  TempDir dir;
  HeadlessRuntime rt;
  // No pixel here is black, so the grab leaves the whole sprite opaque, and none equals the
  // background 0xFF000040.
  const Picture p = make_picture(4, 3, 0xFF100000u);
  const int id = sprite_from(rt, p, dir);
  rt.clear_screen(rgb(0, 0, 64));
  rt.draw_sprite(id, x, y);
  const Picture& screen = rt.back_buffer();
  for (int sy = 0; sy < screen.height; ++sy) {
    for (int sx = 0; sx < screen.width; ++sx) {
      // Worked out in 64 bits because x may be INT_MIN: 799 minus that doesn't fit an int.
      const int64_t px = int64_t{sx} - x, py = int64_t{sy} - y;
      const bool inside = px >= 0 && py >= 0 && px < p.width && py < p.height;
      const uint32_t expected =
          inside ? p.at(static_cast<int>(px), static_cast<int>(py)) : 0xFF000040u;
      if (screen.at(sx, sy) != expected) {
        ADD_FAILURE() << "draw at " << x << "," << y << ": pixel " << sx << "," << sy;
        // Stops at the first wrong pixel; a misplaced sprite could otherwise report up to 800 *
        // 576 = 460800 failures.
        return;
      }
    }
  }
}

TEST(DrawSprite, ClippedAtEveryEdge) {
  // The sprite is 4 x 3, so x = -2 leaves its right two columns, while x = -4 and y = -3 put it
  // just outside. At INT_MAX, adding the sprite's size overflows an int, so the clipping has to
  // cope with positions at both ends of the range.
  const std::pair<int, int> places[] = {
      {0, 0},  {-2, 0}, {0, -2},  {W - 2, 0},   {0, H - 1},   {-3, -2},     {W - 1, H - 1}, {-4, 0},
      {W, 10}, {10, H}, {10, -3}, {INT_MAX, 5}, {INT_MIN, 5}, {5, INT_MIN}, {5, INT_MAX}};
  for (const auto& [x, y] : places) expect_clipped_draw(x, y);
}

// The clear fills only what was drawn on since the last one: whatever was drawn, wherever, a
// clear must leave every pixel its colour, on the game's buffer and on one whose last row and
// column of tiles are cut short and whose tile rows take more than one word.
TEST(BackBuffer, ClearCoversEverythingDrawnSinceTheLastOne) {
  TempDir dir;
  for (const auto [width, height] : {std::pair{W, H}, std::pair{803, 597}}) {
    HeadlessRuntime rt;
    ASSERT_NE(rt.open_windowed_screen(1, 0, 0, width, height), 0);
    // Besides making the sprite, this leaves its picture in paint.png, which the next line loads
    // as picture 8 for draw_image.
    const int sprite = sprite_from(rt, make_picture(33, 17, 0xFF102030u), dir);
    ASSERT_NE(rt.load_image(8, dir.file("paint.png"), 0), 0);
    std::mt19937 random(7);
    // Positions reach past all four edges, so sprites, pictures and plotted points land partly or
    // wholly outside and have to be clipped there.
    std::uniform_int_distribution<int> x(-40, width + 20), y(-40, height + 20);
    // Repeated colours let a clear skip tiles that weren't drawn on; a change of colour means that
    // untouched tiles need filling too. The list covers both, for instance black to black and then
    // black to 0xFF090807.
    const std::pair<uint32_t, uint32_t> colours[] = {  // the game's colour, the pixel it gives
        {rgb(0, 0, 0), OPAQUE}, {rgb(0, 0, 0), OPAQUE}, {rgb(9, 8, 7), 0xFF090807u},
        {rgb(9, 8, 7), 0xFF090807u}, {rgb(0, 0, 0), OPAQUE}};
    // Round 0 draws just the last pixel, and later rounds draw more, so both sparse and crowded
    // sets of drawn tiles are cleared.
    for (int round = 0; round < 12; ++round) {
      for (int i = 0; i < round * 3; ++i) rt.draw_sprite(sprite, x(random), y(random));
      rt.start_drawing(rt.screen_target());
      for (int i = 0; i < round; ++i) rt.plot(x(random), y(random), rgb(255, 255, 255));
      // Rounds 1, 5 and 9 also draw an image, so the three ways of drawing each have to report
      // what they touched.
      if (round % 4 == 1) rt.draw_image(rt.image_handle(8), x(random), y(random));
      rt.plot(width - 1, height - 1, rgb(1, 1, 1));  // the last pixel, in the cut-short tile
      rt.stop_drawing();
      const auto [colour, argb] = colours[round % std::size(colours)];
      rt.clear_screen(colour);
      const auto& pixels = rt.back_buffer().pixels;
      // Searching for the first wrong pixel gives one failure with its index instead of one for
      // each pixel.
      const auto wrong = std::find_if(pixels.begin(), pixels.end(),
                                      [&](uint32_t p) { return p != argb; });
      ASSERT_EQ(wrong, pixels.end()) << width << "x" << height << ", round " << round
                                     << ", pixel " << (wrong - pixels.begin());
    }
  }
}

TEST(DrawSprite, BlendsByPerPixelAlpha) {
  TempDir dir;
  Picture p = make_picture(3, 1, 0);
  p.pixels = {0x80FF0000u, 0x00FFFFFFu, 0xFF00FF00u};  // half red, invisible white, green
  ASSERT_TRUE(runtime::write_png(dir.file("s.png"), p));
  HeadlessRuntime rt;
  ASSERT_NE(rt.load_sprite(1100, dir.file("s.png"), 8), 0);
  EXPECT_EQ(rt.sprite(1100)->pixels, p.pixels);  // the file's alpha is kept
  rt.clear_screen(rgb(0, 0, 255));
  rt.draw_sprite(1100, 1, 1);
  EXPECT_EQ(rt.back_buffer().at(1, 1), 0xFF80007Fu);  // 255*128/255 red, 255*127/255 blue
  // White with alpha 0 adds nothing: the blue background stays exactly as it was.
  EXPECT_EQ(rt.back_buffer().at(2, 1), 0xFF0000FFu);
  EXPECT_EQ(rt.back_buffer().at(3, 1), 0xFF00FF00u);
  EXPECT_EQ(rt.back_buffer().at(0, 1), 0xFF0000FFu);
}

TEST(DrawSprite, UnknownIdDrawsNothing) {
  HeadlessRuntime rt;
  rt.clear_screen(rgb(1, 1, 1));
  const std::vector<uint32_t> before = rt.back_buffer().pixels;
  // No sprite has been loaded, so each id is unknown. -1 and INT_MAX also check that an id isn't
  // used as a table index before its range is tested.
  for (int id : {0, 593, 1018, -1, 4096, 100000, INT_MAX}) rt.draw_sprite(id, 0, 0);
  EXPECT_EQ(rt.back_buffer().pixels, before);
}

TEST(LoadSprite, FailureLeavesTheIdEmpty) {
  TempDir dir;
  ASSERT_TRUE(runtime::write_png(dir.file("s.png"), make_picture(2, 2, 0xFF000000u)));
  HeadlessRuntime rt;
  ASSERT_NE(rt.load_sprite(1101, dir.file("s.png"), 8), 0);
  // A failed load empties an id that held a sprite, unlike a failed copy_sprite, which keeps the
  // destination.
  EXPECT_EQ(rt.load_sprite(1101, dir.file("missing.png"), 8), 0);
  EXPECT_EQ(rt.sprite(1101), nullptr);
}

TEST(Pictures, ResizeIsNearestNeighbour) {
  TempDir dir;
  HeadlessRuntime rt;
  ASSERT_TRUE(runtime::write_png(dir.file("p.png"), make_picture(3, 2, 0xFF000010u)));
  ASSERT_NE(rt.load_image(999, dir.file("p.png"), 8), 0);
  ASSERT_NE(rt.resize_image(999, 6, 4, runtime::RESIZE_RAW), 0);
  rt.start_drawing(rt.screen_target());
  rt.draw_image(rt.image_handle(999), 0, 0);
  rt.stop_drawing();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Doubling repeats each pixel in a 2 x 2 block: (5, 3) comes from the original (2, 1), so
      // its value is 0xFF000010 + 3 + 2 = 0xFF000015.
      EXPECT_EQ(rt.back_buffer().at(x, y), 0xFF000010u + (y / 2) * 3 + x / 2) << x << "," << y;
    }
  }
  // The picture is 6 wide by now. Taking the source column as x * 6 / 2, column 1 reads column 3,
  // which holds the original's column 1 and so 0xFF000011.
  ASSERT_NE(rt.resize_image(999, 2, 1, runtime::RESIZE_RAW), 0);  // shrink: every other pixel
  rt.start_drawing(rt.screen_target());
  rt.draw_image(rt.image_handle(999), 10, 0);
  rt.stop_drawing();
  EXPECT_EQ(rt.back_buffer().at(10, 0), 0xFF000010u);
  EXPECT_EQ(rt.back_buffer().at(11, 0), 0xFF000011u);
  // A width of 0 and an id without a picture are both refused with 0.
  EXPECT_EQ(rt.resize_image(999, 0, 4, runtime::RESIZE_RAW), 0);
  EXPECT_EQ(rt.resize_image(998, 4, 4, runtime::RESIZE_RAW), 0);
}

TEST(Pictures, DrawImageIsOpaqueAndClipped) {
  TempDir dir;
  HeadlessRuntime rt;
  Picture p = make_picture(2, 2, 0);
  p.pixels = {0x00FFFFFFu, 0x80102030u, 0xFF000000u, 0x00000000u};
  // At the far corner only the picture's first pixel is on the screen: white with alpha 0, which
  // must still come out as solid white.
  paint(rt, p, W - 1, H - 1, dir);
  EXPECT_EQ(rt.back_buffer().at(W - 1, H - 1), 0xFFFFFFFFu);
  // At (-1, -1) only the last pixel is left; its zero alpha is replaced by full alpha too.
  paint(rt, p, -1, -1, dir);
  EXPECT_EQ(rt.back_buffer().at(0, 0), 0xFF000000u);
  paint(rt, p, 5, 5, dir);
  EXPECT_EQ(rt.back_buffer().at(6, 5), 0xFF102030u);
}

TEST(Pictures, FailedLoadRemovesThePicture) {
  TempDir dir;
  HeadlessRuntime rt;
  ASSERT_TRUE(runtime::write_png(dir.file("p.png"), make_picture(2, 2, 0xFF00FF00u)));
  ASSERT_NE(rt.load_image(999, dir.file("p.png"), 8), 0);
  EXPECT_NE(rt.image_handle(999), 0);
  // The failed load drops the earlier picture, so its handle becomes 0 instead of going on naming
  // old pixels.
  EXPECT_EQ(rt.load_image(999, dir.file("gone.png"), 8), 0);
  EXPECT_EQ(rt.image_handle(999), 0);
  rt.clear_screen(rgb(7, 7, 7));
  rt.start_drawing(rt.screen_target());
  // Drawing with handle 0 has to do nothing, so a caller may go on after a failed load without
  // checking the handle first.
  rt.draw_image(rt.image_handle(999), 0, 0);
  rt.draw_image(12345, 0, 0);  // not a handle at all
  rt.stop_drawing();
  EXPECT_EQ(rt.back_buffer().at(0, 0), 0xFF070707u);
}

}  // namespace
