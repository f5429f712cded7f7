// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// When the SDL backend shows a pass's picture: as soon as the pass has drawn it, before the next
// pass reads its keys (TORVANE_KEY_READ=early: only at the next flip, as before); and the blank
// back buffer of the first flip, before anything is drawn, is not sent at all
// (TORVANE_FIRST_PRESENT=whole: sent, as before). On the "dummy" video driver, whose window
// surface is plain memory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "runtime/sdl_runtime.h"

namespace runtime {
namespace {

constexpr int W = 64;
constexpr int H = 48;
constexpr uint32_t DRAWN = rgb(200, 100, 50);
constexpr Uint32 MARKER = 0x00ff00ffu;  // on the surface before the game shows anything

class ShownPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("TORVANE_KEY_READ");
    unsetenv("TORVANE_FIRST_PRESENT");
  }
  void TearDown() override {
    unsetenv("TORVANE_KEY_READ");
    unsetenv("TORVANE_FIRST_PRESENT");
  }

  // A paced, silent runtime with a window of W x H at scale 1, its surface all MARKER.
  static void open(SdlRuntime& rt) {
    ASSERT_EQ(rt.init_runtime(), 1);
    ASSERT_EQ(rt.open_game_window(0, 0, 0, W, H, "test", 0), 1);
    ASSERT_EQ(rt.open_windowed_screen(rt.window_handle(0), 0, 0, W, H), 1);
    rt.set_frame_rate(60);
    SDL_Surface* surface = window_surface(rt);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, MARKER);
  }
  static SDL_Surface* window_surface(SdlRuntime& rt) {
    return SDL_GetWindowSurface(reinterpret_cast<SDL_Window*>(rt.window_handle(0)));
  }
  static Uint32 shown_pixel(SdlRuntime& rt) {
    const SDL_Surface* surface = window_surface(rt);
    return static_cast<const Uint32*>(surface->pixels)[0] & 0xffffffu;
  }
};

// A pass as the frame loop runs it: keys, flip (last pass's picture), then this pass's drawing.
void run_pass(SdlRuntime& rt, uint32_t colour) {
  rt.poll_keyboard();
  rt.flip_buffers();
  rt.clear_screen(colour);
}

TEST_F(ShownPicture, APassesPictureIsShownBeforeTheNextKeysAreRead) {
  struct Case {
    const char* key_read;
    bool shown_before_keys;
  };
  for (const Case c : {Case{nullptr, true}, Case{"early", false}}) {
    SCOPED_TRACE(c.key_read != nullptr ? c.key_read : "as the game does");
    if (c.key_read != nullptr) setenv("TORVANE_KEY_READ", c.key_read, 1);
    SdlRuntime rt(true, true);
    open(rt);
    run_pass(rt, DRAWN);
    const Uint32 drawn = rt.back_buffer().at(0, 0) & 0xffffffu;
    rt.poll_keyboard();  // the next pass's keys
    EXPECT_EQ(shown_pixel(rt) == drawn, c.shown_before_keys);
    rt.flip_buffers();  // and its flip shows the picture either way
    EXPECT_EQ(shown_pixel(rt), drawn);
    rt.shutdown_runtime();
  }
}

TEST_F(ShownPicture, TheFirstFlipSendsNoBlankPicture) {
  struct Case {
    const char* first_present;
    bool blank_sent;
  };
  for (const Case c : {Case{nullptr, false}, Case{"whole", true}}) {
    SCOPED_TRACE(c.first_present != nullptr ? c.first_present : "as the game does");
    if (c.first_present != nullptr) setenv("TORVANE_FIRST_PRESENT", c.first_present, 1);
    SdlRuntime rt(true, true);
    open(rt);
    run_pass(rt, DRAWN);  // the first flip comes before anything is drawn
    EXPECT_EQ(shown_pixel(rt) != MARKER, c.blank_sent);
    const Uint32 drawn = rt.back_buffer().at(0, 0) & 0xffffffu;
    run_pass(rt, DRAWN);  // the first drawn picture is shown all the same
    EXPECT_EQ(shown_pixel(rt), drawn);
    rt.shutdown_runtime();
  }
}

}  // namespace
}  // namespace runtime
