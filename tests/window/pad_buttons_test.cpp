// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The pad's own buttons, as the player's bindings take them: each button its code, the stick as
// the D-pad from a quarter of its travel.
#include <gtest/gtest.h>

#include "runtime/sdl_gamepad.h"

namespace {

using runtime::PadState;

TEST(PadButtons, EachButtonHoldsItsOwnCode) {
  struct Case {
    const char* what;
    void (*press)(PadState&);
    int code;
  };
  const Case cases[] = {
      {"south", [](PadState& p) { p.south = true; }, runtime::SCAN_PAD_A},
      {"east", [](PadState& p) { p.east = true; }, runtime::SCAN_PAD_B},
      {"west", [](PadState& p) { p.west = true; }, runtime::SCAN_PAD_X},
      {"north", [](PadState& p) { p.north = true; }, runtime::SCAN_PAD_Y},
      {"left shoulder", [](PadState& p) { p.left_shoulder = true; },
       runtime::SCAN_PAD_LEFT_SHOULDER},
      {"right shoulder", [](PadState& p) { p.right_shoulder = true; },
       runtime::SCAN_PAD_RIGHT_SHOULDER},
      {"back", [](PadState& p) { p.back = true; }, runtime::SCAN_PAD_BACK},
      {"start", [](PadState& p) { p.start = true; }, runtime::SCAN_PAD_START},
      {"D-pad up", [](PadState& p) { p.up = true; }, runtime::SCAN_PAD_UP},
      {"D-pad left", [](PadState& p) { p.left = true; }, runtime::SCAN_PAD_LEFT},
      {"stick down, a third", [](PadState& p) { p.stick_y = 32767 / 3; }, runtime::SCAN_PAD_DOWN},
      {"stick right, a third", [](PadState& p) { p.stick_x = 32767 / 3; }, runtime::SCAN_PAD_RIGHT},
  };
  for (const Case& c : cases) {
    PadState pad;
    c.press(pad);
    runtime::KeySet expected;
    expected.set(static_cast<size_t>(c.code));
    EXPECT_EQ(runtime::buttons_from_pad(pad), expected) << c.what;
  }
  PadState resting;
  resting.stick_x = 32767 / 5;  // a fifth of the travel: at rest
  EXPECT_EQ(runtime::buttons_from_pad(resting), runtime::KeySet{});
}

}  // namespace
