// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The title picture: a small scene laid out in a text source (title.txt) from the cells of the
// sprite sources and the overlay font, written as an indexed PNG (a palette of the colours it
// uses), the page's picture behind "Click to play" on a first visit.
#pragma once

#include <string>

#include "runtime/runtime.h"
#include "tools/sprites/sprite_source.h"

namespace tools::sprites {

// Lines of `text` (`file_name` in errors; # comments and blank lines ignored):
//   picture WIDTH HEIGHT R G B       the size and the background, first
//   point X Y R G B                  one pixel (a star)
//   cell NAME X Y SCALE              a cell of the sources, each pixel a SCALE x SCALE block
//   text X|centre Y SCALE R G B WORDS  the font's glyphs in that colour
// Throws SourceError naming file:line for anything else, or what falls outside the picture.
runtime::Picture draw_title(const SpriteSource& source, const std::string& text,
                            const std::string& file_name);

// `picture` (opaque, at most 256 colours) as an indexed PNG, the palette as small as its
// colours allow; false when it cannot be written.
bool write_indexed_png(const std::string& path, const runtime::Picture& picture);

}  // namespace tools::sprites
