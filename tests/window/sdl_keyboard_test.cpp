// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The SDL keys reach the game under their PC set-1 scan codes.
#include "runtime/sdl_keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace runtime {
namespace {

// Pins the translation from SDL's key numbers to the game's scan codes, first key by key through
// set1_scan_code, then for a whole state array through keys_from_sdl_state. The two numberings
// meet in the snapshot tests: the array is indexed by SDL scancode, the expected KeySet by game
// code. A sweep over the whole SDL range guards against clashes the tables would miss.
struct KeyCase {
  SDL_Scancode key;
  int code;
};

TEST(SdlKeyboard, GameKeysHaveTheirScanCodes) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, SCAN_ESCAPE}, {SDL_SCANCODE_W, SCAN_W}, {SDL_SCANCODE_E, SCAN_E},
      {SDL_SCANCODE_A, SCAN_A},           {SDL_SCANCODE_S, SCAN_S}, {SDL_SCANCODE_D, SCAN_D},
      {SDL_SCANCODE_SPACE, SCAN_SPACE},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(set1_scan_code(c.key), c.code) << c.key;
}

// Extended keys carry their base code plus 128: Return is 28 and the keypad's Enter 28 + 128 =
// 156.
TEST(SdlKeyboard, RowsDigitsAndExtendedKeys) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_1, 2},      {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_P, 25},     {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_L, 38},
      {SDL_SCANCODE_Z, 44},     {SDL_SCANCODE_M, 50},      {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F10, 68},   {SDL_SCANCODE_F12, 88},    {SDL_SCANCODE_KP_0, 82},
      {SDL_SCANCODE_UP, 200},   {SDL_SCANCODE_LEFT, 203},  {SDL_SCANCODE_RIGHT, 205},
      {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_KP_ENTER, 156},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(set1_scan_code(c.key), c.code) << c.key;
}

TEST(SdlKeyboard, NoTwoKeysShareACode) {
  std::set<int> seen;
  for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
    const int code = set1_scan_code(static_cast<SDL_Scancode>(key));
    // Many SDL keys have no code and all give SCAN_NONE, which must not count as a clash.
    if (code == SCAN_NONE) continue;
    EXPECT_LT(code, SCAN_CODES);
    EXPECT_TRUE(seen.insert(code).second) << "code " << code << " given twice";
  }
  EXPECT_GE(seen.size(), 100u);  // the main block, function keys, keypad and extended keys
}

TEST(SdlKeyboard, SnapshotHoldsExactlyTheKeysDown) {
  std::vector<Uint8> state(SDL_NUM_SCANCODES, 0);
  state[SDL_SCANCODE_W] = 1;
  state[SDL_SCANCODE_SPACE] = 1;
  state[SDL_SCANCODE_KP_ENTER] = 1;
  state[SDL_SCANCODE_AUDIOMUTE] = 1;  // a key without a code reads as nothing
  const KeySet keys = keys_from_sdl_state(state.data(), static_cast<int>(state.size()));
  KeySet expected;
  expected.set(SCAN_W).set(SCAN_SPACE).set(156);
  EXPECT_EQ(keys, expected);
}

// A null array of length zero gives an empty set and is not read.
TEST(SdlKeyboard, FailedSnapshotReadsEveryKeyUp) {
  EXPECT_TRUE(keys_from_sdl_state(nullptr, 0).none());
}

TEST(SdlKeyboard, ShortStateArrayIsReadOnlyAsFarAsItGoes) {
  // SDL numbers A as 4 and B as 5, so the five entries end with A; the entries before it belong to
  // no key with a code.
  std::vector<Uint8> state(SDL_SCANCODE_B, 1);  // A down; W, Space and the rest beyond the end
  const KeySet keys = keys_from_sdl_state(state.data(), static_cast<int>(state.size()));
  KeySet expected;
  expected.set(SCAN_A);
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace runtime
