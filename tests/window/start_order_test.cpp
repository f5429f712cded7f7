// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Start-up asks its question before any device runs a thread: on X11 the box is drawn by a
// forked copy of the game, and a copy forked while another thread held a lock it needs hangs.
// The SDL backend on the "dummy" video and audio drivers, whose audio device has its thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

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
    EXPECT_EQ(rt.audio_device_open(), !c.mute);  // the dummy driver's device, with its thread
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0, c.gamepad);
    rt.shutdown_runtime();
  }
}

}  // namespace
}  // namespace runtime
