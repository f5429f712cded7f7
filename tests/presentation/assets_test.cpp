// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The sprite atlas cut through the back buffer from fixture sheets: the scaled tiles, the
// copies of sprite 0 below the back buffer, the small cells, the HUD pictures, missing files.
#include "shell/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "presentation/sound_cues.h"
#include "shell/frame_loop.h"

namespace {

using namespace fixtures;
using runtime::HeadlessRuntime;

constexpr int LAST_CUT_TILE = 323;
constexpr int LAST_COPY = 593;

// Compares a sprite with the picture `pixel(x, y)` describes.
template <typename PixelOf>
testing::AssertionResult sprite_is(const HeadlessRuntime& rt, int id, int size, PixelOf pixel) {
  const Picture* s = rt.sprite(id);
  if (!s) return testing::AssertionFailure() << "sprite " << id << " missing";
  Picture expected = blank(size, size, TRANSPARENT);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) set(expected, x, y, pixel(x, y));
  }
  return same_picture(expected, *s) << " (sprite " << id << ")";
}

class Atlas : public AssetFolder {};

TEST_F(Atlas, TilesAreTheScaledCellsWithPureBlackTransparent) {
  write_sheets();
  HeadlessRuntime rt;
  shell::load_assets(rt);
  for (int id = 0; id <= LAST_CUT_TILE; ++id) {
    ASSERT_TRUE(
        sprite_is(rt, id, TILE, [id](int x, int y) { return tile_sprite_pixel(id, x, y); }));
  }
  // 323 is row 17, column 17: the last cell inside the back buffer.
  EXPECT_EQ(rt.sprite(LAST_CUT_TILE)->at(10, 10), tile_colour(18 * 17 + 17));
  EXPECT_EQ(rt.sprite(0)->at(3, 3), TRANSPARENT);
  EXPECT_EQ(rt.sprite(0)->at(4, 4), tile_colour(0));
}

TEST_F(Atlas, SmallCellsAreCutEightByEight) {
  write_sheets();
  HeadlessRuntime rt;
  shell::load_assets(rt);
  for (int id = 1000; id <= 1063; ++id) {
    ASSERT_TRUE(
        sprite_is(rt, id, SMALL, [id](int x, int y) { return small_sprite_pixel(id, x, y); }));
  }
  EXPECT_EQ(rt.sprite(1064), nullptr);
}

TEST_F(Atlas, HudPicturesKeepTheirOwnAlpha) {
  write_sheets();
  write_hud();
  HeadlessRuntime rt;
  shell::load_assets(rt);
  ASSERT_NE(rt.sprite(1100), nullptr);
  ASSERT_NE(rt.sprite(1101), nullptr);
  EXPECT_TRUE(
      same_picture(hud_picture(RELOAD_FRAME_W, RELOAD_FRAME_H, 0x0000C000u), *rt.sprite(1100)));
  EXPECT_TRUE(same_picture(hud_picture(LIFE_FRAME_W, LIFE_FRAME_H, 0x000000C0u), *rt.sprite(1101)));
}

// Both back buffers end above row 18 of the scaled sheet, so every later grab fails and its
// copy takes sprite 0, transparency included.
class RowsBelowTheBackBuffer : public AssetFolder, public testing::WithParamInterface<int> {};

TEST_P(RowsBelowTheBackBuffer, BecomeCopiesOfSpriteZero) {
  write_sheets();
  HeadlessRuntime rt;
  if (GetParam() == 600) {
    rt.open_fullscreen(800, 600, 32, "Torvane 2022", true);
  } else {
    rt.open_windowed_screen(rt.window_handle(0), 0, 0, 800, 576);
  }
  ASSERT_EQ(rt.back_buffer().height, GetParam());
  shell::load_assets(rt);
  for (int id = LAST_CUT_TILE + 1; id <= LAST_COPY; ++id) {
    ASSERT_TRUE(sprite_is(rt, id, TILE, [](int x, int y) { return tile_sprite_pixel(0, x, y); }));
  }
  EXPECT_EQ(rt.sprite(LAST_COPY + 1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Heights, RowsBelowTheBackBuffer, testing::Values(576, 600));

// Remembers the back buffer at every flip_buffers.
class FlipCapture : public HeadlessRuntime {
 public:
  std::vector<Picture> presented;
  void flip_buffers() override {
    presented.push_back(back_buffer());
    HeadlessRuntime::flip_buffers();
  }
};

TEST_F(Atlas, FirstPresentedPictureIsTheScaledTileSheet) {
  write_sheets();
  FlipCapture rt;
  auto game = std::make_unique<world::Game>();
  ASSERT_TRUE(shell::start_up(*game, rt, runtime::ANSWER_YES));
  ASSERT_TRUE(shell::run_frame_pass(*game, rt));
  ASSERT_FALSE(rt.presented.empty());

  // Rows 0..17 of the scaled sheet, opaque (pure black stays black), the rest as it was.
  Picture expected = blank(SCREEN_W, SCREEN_H, BLACK);
  for (int y = 0; y < SCREEN_H; ++y) {
    for (int x = 0; x < TILE_COLUMNS * TILE; ++x) {
      const int id = TILE_COLUMNS * (y / TILE) + x / TILE;
      set(expected, x, y, tile_file_pixel(id, x % TILE / 2, y % TILE / 2));
    }
  }
  EXPECT_TRUE(same_picture(expected, rt.presented.front()));
}

// Remembers the boxes and the start of the sound decodes; gives its answer to a question.
class BoxAndDecodeLog : public HeadlessRuntime {
 public:
  explicit BoxAndDecodeLog(int answer) : answer_(answer) {}
  std::vector<std::string> calls;
  int message_box(const std::string& title, const std::string& text, int style) override {
    calls.push_back("box " + title);
    const bool question = (style & runtime::BOX_BUTTONS_MASK) == runtime::BOX_YES_NO_CANCEL;
    return question ? answer_ : HeadlessRuntime::message_box(title, text, style);
  }
  void decode_sounds_ahead(const std::vector<std::string>& paths) override {
    calls.push_back("decode");
    HeadlessRuntime::decode_sounds_ahead(paths);
  }
  void open_devices() override { calls.push_back("devices"); }

 private:
  int answer_;
};

// A box on X11 is drawn by a forked copy of the game, which hangs if another thread (a decode,
// the audio device's, a pad's) held the allocator's lock at the fork: every box of start-up
// comes before the devices open and the first decode, and a game that ends at the question
// opens and decodes nothing.
TEST_F(Atlas, EveryStartUpBoxComesBeforeTheDevicesAndTheSoundsDecode) {
  write_sheets();
  std::filesystem::create_directories("data/mapa.px");  // a level that cannot load: its box
  const struct {
    int answer;
    bool plays;
    std::vector<std::string> calls;
  } cases[] = {
      {runtime::ANSWER_YES, true, {"box error", "box Setup Display", "devices", "decode"}},
      {runtime::ANSWER_NO, true, {"box error", "box Setup Display", "devices", "decode"}},
      {runtime::ANSWER_CANCEL, false, {"box error", "box Setup Display"}},
  };
  for (const auto& c : cases) {
    BoxAndDecodeLog rt(c.answer);
    auto game = std::make_unique<world::Game>();
    EXPECT_EQ(shell::start_up(*game, rt, shell::ASK_DISPLAY_MODE), c.plays) << c.answer;
    EXPECT_EQ(rt.calls, c.calls) << c.answer;
  }
}

// A missing or unreadable sheet leaves the back buffer as it was, and the cells are cut from
// whatever it holds there.
class MissingTileSheet : public AssetFolder, public testing::WithParamInterface<bool> {};

TEST_P(MissingTileSheet, CutsTheTilesFromWhatTheBackBufferHolds) {
  write("img/cooli2.png", small_sheet());
  if (GetParam()) std::ofstream("img/tile_4_32.png") << "\x89PNG\r\n\x1a\n not really";
  HeadlessRuntime rt;
  shell::load_assets(rt);
  // The small sheet still lies at the top-left corner: its first 32 x 32 become sprite 0,
  // and so every copy below the back buffer.
  auto small_sheet_corner = [](int x, int y) {
    return y < SMALL_ROWS * SMALL && x < SMALL_COLUMNS * SMALL
               ? small_sprite_pixel(1000 + SMALL_COLUMNS * (y / SMALL) + x / SMALL, x % SMALL,
                                    y % SMALL)
               : TRANSPARENT;
  };
  EXPECT_TRUE(sprite_is(rt, 0, TILE, small_sheet_corner));
  EXPECT_TRUE(sprite_is(rt, 500, TILE, small_sheet_corner));
  EXPECT_TRUE(sprite_is(rt, 1, TILE, [](int, int) { return TRANSPARENT; }));
}

INSTANTIATE_TEST_SUITE_P(MissingOrBroken, MissingTileSheet, testing::Bool());

TEST_F(Atlas, NothingToLoadLeavesTransparentCellsAndNoPictures) {
  HeadlessRuntime rt;
  shell::load_assets(rt);
  for (int id : {0, 17, 323, 324, 593}) {
    EXPECT_TRUE(sprite_is(rt, id, TILE, [](int, int) { return TRANSPARENT; }));
  }
  for (int id : {1000, 1063}) {
    EXPECT_TRUE(sprite_is(rt, id, SMALL, [](int, int) { return TRANSPARENT; }));
  }
  EXPECT_EQ(rt.sprite(1100), nullptr);
  EXPECT_EQ(rt.sprite(1101), nullptr);
  EXPECT_TRUE(same_picture(blank(SCREEN_W, SCREEN_H, BLACK), rt.back_buffer()));
}

// Records the asset calls in order.
class CallLog : public HeadlessRuntime {
 public:
  std::vector<std::string> calls;
  int load_sound(int id, const std::string& path) override {
    calls.push_back("sound " + std::to_string(id) + " " + path);
    return HeadlessRuntime::load_sound(id, path);
  }
  int load_music(int id, const std::string& path) override {
    calls.push_back("music " + std::to_string(id) + " " + path);
    return HeadlessRuntime::load_music(id, path);
  }
  int resize_image(int id, int w, int h, int mode) override {
    calls.push_back("resize " + std::to_string(id) + " " + std::to_string(w) + "x" +
                    std::to_string(h) + " " + std::to_string(mode));
    return HeadlessRuntime::resize_image(id, w, h, mode);
  }
  int load_sprite(int id, const std::string& path, int mode) override {
    calls.push_back("sprite " + std::to_string(id) + " " + path);
    return HeadlessRuntime::load_sprite(id, path, mode);
  }
  void set_music_volume(int id, int percent) override {
    calls.push_back("volume " + std::to_string(id) + " " + std::to_string(percent));
    HeadlessRuntime::set_music_volume(id, percent);
  }
  void play_music(int id) override {
    calls.push_back("play " + std::to_string(id));
    HeadlessRuntime::play_music(id);
  }
};

TEST_F(Atlas, LoadsSoundsMusicAndPicturesInOrderThenStartsTheMusic) {
  CallLog rt;
  shell::load_assets(rt);
  EXPECT_EQ(rt.calls, (std::vector<std::string>{
                          "sound 1 sound/Explosion1.ogg",
                          "sound 2 sound/Laser_Shoot.ogg",
                          "sound 3 sound/Explosion4.ogg",
                          "sound 4 sound/Laser_Shoot19.ogg",
                          "sound 5 sound/bonus.ogg",
                          "sound 6 sound/bonus_up.ogg",
                          "sound 7 sound/bomb.ogg",
                          "music 1 sound/04-Lazy.it",
                          "resize 999 576x1024 1",
                          "sprite 1100 img/life_bar.png",
                          "sprite 1101 img/life_bar2.png",
                          "volume 1 20",
                          "play 1",
                      }));
}

}  // namespace
