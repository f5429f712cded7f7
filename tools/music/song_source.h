// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The song source: a readable text of instruments, channels, patterns of notes and an order
// list, compiled into an Impulse Tracker module.
#pragma once

#include <string>

#include "tools/music/it_module.h"
#include "tools/sounds/param_text.h"

namespace tools::music {

// Compiles parsed song text. Throws sounds::ParamError ("FILE:LINE: what").
ItModule build_song(const sounds::ParamFile& file);

// Reads and compiles a song source file.
ItModule read_song_file(const std::string& path);

}  // namespace tools::music
