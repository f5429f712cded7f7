// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Start-up asks its question before any device runs a thread: on X11 the box is drawn by a
// forked copy of the game, and a copy forked while another thread held a lock it needs hangs.
// The SDL backend on the "dummy" video and audio drivers, whose audio device has its thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "runtime/sdl_runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "world/game.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

long thread_count() {
  return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
}

// Notes, at the display question, the threads and the subsystems of the devices; answers Yes
// without drawing a box.
class QuestionWatch : public SdlRuntime {
 public:
  using SdlRuntime::SdlRuntime;
  long threads_at_question = -1;
  Uint32 devices_at_question = 0;
  int message_box(const std::string&, const std::string&, int) override {
    threads_at_question = thread_count();
    devices_at_question = SDL_WasInit(SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER);
    return ANSWER_YES;
  }
};

class StartOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_folder_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "torvane-order-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    fs::create_directories(folder_ / "data");
    std::ofstream(folder_ / "data" / "mapa.px");  // an empty level
    fs::current_path(folder_);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    SDL_Quit();
    fs::current_path(saved_folder_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path saved_folder_;
  fs::path folder_;
};

// The devices open after the answer, and only those the player did not turn off.
TEST_F(StartOrder, TheQuestionComesBeforeAnyDeviceThread) {
  struct Case {
    bool mute;
    bool gamepad;
  };
  for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(std::string(c.mute ? "muted" : "sound") + (c.gamepad ? ", pad" : ", no pad"));
    SdlChoices choices;
    choices.gamepad = c.gamepad;
    const long threads_before = thread_count();
    QuestionWatch rt(false, c.mute, choices);
    auto game = std::make_unique<world::Game>();
    ASSERT_TRUE(shell::start_up(*game, rt, shell::ASK_DISPLAY_MODE));
    EXPECT_EQ(rt.threads_at_question, threads_before);
    EXPECT_EQ(rt.devices_at_question, 0u);
    // The device opens beside the display: waited for here, as a flip takes it up when ready.
    rt.finish_opening_devices();
    EXPECT_EQ(rt.audio_device_open(), !c.mute);  // the dummy driver's device, with its thread
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0, c.gamepad);
    rt.shutdown_runtime();
  }
}

// The device opened beside the display plays from when it is taken up, paused if the game
// was paused meanwhile; until then nothing of its opening is the main thread's.
TEST_F(StartOrder, TheAudioDeviceTakenUpLatePlaysUnlessPausedMeanwhile) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused before" : "playing");
    SdlRuntime rt(false, false);
    auto game = std::make_unique<world::Game>();
    ASSERT_TRUE(shell::start_up(*game, rt, ANSWER_YES));
    rt.pause_audio(paused);
    rt.finish_opening_devices();
    EXPECT_TRUE(rt.audio_device_open());
    EXPECT_EQ(rt.audio_device_running(), !paused);
    rt.flip_buffers();  // taking up again changes nothing
    EXPECT_EQ(rt.audio_device_running(), !paused);
    rt.pause_audio(!paused);
    EXPECT_EQ(rt.audio_device_running(), paused);
    rt.shutdown_runtime();
  }
}

// A flip takes up a device that is ready, so the frame loop plays it without waiting.
TEST_F(StartOrder, AFlipTakesUpTheReadyDevice) {
  SdlRuntime rt(false, false);
  auto game = std::make_unique<world::Game>();
  ASSERT_TRUE(shell::start_up(*game, rt, ANSWER_YES));
  // The dummy driver's device is ready at once; a flip takes it up as soon as the opener ends.
  for (int flip = 0; flip < 5000 && !rt.audio_device_open(); ++flip) {
    rt.flip_buffers();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(rt.audio_device_running());
  rt.shutdown_runtime();
}

// Leaving at once, before the first flip or while the device may still be opening, waits for
// the opener and closes the device: no thread of the game's is left, no subsystem runs.
TEST_F(StartOrder, ShutdownWhileTheDeviceOpensLeavesNothingRunning) {
  for (const int flips : {0, 1}) {
    SCOPED_TRACE(std::to_string(flips) + " flips");
    const long threads_before = thread_count();
    {
      SdlRuntime rt(false, false);
      auto game = std::make_unique<world::Game>();
      ASSERT_TRUE(shell::start_up(*game, rt, ANSWER_YES));
      for (int flip = 0; flip < flips; ++flip) rt.flip_buffers();
      rt.shutdown_runtime();
      EXPECT_FALSE(rt.audio_device_open());
      EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
    EXPECT_EQ(thread_count(), threads_before);
  }
}

// Start-up itself opens no sound output: the search for one begins with the first flip, once
// the first picture is on its way, and that flip's device is taken up by a later one.
TEST_F(StartOrder, TheSoundOutputIsSoughtFromTheFirstFlip) {
  SdlRuntime rt(false, false);
  auto game = std::make_unique<world::Game>();
  ASSERT_TRUE(shell::start_up(*game, rt, ANSWER_YES));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_FALSE(rt.audio_device_open());
  rt.flip_buffers();
  rt.finish_opening_devices();
  EXPECT_TRUE(rt.audio_device_running());
  rt.shutdown_runtime();
}

// The picture reaches the window through SDL's software renderer unless the player names
// another renderer or window buffer in the environment.
TEST_F(StartOrder, SoftwarePresentationUnlessThePlayerChoosesOtherwise) {
  const struct {
    const char* render_driver;  // the player's SDL_RENDER_DRIVER, or none
    const char* framebuffer;    // the player's SDL_FRAMEBUFFER_ACCELERATION, or none
    const char* render_hint;
    const char* framebuffer_hint;
  } cases[] = {
      {nullptr, nullptr, "software", "0"},
      {"opengl", nullptr, "opengl", "0"},
      {nullptr, "1", "software", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.render_driver ? c.render_driver : "-") + " " +
                 (c.framebuffer ? c.framebuffer : "-"));
    if (c.render_driver) setenv("SDL_RENDER_DRIVER", c.render_driver, 1);
    if (c.framebuffer) setenv("SDL_FRAMEBUFFER_ACCELERATION", c.framebuffer, 1);
    SdlRuntime rt(false, true);
    ASSERT_EQ(rt.init_runtime(), 1);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_RENDER_DRIVER), c.render_hint);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), c.framebuffer_hint);
    rt.shutdown_runtime();
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  }
}

// Under the default choice the window's renderer is the software one.
TEST_F(StartOrder, TheWindowIsShownThroughTheSoftwareRenderer) {
  SdlRuntime rt(false, true);
  auto game = std::make_unique<world::Game>();
  ASSERT_TRUE(shell::start_up(*game, rt, ANSWER_YES));
  auto* window = reinterpret_cast<SDL_Window*>(rt.window_handle(0));
  ASSERT_NE(window, nullptr);
  SDL_RendererInfo info{};
  ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(window), &info), 0);
  EXPECT_STREQ(info.name, "software");
  rt.shutdown_runtime();
}

}  // namespace
}  // namespace runtime
