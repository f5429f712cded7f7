// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Fixture assets for the presentation tests: sprite sheets and HUD pictures written as PNG
// into a fresh folder that becomes the working directory, so every cut sprite has known pixels.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/headless_runtime.h"
#include "runtime/png_codec.h"

namespace fixtures {

using runtime::Picture;

constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr uint32_t BLACK = OPAQUE;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t TRANSPARENT = 0;

constexpr int SCREEN_W = 800;
constexpr int SCREEN_H = 576;

// Tile sheet: 18 x 32 cells of 16 x 16 in the file, scaled by the game to 32 x 32.
constexpr int TILE_COLUMNS = 18, TILE_ROWS = 32, TILE_FILE_CELL = 16, TILE = 32;
// Small sheet: 4 x 16 cells of 8 x 8.
constexpr int SMALL_COLUMNS = 4, SMALL_ROWS = 16, SMALL = 8;

// Every cell has its own opaque colour, never pure black.
inline uint32_t tile_colour(int id) {
  return OPAQUE | static_cast<uint32_t>((10 + id % 200) << 16 | (20 + id / 200 * 40) << 8 | 200);
}
inline uint32_t small_colour(int id) {
  return OPAQUE | static_cast<uint32_t>(90 << 16 | (id - 1000) * 3 << 8 | 60);
}

// A tile cell in the file: a 2 x 2 pure black corner top-left (transparent once cut), a white
// pixel bottom-right, its own colour elsewhere. After scaling: 4 x 4 black, 2 x 2 white.
inline uint32_t tile_file_pixel(int id, int x, int y) {
  if (x < 2 && y < 2) return BLACK;
  if (x == TILE_FILE_CELL - 1 && y == TILE_FILE_CELL - 1) return WHITE;
  return tile_colour(id);
}
// The sprite the game must make of tile `id`.
inline uint32_t tile_sprite_pixel(int id, int x, int y) {
  const uint32_t c = tile_file_pixel(id, x / 2, y / 2);
  return c == BLACK ? TRANSPARENT : c;
}

// A small cell: its top-left pixel pure black, its own colour elsewhere.
inline uint32_t small_sprite_pixel(int id, int x, int y) {
  return x == 0 && y == 0 ? TRANSPARENT : small_colour(id);
}

inline Picture blank(int w, int h, uint32_t colour) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * h, colour);
  return p;
}

inline void set(Picture& p, int x, int y, uint32_t c) {
  p.pixels[static_cast<size_t>(y) * p.width + x] = c;
}

inline Picture tile_sheet() {
  Picture p = blank(TILE_COLUMNS * TILE_FILE_CELL, TILE_ROWS * TILE_FILE_CELL, BLACK);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int id = TILE_COLUMNS * (y / TILE_FILE_CELL) + x / TILE_FILE_CELL;
      set(p, x, y, tile_file_pixel(id, x % TILE_FILE_CELL, y % TILE_FILE_CELL));
    }
  }
  return p;
}

inline Picture small_sheet() {
  Picture p = blank(SMALL_COLUMNS * SMALL, SMALL_ROWS * SMALL, BLACK);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int id = 1000 + SMALL_COLUMNS * (y / SMALL) + x / SMALL;
      const uint32_t c = small_sprite_pixel(id, x % SMALL, y % SMALL);
      set(p, x, y, c == TRANSPARENT ? BLACK : c);
    }
  }
  return p;
}

// HUD pictures keep their own alpha: opaque green with a fully transparent column and a
// half-transparent one.
constexpr int RELOAD_FRAME_W = 110, RELOAD_FRAME_H = 8;
constexpr int LIFE_FRAME_W = 108, LIFE_FRAME_H = 9;
inline Picture hud_picture(int w, int h, uint32_t rgb) {
  Picture p = blank(w, h, OPAQUE | rgb);
  for (int y = 0; y < h; ++y) {
    set(p, 0, y, TRANSPARENT | rgb);
    set(p, 1, y, 0x80000000u | rgb);
  }
  return p;
}

// Source-over of one pixel as the game draws sprites (alpha 0 and 255 exactly).
inline uint32_t over(uint32_t dst, uint32_t src) {
  const uint32_t a = src >> 24;
  if (a == 255) return src;
  if (a == 0) return dst;
  auto ch = [&](int shift) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    return ((s * a + d * (255 - a) + 127) / 255) << shift;
  };
  return OPAQUE | ch(16) | ch(8) | ch(0);
}

// Draws a w x h sprite whose pixels come from `pixel(x, y)` onto the expected picture, clipped.
template <typename PixelOf>
void paint(Picture& target, int x0, int y0, int w, int h, PixelOf pixel) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int tx = x0 + x, ty = y0 + y;
      if (tx < 0 || ty < 0 || tx >= target.width || ty >= target.height) continue;
      uint32_t& d = target.pixels[static_cast<size_t>(ty) * target.width + tx];
      d = over(d, pixel(x, y));
    }
  }
}

inline void paint_tile(Picture& target, int id, int x0, int y0) {
  paint(target, x0, y0, TILE, TILE, [id](int x, int y) { return tile_sprite_pixel(id, x, y); });
}
inline void paint_small(Picture& target, int id, int x0, int y0) {
  paint(target, x0, y0, SMALL, SMALL, [id](int x, int y) { return small_sprite_pixel(id, x, y); });
}

// Compares two pictures and names the first few differing pixels; blending may differ by one
// step per channel where alpha is partial.
inline testing::AssertionResult same_picture(const Picture& expected, const Picture& actual,
                                             int channel_tolerance = 0) {
  if (expected.width != actual.width || expected.height != actual.height) {
    return testing::AssertionFailure() << "size " << actual.width << "x" << actual.height
                                       << ", expected " << expected.width << "x" << expected.height;
  }
  int differing = 0;
  std::string first;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const uint32_t e = expected.at(x, y), a = actual.at(x, y);
      bool close = true;
      for (int shift = 0; shift < 32; shift += 8) {
        const int de = (e >> shift) & 0xFF, da = (a >> shift) & 0xFF;
        if (de - da > channel_tolerance || da - de > channel_tolerance) close = false;
      }
      if (close) continue;
      if (++differing <= 5) {
        char line[96];
        std::snprintf(line, sizeof line, "\n  (%d, %d): %08X, expected %08X", x, y, a, e);
        first += line;
      }
    }
  }
  if (differing == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differing << " pixels differ" << first;
}

// A fresh working directory with img/ and sound/; restores the old one afterwards.
class AssetFolder : public testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised tests have slashes in their names
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("torvane-presentation-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "img");
    std::filesystem::create_directories(dir_ / "sound");
    std::filesystem::create_directories(dir_ / "data");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  void write(const std::string& path, const Picture& p) {
    ASSERT_TRUE(runtime::write_png(path, p));
  }
  void write_sheets() {
    write("img/tile_4_32.png", tile_sheet());
    write("img/cooli2.png", small_sheet());
  }
  void write_hud() {
    write("img/life_bar.png", hud_picture(RELOAD_FRAME_W, RELOAD_FRAME_H, 0x0000C000u));
    write("img/life_bar2.png", hud_picture(LIFE_FRAME_W, LIFE_FRAME_H, 0x000000C0u));
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path old_;
};

}  // namespace fixtures
