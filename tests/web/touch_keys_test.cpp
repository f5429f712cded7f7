// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The page's touch controls hold the keyboard's own keys: each bit of the mask one key, any
// mix of them at once (a diagonal while firing), and nothing else.
#include "web/touch_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using runtime::KeySet;

KeySet keys_of(const std::vector<int>& codes) {
  KeySet keys;
  for (int code : codes) keys.set(static_cast<size_t>(code));
  return keys;
}

struct TouchCase {
  const char* name;
  int held;
  std::vector<int> keys;
};

TEST(TouchKeys, EachControlHoldsItsKey) {
  const std::vector<TouchCase> cases = {
      {"nothing", 0, {}},
      {"stick up", web::TOUCH_UP, {runtime::SCAN_W}},
      {"stick left", web::TOUCH_LEFT, {runtime::SCAN_A}},
      {"stick down", web::TOUCH_DOWN, {runtime::SCAN_S}},
      {"stick right", web::TOUCH_RIGHT, {runtime::SCAN_D}},
      {"Fire", web::TOUCH_FIRE, {runtime::SCAN_SPACE}},
      {"Bomb", web::TOUCH_BOMB, {runtime::SCAN_E}},
      {"up and right while firing",
       web::TOUCH_UP | web::TOUCH_RIGHT | web::TOUCH_FIRE,
       {runtime::SCAN_W, runtime::SCAN_D, runtime::SCAN_SPACE}},
      {"down and left with a bomb",
       web::TOUCH_DOWN | web::TOUCH_LEFT | web::TOUCH_BOMB,
       {runtime::SCAN_S, runtime::SCAN_A, runtime::SCAN_E}},
      {"Play again", web::TOUCH_PLAY_AGAIN, {runtime::SCAN_ENTER}},
      {"bits beyond the controls", 128 | 256 | 1024 | web::TOUCH_FIRE, {runtime::SCAN_SPACE}},
  };
  for (const TouchCase& c : cases) {
    EXPECT_EQ(web::keys_from_touch(c.held), keys_of(c.keys)) << c.name;
  }
}

}  // namespace
