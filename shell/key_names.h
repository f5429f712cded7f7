// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The names of keys and pad buttons, by position (set-1 scan code): what the settings file,
// the Controls menu and the input scripts call them ("J", "UP", "PAD_A").
#pragma once

#include <string_view>

namespace shell {

// The key's name, or an empty view for a code without one.
std::string_view key_name(int code);
// The code of a name (any case), or -1 when no key has it.
int key_by_name(std::string_view name);

}  // namespace shell
