// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The headless backend: message boxes on stderr, no keyboard of its own, scripted keys, and
// back buffers of the asked size.
#include "runtime/headless_runtime.h"

#include <gtest/gtest.h>

namespace {

using runtime::HeadlessRuntime;

TEST(HeadlessRuntime, MessageBoxWritesTitleAndTextAndAnswers) {
  struct Case {
    int style, answer;
  };
  for (const Case c :
       {Case{runtime::BOX_OK, runtime::ANSWER_OK},
        Case{runtime::BOX_OK | runtime::BOX_ICON_INFORMATION, runtime::ANSWER_OK},
        Case{runtime::BOX_YES_NO_CANCEL | runtime::BOX_ICON_INFORMATION, runtime::ANSWER_CANCEL}}) {
    HeadlessRuntime rt;
    testing::internal::CaptureStderr();
    EXPECT_EQ(rt.message_box("error", "biom file not load", c.style), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: biom file not load\n");
  }
}

TEST(HeadlessRuntime, KeyboardIsAllUpUnlessScripted) {
  HeadlessRuntime rt;
  rt.poll_keyboard();
  EXPECT_TRUE(rt.keyboard_snapshot().none());
  runtime::KeySet keys;
  keys.set(runtime::SCAN_SPACE);
  rt.set_scripted_keys(keys);
  EXPECT_EQ(rt.key_down(runtime::SCAN_SPACE), 0);  // seen from the next snapshot on
  rt.poll_keyboard();
  EXPECT_NE(rt.key_down(runtime::SCAN_SPACE), 0);
  EXPECT_EQ(rt.key_down(runtime::SCAN_W), 0);
  EXPECT_EQ(rt.key_down(-1), 0);
  EXPECT_EQ(rt.key_down(runtime::SCAN_CODES), 0);
}

TEST(HeadlessRuntime, OpeningGivesTheAskedBufferAndRefusesAbsurdOnes) {
  HeadlessRuntime rt;
  ASSERT_NE(rt.init_runtime(), 0);
  ASSERT_NE(rt.open_game_window(0, 10, 10, 800, 576, "Torvane 2022", 7), 0);
  ASSERT_NE(rt.open_windowed_screen(rt.window_handle(0), 0, 0, 800, 576), 0);
  EXPECT_EQ(rt.back_buffer().height, 576);
  EXPECT_EQ(rt.open_fullscreen(0, 600, 32, "", true), 0);
  EXPECT_EQ(rt.open_windowed_screen(rt.window_handle(0), 0, 0, 800, 100000), 0);
  EXPECT_EQ(rt.back_buffer().height, 576);  // unchanged by a refused size
  ASSERT_NE(rt.open_fullscreen(800, 600, 32, "", true), 0);
  EXPECT_EQ(rt.back_buffer().height, 600);
  EXPECT_EQ(rt.window_event(), 0);
  EXPECT_EQ(rt.wait_window_event(5), 0);
  rt.shutdown_runtime();
}

}  // namespace
