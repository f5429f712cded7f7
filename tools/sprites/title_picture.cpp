// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The title picture's layout read and drawn, and written as an indexed PNG.
#include "tools/sprites/title_picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace tools::sprites {

namespace {

// Runs a layout text line by line over one pixel buffer, so later lines paint over earlier ones,
// and separately saves a finished buffer with a palette. draw_title wraps each line in a Line,
// whose stream position is the parsing state: the helpers take words from it in the order the
// fields are written, so their reads cannot be reordered. Cells and glyphs both end in put_cell. A
// layout error throws, and the half-drawn buffer is dropped with it.
constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr int FONT_FIRST_CHAR = 32;  // the font's cell (c, r) holds 32 + 16 r + c
constexpr int FONT_COLUMNS = 16;
constexpr char MIDDLE_DOT[] = "\u00b7";
constexpr int MIDDLE_DOT_ROW = 4;
constexpr int MAX_SCALE = 16;
constexpr int MAX_COLOURS = 256;

struct Line {
  std::istringstream words;
  std::string where;
  [[noreturn]] void fail(const std::string& what) const { throw SourceError(where + ": " + what); }
  int number(int low, int high) {
    int value = 0;
    // A missing word, a word that is no number and one too large for int all fail the read, so
    // they give the same error as a value out of range.
    if (!(words >> value) || value < low || value > high)
      fail("a number from " + std::to_string(low) + " to " + std::to_string(high) + " expected");
    return value;
  }
  uint32_t colour() {
    // Separate declarations fix the reading order as R, G, B; calls inside the expression below
    // could run in any order. 255 128 0 gives 0xFFFF8000.
    const int r = number(0, 255), g = number(0, 255), b = number(0, 255);
    return OPAQUE | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
  }
};

// The first cell of that name wins. The pointer leads into source.cells, so it holds only while
// that vector is unchanged.
const Cell* cell_named(const SpriteSource& source, const std::string& name) {
  for (const Cell& cell : source.cells)
    if (cell.name == name) return &cell;
  return nullptr;
}

const Cell* font_cell(const SpriteSource& source, int column, int row) {
  for (const Cell& cell : source.cells)
    if (cell.sheet == "font" && cell.column == column && cell.row == row) return &cell;
  return nullptr;
}

const SheetLayout& sheet_of(const SpriteSource& source, const Cell& cell) {
  for (const SheetLayout& layout : source.sheets)
    if (layout.name == cell.sheet) return layout;
  throw SourceError(cell.where + ": sheet '" + cell.sheet + "' is not declared");
}

// The cell's pixels that are not empty as SCALE x SCALE blocks at (x, y), `tint` in place of
// their colour when given; false when a block falls outside the picture.
bool put_cell(runtime::Picture& picture, const SpriteSource& source, const Cell& cell, int x, int y,
              int scale, uint32_t tint) {
  const SheetLayout& layout = sheet_of(source, cell);
  for (int cy = 0; cy < layout.cell_height; ++cy) {
    for (int cx = 0; cx < layout.cell_width; ++cx) {
      const uint32_t pixel = cell.pixels[static_cast<size_t>(cy) * layout.cell_width + cx];
      // Only alpha 0 counts as empty; a partly transparent pixel is drawn, and drawn fully opaque.
      if ((pixel & OPAQUE) == 0) continue;
      for (int by = 0; by < scale; ++by) {
        for (int bx = 0; bx < scale; ++bx) {
          const int px = x + cx * scale + bx, py = y + cy * scale + by;
          // Tested for painted pixels only, so a cell's empty margin may hang over the edge.
          // Blocks painted before the failure stay in the picture; the callers throw.
          if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) return false;
          // A tint of 0 means the cell's own colours. It cannot clash with black text, since
          // colour() sets the alpha bits and gives 0xFF000000.
          picture.pixels[static_cast<size_t>(py) * picture.width + px] =
              tint != 0 ? tint : (pixel | OPAQUE);
        }
      }
    }
  }
  return true;
}

// The glyphs of `words` (capitals, digits, punctuation and the middle dot) in the font's cells.
std::vector<const Cell*> glyphs(const SpriteSource& source, const std::string& words, Line& line) {
  std::vector<const Cell*> cells;
  for (size_t i = 0; i < words.size(); ++i) {
    int column = 0, row = MIDDLE_DOT_ROW;
    if (words.compare(i, sizeof MIDDLE_DOT - 1, MIDDLE_DOT) == 0) {
      // sizeof counts the closing null, so this stops on the dot's last byte and the loop's ++i
      // steps past it.
      i += sizeof MIDDLE_DOT - 2;
    } else {
      // 'A' is 65, so code 33 gives column 1, row 2.
      const int code = static_cast<unsigned char>(words[i]) - FONT_FIRST_CHAR;
      column = code % FONT_COLUMNS;
      row = code / FONT_COLUMNS;
      // Division rounds toward zero, so code -1 would land in row 0; every control character is
      // forced to a row that is refused.
      if (code < 0) row = -1;
    }
    const Cell* cell = row < 0 ? nullptr : font_cell(source, column, row);
    if (cell == nullptr) line.fail(std::string("the font has no '") + words[i] + "'");
    cells.push_back(cell);
  }
  return cells;
}

void draw_text(runtime::Picture& picture, const SpriteSource& source, Line& line) {
  std::string at;
  line.words >> at;
  const int y = line.number(0, picture.height - 1);
  const int scale = line.number(1, MAX_SCALE);
  const uint32_t colour = line.colour();
  std::string words;
  // Skips the blanks after the colour, then takes the rest of the line, inner spaces included.
  // With nothing left, words stays empty and is refused below.
  std::getline(line.words >> std::ws, words);
  const std::vector<const Cell*> cells = glyphs(source, words, line);
  if (cells.empty()) line.fail("no words");
  // One advance serves all glyphs because they come from the same sheet.
  const int advance = sheet_of(source, *cells.front()).cell_width * scale;
  const int width = advance * static_cast<int>(cells.size());
  // Ten glyphs 8 wide at scale 2 take 160 pixels, so in a 320-wide picture x is 80. Words too wide
  // make x negative, which put_cell refuses once a painted pixel falls outside.
  int x = (picture.width - width) / 2;
  if (at != "centre") {
    std::istringstream number(at);
    if (!(number >> x) || x < 0) line.fail("an X or 'centre' expected");
  }
  for (const Cell* cell : cells) {
    if (!put_cell(picture, source, *cell, x, y, scale, colour)) line.fail("outside the picture");
    x += advance;
  }
}

}  // namespace

runtime::Picture draw_title(const SpriteSource& source, const std::string& text,
                            const std::string& file_name) {
  // Width 0 stands for "no picture line yet"; number(1, 4096) keeps a real width from being 0.
  runtime::Picture picture{0, 0, {}};
  std::istringstream lines(text);
  std::string raw;
  // Skipped lines are counted too, so errors give the line's true place in the file.
  for (int number = 1; std::getline(lines, raw); ++number) {
    Line line{std::istringstream(raw), file_name + ":" + std::to_string(number)};
    std::string what;
    if (!(line.words >> what) || what[0] == '#') continue;
    if (what == "picture") {
      if (picture.width != 0) line.fail("a second picture line");
      picture.width = line.number(1, 4096);
      picture.height = line.number(1, 4096);
      picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, line.colour());
      continue;
    }
    if (picture.width == 0) line.fail("the picture line comes first");
    if (what == "point") {
      const int x = line.number(0, picture.width - 1), y = line.number(0, picture.height - 1);
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = line.colour();
    } else if (what == "cell") {
      std::string name;
      line.words >> name;
      const Cell* cell = cell_named(source, name);
      if (cell == nullptr) line.fail("no cell is named '" + name + "'");
      const int x = line.number(0, picture.width - 1), y = line.number(0, picture.height - 1);
      // The scale is read here, after X and Y were taken above.
      if (!put_cell(picture, source, *cell, x, y, line.number(1, MAX_SCALE), 0))
        line.fail("'" + name + "' falls outside the picture");
    } else if (what == "text") {
      draw_text(picture, source, line);
    } else {
      line.fail("'" + what + "' is no line of a title picture");
    }
  }
  if (picture.width == 0) throw SourceError(file_name + ": no picture line");
  return picture;
}

namespace {

// libpng's errors come back through setjmp: this frame holds nothing that changes after it.
bool encode_indexed(png_structp png, png_infop info, FILE* file, const runtime::Picture& picture,
                    const std::vector<png_color>& palette,
                    const std::map<uint32_t, png_byte>& index, std::vector<png_byte>& row) {
  // A libpng error jumps back here and skips destructors, which is why the caller owns the vectors
  // and does the clean-up.
  if (setjmp(png_jmpbuf(png))) return false;
  const int colours = static_cast<int>(palette.size());
  // The smallest PNG depth that can number every colour: 5 colours need 4 bits, 17 need 8.
  const int depth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), colours);
  png_write_info(png, info);
  png_set_packing(png);  // a byte a pixel in, `depth` bits a pixel out
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      row[static_cast<size_t>(x)] =
          index.at(picture.pixels[static_cast<size_t>(y) * picture.width + x]);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool write_indexed_png(const std::string& path, const runtime::Picture& picture) {
  std::map<uint32_t, png_byte> index;
  std::vector<png_color> palette;
  for (const uint32_t pixel : picture.pixels) {
    if (index.count(pixel) != 0) continue;
    // Refuses the 257th colour, so each index fits a byte. This comes before fopen, so an existing
    // file is not emptied for a picture that cannot be encoded.
    if (static_cast<int>(palette.size()) == MAX_COLOURS) return false;
    // The size before the push is the position the new colour takes.
    index[pixel] = static_cast<png_byte>(palette.size());
    palette.push_back({static_cast<png_byte>(pixel >> 16), static_cast<png_byte>(pixel >> 8),
                       static_cast<png_byte>(pixel)});
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<size_t>(picture.width));
  const bool written = png != nullptr && info != nullptr &&
                       encode_indexed(png, info, file, picture, palette, index, row);
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose comes first so that it runs even when encoding failed; its result counts because
  // buffered bytes may only reach the disk here.
  return std::fclose(file) == 0 && written;
}

}  // namespace tools::sprites
