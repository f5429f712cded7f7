// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// PNG files to and from pictures in memory, with libpng. Used by sprite loading, the harness's
// screenshots and the asset tools.
#pragma once

#include <string>

#include "runtime/runtime.h"

namespace runtime {

// Reads any PNG (palette, grey, 16-bit, with or without alpha) as 0xAARRGGBB pixels. False,
// with `out` untouched, on a missing, truncated or malformed file; never crashes.
bool read_png(const std::string& path, Picture& out);

// Writes the picture as an 8-bit RGBA PNG. False when the file cannot be written.
bool write_png(const std::string& path, const Picture& picture);

// False in a build without the PNG codec (the rules alone), where write_png writes nothing.
bool png_writer_present();

}  // namespace runtime
