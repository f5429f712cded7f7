// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// One table of every key the game's keyboard knows (runtime/sdl_keyboard.cpp makes the codes)
// and of the pad's buttons.
#include "shell/key_names.h"

#include <algorithm>
#include <cctype>

#include "runtime/runtime.h"

namespace shell {

namespace {

// Translates between the keyboard and pad codes of the game and the names written for them,
// through one constant table that both directions scan from the top. Turning a code into a name
// gives the table's spelling, while looking up a name ignores case, so a name obtained from a code
// leads back to that code. Codes and names therefore have to stay unique: the first match wins.
struct NamedCode {
  int code;
  std::string_view name;
};

// Added to a base code for the second key that shares it: 28 is ENTER, and 128 + 28 = 156 is
// KP_ENTER.
constexpr int EXTENDED = 128;

// The names of the digit keys are not their codes: "1" has code 2, while code 1 is ESCAPE. Names
// hold no blanks and no '#', since a script line is split at blanks and '#' starts a comment
// there.
constexpr NamedCode KEY_NAMES[] = {
    {1, "ESCAPE"},
    {2, "1"},
    {3, "2"},
    {4, "3"},
    {5, "4"},
    {6, "5"},
    {7, "6"},
    {8, "7"},
    {9, "8"},
    {10, "9"},
    {11, "0"},
    {12, "MINUS"},
    {13, "PLUS"},
    {14, "BACKSPACE"},
    {15, "TAB"},
    {16, "Q"},
    {17, "W"},
    {18, "E"},
    {19, "R"},
    {20, "T"},
    {21, "Y"},
    {22, "U"},
    {23, "I"},
    {24, "O"},
    {25, "P"},
    {26, "["},
    {27, "]"},
    {28, "ENTER"},
    {29, "CTRL"},
    {30, "A"},
    {31, "S"},
    {32, "D"},
    {33, "F"},
    {34, "G"},
    {35, "H"},
    {36, "J"},
    {37, "K"},
    {38, "L"},
    {39, ";"},
    {40, "'"},
    {41, "`"},
    {42, "SHIFT"},
    {43, "\\"},
    {44, "Z"},
    {45, "X"},
    {46, "C"},
    {47, "V"},
    {48, "B"},
    {49, "N"},
    {50, "M"},
    {51, ","},
    {52, "."},
    {53, "/"},
    {54, "RSHIFT"},
    {55, "KP_STAR"},
    {56, "ALT"},
    {57, "SPACE"},
    {58, "CAPSLOCK"},
    {59, "F1"},
    {60, "F2"},
    {61, "F3"},
    {62, "F4"},
    {63, "F5"},
    {64, "F6"},
    {65, "F7"},
    {66, "F8"},
    {67, "F9"},
    {68, "F10"},
    {69, "NUMLOCK"},
    {70, "SCROLLLOCK"},
    {71, "KP_7"},
    {72, "KP_8"},
    {73, "KP_9"},
    {74, "KP_MINUS"},
    {75, "KP_4"},
    {76, "KP_5"},
    {77, "KP_6"},
    {78, "KP_PLUS"},
    {79, "KP_1"},
    {80, "KP_2"},
    {81, "KP_3"},
    {82, "KP_0"},
    {83, "KP_PERIOD"},
    {86, "<>"},
    {87, "F11"},
    {88, "F12"},
    {EXTENDED + 28, "KP_ENTER"},
    {EXTENDED + 29, "RCTRL"},
    {EXTENDED + 53, "KP_SLASH"},
    {EXTENDED + 55, "PRINT"},
    {EXTENDED + 56, "RALT"},
    {EXTENDED + 69, "PAUSE"},
    {EXTENDED + 71, "HOME"},
    {runtime::SCAN_UP, "UP"},
    {EXTENDED + 73, "PAGEUP"},
    {runtime::SCAN_LEFT, "LEFT"},
    {runtime::SCAN_RIGHT, "RIGHT"},
    {EXTENDED + 79, "END"},
    {runtime::SCAN_DOWN, "DOWN"},
    {EXTENDED + 81, "PAGEDOWN"},
    {EXTENDED + 82, "INSERT"},
    {EXTENDED + 83, "DELETE"},
    {EXTENDED + 91, "SUPER"},
    {EXTENDED + 92, "RSUPER"},
    {EXTENDED + 93, "MENU"},
    {runtime::SCAN_PAD_A, "PAD_A"},
    {runtime::SCAN_PAD_B, "PAD_B"},
    {runtime::SCAN_PAD_X, "PAD_X"},
    {runtime::SCAN_PAD_Y, "PAD_Y"},
    {runtime::SCAN_PAD_BACK, "PAD_BACK"},
    {runtime::SCAN_PAD_LEFT_SHOULDER, "PAD_LB"},
    {runtime::SCAN_PAD_RIGHT_SHOULDER, "PAD_RB"},
    {runtime::SCAN_PAD_UP, "PAD_UP"},
    {runtime::SCAN_PAD_DOWN, "PAD_DOWN"},
    {runtime::SCAN_PAD_LEFT, "PAD_LEFT"},
    {runtime::SCAN_PAD_RIGHT, "PAD_RIGHT"},
    {runtime::SCAN_PAD_START, "START"},
};

bool same_name(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has. The
  // casts are needed as toupper is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The view points into the constant table, so it stays valid for the whole run. A code that is not
// listed, such as 84, gives an empty view.
std::string_view key_name(int code) {
  for (const NamedCode& key : KEY_NAMES) {
    if (key.code == code) return key.name;
  }
  return {};
}

// "space" and "SPACE" both give 57. An unknown name gives -1, and so does an empty one, as no
// entry has an empty name.
int key_by_name(std::string_view name) {
  for (const NamedCode& key : KEY_NAMES) {
    if (same_name(key.name, name)) return key.code;
  }
  return -1;
}

}  // namespace shell
