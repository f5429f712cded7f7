// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Parser of the pixel-art text format. A cell file picks a sheet, defines its palette keys and
// draws cells as character grids; a cell may also be a transformed copy of an earlier one.
#include "tools/sprites/sprite_source.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace tools::sprites {

namespace {

// Has no palette entry: resolve turns it straight into pixel 0, and parse_colour refuses it as a
// key.
constexpr char TRANSPARENT_KEY = '.';
// Counts only as the first character of a trimmed line. It is barred as a palette key because a
// grid row starting with it would be dropped as a comment.
constexpr char COMMENT_MARK = '#';
constexpr int CHANNEL_MAX = 255;

struct Line {
  int number;
  std::string text;  // trimmed
};

// Removing '\r' as well lets files with Windows line ends parse the same, since std::getline
// leaves that character on the line.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The lines that carry something: blank lines and # comments are dropped.
std::vector<Line> meaningful_lines(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string raw;
  // The number goes up for dropped lines too, so error messages give the position in the file and
  // not the index in the result.
  for (int number = 1; std::getline(in, raw); ++number) {
    std::string line = trim(raw);
    if (line.empty() || line.front() == COMMENT_MARK) continue;
    lines.push_back({number, std::move(line)});
  }
  return lines;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

std::string place(const std::string& file_name, int line) {
  return file_name + ":" + std::to_string(line);
}

[[noreturn]] void fail(const std::string& file_name, int line, const std::string& message) {
  throw SourceError(place(file_name, line) + ": " + message);
}

// Accepts a word only if all of it is a number: "12x", "+3", an empty word and a value too large
// for int all give nullopt. A leading minus is allowed, which `shift` needs.
std::optional<int> to_int(const std::string& word) {
  int value = 0;
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Both bounds are inclusive. `what` opens the error message, so it should read as the name of the
// value, such as "cell width".
int number_in(const std::string& word, int low, int high, const std::string& what,
              const std::string& file_name, int line) {
  const auto value = to_int(word);
  if (!value) fail(file_name, line, what + " '" + word + "' is not a whole number");
  if (*value < low || *value > high) {
    fail(file_name, line,
         what + " " + word + " is outside " + std::to_string(low) + ".." + std::to_string(high));
  }
  return *value;
}

std::string quoted(char key) { return std::string("'") + key + "'"; }

// A cell as drawn: rows of palette keys, kept so later cells can copy and transform it.
struct KeyGrid {
  // Lets parse_cell refuse a copy across sheets, whose cell sizes and colour rules may differ.
  std::string sheet;
  std::vector<std::string> rows;
};

struct PaletteEntry {
  uint32_t colour;  // 0xAARRGGBB
  // Kept so that a second definition of the key can point to the first.
  int line;
};

// Everything one cell file has set up so far.
struct FileState {
  std::string file_name;
  // Points into SpriteSource::sheets, so that vector must not change while a file is being parsed;
  // parse_cells only adds to the cells. Null until the first `sheet` line.
  const SheetLayout* sheet = nullptr;
  // Cleared by every `sheet` line, while `grids` lasts for the whole file.
  std::map<char, PaletteEntry> palette;
  std::map<std::string, KeyGrid> grids;
};

const SheetLayout* find_sheet(const SpriteSource& source, const std::string& name) {
  for (const SheetLayout& layout : source.sheets) {
    if (layout.name == name) return &layout;
  }
  return nullptr;
}

// Checks the shape of the line, then the key, then the channels, and stores the entry last, so a
// line that fails leaves the palette as it was. The sheet must be known first because its
// transparency decides which colours are allowed.
void parse_colour(const Line& line, const std::vector<std::string>& w, FileState& state) {
  const std::string& file = state.file_name;
  if (!state.sheet) fail(file, line.number, "'colour' before any 'sheet' line");
  if (w.size() != 5 && w.size() != 6) {
    fail(file, line.number, "write a colour as: colour KEY RED GREEN BLUE [ALPHA]");
  }
  if (w[1].size() != 1 || w[1][0] == TRANSPARENT_KEY || w[1][0] == COMMENT_MARK) {
    fail(file, line.number, "a colour key is one character other than '.' and '#'");
  }
  const char key = w[1][0];
  // A key cannot be redefined within one palette; only a new `sheet` line, which empties the
  // palette, frees it.
  if (const auto it = state.palette.find(key); it != state.palette.end()) {
    fail(file, line.number,
         "key " + quoted(key) + " is already defined at line " + std::to_string(it->second.line));
  }
  // Order is red, green, blue, alpha, matching the words from w[2] on. Alpha starts at 255, so a
  // colour written without it is fully opaque.
  std::array<uint32_t, 4> channel{0, 0, 0, CHANNEL_MAX};
  static constexpr std::array<const char*, 4> NAMES{"red", "green", "blue", "alpha"};
  for (size_t i = 2; i < w.size(); ++i) {
    channel[i - 2] =
        static_cast<uint32_t>(number_in(w[i], 0, CHANNEL_MAX, NAMES[i - 2], file, line.number));
  }
  const bool black_sheet = state.sheet->transparency == Transparency::BLACK;
  if (black_sheet && w.size() == 6) {
    fail(file, line.number,
         "sheet '" + state.sheet->name +
             "' has no alpha channel (pure black is its transparent "
             "colour); declare the sheet 'alpha' to give colours an alpha");
  }
  // Only exact 0 0 0 is refused. It would come out in the game's transparent colour and leave a
  // hole where the artist drew a pixel.
  if (black_sheet && channel[0] == 0 && channel[1] == 0 && channel[2] == 0) {
    fail(file, line.number,
         "pure black is transparent in sheet '" + state.sheet->name +
             "': use a near-black such as 8 8 16, or '.' for an empty pixel");
  }
  // Packs alpha into the top byte: `colour r 255 128 0` gives 0xFFFF8000.
  const uint32_t colour = (channel[3] << 24) | (channel[0] << 16) | (channel[1] << 8) | channel[2];
  state.palette[key] = {colour, line.number};
}

// Palette keys to pixels; `line_of_row` names the line to blame for an unknown key.
std::vector<uint32_t> resolve(const KeyGrid& grid, const FileState& state,
                              const std::vector<int>& line_of_row) {
  std::vector<uint32_t> pixels;
  for (size_t y = 0; y < grid.rows.size(); ++y) {
    for (const char key : grid.rows[y]) {
      if (key == TRANSPARENT_KEY) {
        pixels.push_back(0);
        continue;
      }
      // Keys are looked up when a cell is parsed, so a colour must be defined above the cell that
      // uses it, and a copy takes its colours from the palette in force at its own line.
      const auto it = state.palette.find(key);
      if (it == state.palette.end()) {
        fail(state.file_name, line_of_row[y],
             "unknown colour key " + quoted(key) + " (define it with: colour " + key +
                 " RED GREEN BLUE)");
      }
      pixels.push_back(it->second.colour);
    }
  }
  return pixels;
}

// `swap ab cd`, `flipx`, `flipy` and `shift DX DY` applied to a copy, in the written order.
KeyGrid transform(KeyGrid grid, const std::vector<std::string>& w, size_t first, const Line& line,
                  const FileState& state) {
  const std::string& file = state.file_name;
  // Relies on at least one row and on rows of equal length. parse_cell ensures both, as it stores
  // full grids only and cell sizes are at least 1.
  const int width = static_cast<int>(grid.rows.front().size());
  const int height = static_cast<int>(grid.rows.size());
  for (size_t i = first; i < w.size();) {
    const std::string& op = w[i++];
    if (op == "flipx") {
      for (std::string& row : grid.rows) std::reverse(row.begin(), row.end());
    } else if (op == "flipy") {
      std::reverse(grid.rows.begin(), grid.rows.end());
    } else if (op == "shift") {
      if (i + 2 > w.size()) fail(file, line.number, "write a shift as: shift DX DY");
      // A shift by the full width or height is still allowed and leaves an empty cell.
      const int dx = number_in(w[i], -width, width, "shift", file, line.number);
      const int dy = number_in(w[i + 1], -height, height, "shift", file, line.number);
      i += 2;
      // Shifting into a fresh grid avoids reading keys already overwritten, and leaves the
      // uncovered pixels transparent.
      std::vector<std::string> moved(height, std::string(width, TRANSPARENT_KEY));
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int tx = x + dx;
          const int ty = y + dy;
          // Pixels pushed over an edge are lost and do not wrap: in a 4 wide row, `shift 1 0`
          // turns "abcd" into ".abc".
          if (tx >= 0 && tx < width && ty >= 0 && ty < height) moved[ty][tx] = grid.rows[y][x];
        }
      }
      grid.rows = std::move(moved);
    } else if (op == "swap") {
      // All pairs of one swap apply at once, so `swap ab ba` exchanges two keys.
      std::map<char, char> mapping;
      // Takes every following two-character word as a pair and stops at the first word of another
      // length, normally the next change. If a key is given twice, its last pair wins. '.' may
      // stand on either side, so `swap a.` empties the pixels drawn with a.
      for (; i < w.size() && w[i].size() == 2; ++i) mapping[w[i][0]] = w[i][1];
      if (mapping.empty()) fail(file, line.number, "write a swap as: swap ab cd ... (a becomes b)");
      for (std::string& row : grid.rows) {
        for (char& key : row) {
          // Each key is looked up once, by its old value, so pairs do not chain: `swap ab bc`
          // turns a into b and not into c.
          if (const auto it = mapping.find(key); it != mapping.end()) key = it->second;
        }
      }
    } else {
      fail(file, line.number, "unknown change '" + op + "' (use swap, flipx, flipy or shift)");
    }
  }
  return grid;
}

// Compares with the cells of all files read so far, which parse_cell's own name check cannot do
// because it sees the current file only. The place is tested before the name, so a cell that
// clashes on both reports the place.
void add_cell(SpriteSource& source, Cell cell) {
  for (const Cell& other : source.cells) {
    if (other.sheet == cell.sheet && other.column == cell.column && other.row == cell.row) {
      throw SourceError(cell.where + ": cell (" + std::to_string(cell.column) + ", " +
                        std::to_string(cell.row) + ") of sheet '" + cell.sheet +
                        "' is already taken by '" + other.name + "' at " + other.where);
    }
    if (other.sheet == cell.sheet && other.name == cell.name) {
      throw SourceError(cell.where + ": the name '" + cell.name + "' is already used at " +
                        other.where);
    }
  }
  source.cells.push_back(std::move(cell));
}

// `cell COLUMN ROW NAME` and its grid rows, or `cell COLUMN ROW NAME = SOURCE changes...`.
size_t parse_cell(const std::vector<Line>& lines, size_t index, FileState& state,
                  SpriteSource& source) {
  const Line& line = lines[index];
  const std::vector<std::string> w = words(line.text);
  const std::string& file = state.file_name;
  if (!state.sheet) fail(file, line.number, "'cell' before any 'sheet' line");
  const SheetLayout& sheet = *state.sheet;
  // Four words mean a drawn cell, six or more a copy. Exactly five is an "=" with no source after
  // it. Six is a plain copy with no changes.
  if (w.size() < 4 || (w.size() > 4 && w[4] != "=") || w.size() == 5) {
    fail(file, line.number, "write a cell as: cell COLUMN ROW NAME [= SOURCE changes...]");
  }
  // Divides exactly, as parse_sheets accepts only whole numbers of cells. A 256 x 64 sheet with 16
  // x 16 cells has columns 0..15 and rows 0..3.
  const int columns = sheet.width / sheet.cell_width;
  const int rows = sheet.height / sheet.cell_height;
  const auto column = to_int(w[1]);
  const auto row = to_int(w[2]);
  if (!column || !row) fail(file, line.number, "a cell's column and row are whole numbers");
  if (*column < 0 || *column >= columns || *row < 0 || *row >= rows) {
    fail(file, line.number,
         "cell (" + w[1] + ", " + w[2] + ") lies outside sheet '" + sheet.name + "' (" +
             std::to_string(columns) + " x " + std::to_string(rows) + " cells)");
  }
  const std::string& name = w[3];
  // Covers the whole file, even across different sheets, because `= SOURCE` finds a cell by its
  // name alone.
  if (state.grids.count(name)) fail(file, line.number, "the name '" + name + "' is already used");

  KeyGrid grid{sheet.name, {}};
  std::vector<int> line_of_row;
  size_t next = index + 1;
  if (w.size() > 4) {
    const auto it = state.grids.find(w[5]);
    if (it == state.grids.end()) {
      fail(file, line.number, "unknown cell '" + w[5] + "' to copy (draw it earlier in this file)");
    }
    if (it->second.sheet != sheet.name) {
      fail(file, line.number, "cell '" + w[5] + "' belongs to sheet '" + it->second.sheet + "'");
    }
    // transform takes its grid by value, so the stored source stays unchanged for later copies.
    // Changes start at word 6, after the source name.
    grid = transform(it->second, w, 6, line, state);
    // A copy has no grid lines of its own, so an unknown key in any row is blamed on the `cell`
    // line.
    line_of_row.assign(grid.rows.size(), line.number);
  } else {
    // Takes exactly cell_height lines whatever they contain. With a row missing, the next `colour`
    // or `cell` line is read as a row and usually fails the width test.
    while (static_cast<int>(grid.rows.size()) < sheet.cell_height) {
      if (next >= lines.size()) {
        fail(file, line.number,
             "cell '" + name + "' ends after " + std::to_string(grid.rows.size()) + " of " +
                 std::to_string(sheet.cell_height) + " rows");
      }
      const Line& grid_line = lines[next++];
      if (static_cast<int>(grid_line.text.size()) != sheet.cell_width) {
        fail(file, grid_line.number,
             "row has " + std::to_string(grid_line.text.size()) + " pixels; cells of sheet '" +
                 sheet.name + "' are " + std::to_string(sheet.cell_width) + " wide");
      }
      grid.rows.push_back(grid_line.text);
      line_of_row.push_back(grid_line.number);
    }
  }
  // Resolves the keys before the grid is moved into state.grids below.
  Cell cell{
      sheet.name, *column, *row, name, resolve(grid, state, line_of_row), place(file, line.number)};
  add_cell(source, std::move(cell));
  // Stores keys and not pixels, so that a later `swap` can work on them. Cells copied from others
  // are stored too and can serve as sources.
  state.grids[name] = std::move(grid);
  // Index of the first line not used: index + 1 for a copy, index + 1 + cell_height for a drawn
  // cell.
  return next;
}

}  // namespace

std::vector<SheetLayout> parse_sheets(const std::string& text, const std::string& file_name) {
  std::vector<SheetLayout> sheets;
  for (const Line& line : meaningful_lines(text)) {
    const std::vector<std::string> w = words(line.text);
    if (w.size() != 8 || w[0] != "sheet") {
      fail(file_name, line.number,
           "write a sheet as: sheet NAME FILE WIDTH HEIGHT CELL_WIDTH CELL_HEIGHT black|alpha");
    }
    SheetLayout layout;
    layout.name = w[1];
    layout.file = w[2];
    constexpr int SIZE_MAX_PIXELS = 4096;
    layout.width = number_in(w[3], 1, SIZE_MAX_PIXELS, "width", file_name, line.number);
    layout.height = number_in(w[4], 1, SIZE_MAX_PIXELS, "height", file_name, line.number);
    // The lower bound of 1 keeps the remainder tests below from dividing by zero, and the upper
    // bound keeps a cell from being larger than its sheet.
    layout.cell_width = number_in(w[5], 1, layout.width, "cell width", file_name, line.number);
    layout.cell_height = number_in(w[6], 1, layout.height, "cell height", file_name, line.number);
    if (layout.width % layout.cell_width != 0 || layout.height % layout.cell_height != 0) {
      fail(file_name, line.number, "the sheet is not a whole number of cells");
    }
    if (w[7] == "black") {
      layout.transparency = Transparency::BLACK;
    } else if (w[7] == "alpha") {
      layout.transparency = Transparency::ALPHA;
    } else {
      fail(file_name, line.number, "transparency '" + w[7] + "' is neither 'black' nor 'alpha'");
    }
    // Cells and lookups refer to sheets by name, so a name must mean one layout. Output paths are
    // not compared.
    for (const SheetLayout& other : sheets) {
      if (other.name == layout.name) {
        fail(file_name, line.number, "sheet '" + layout.name + "' is declared twice");
      }
    }
    layout.where = place(file_name, line.number);
    sheets.push_back(layout);
  }
  return sheets;
}

void parse_cells(const std::string& text, const std::string& file_name, SpriteSource& source) {
  const std::vector<Line> lines = meaningful_lines(text);
  FileState state;
  state.file_name = file_name;
  // Has no step of its own: each branch moves `index` on, and parse_cell skips the grid rows it
  // has used.
  for (size_t index = 0; index < lines.size();) {
    const Line& line = lines[index];
    const std::vector<std::string> w = words(line.text);
    if (w[0] == "sheet") {
      if (w.size() != 2) fail(file_name, line.number, "write the sheet to draw on as: sheet NAME");
      state.sheet = find_sheet(source, w[1]);
      if (!state.sheet) fail(file_name, line.number, "unknown sheet '" + w[1] + "'");
      // Each sheet has its own rules for colours, so a sheet line starts a fresh palette.
      state.palette.clear();
      ++index;
    } else if (w[0] == "colour") {
      parse_colour(line, w, state);
      ++index;
    } else if (w[0] == "cell") {
      index = parse_cell(lines, index, state, source);
    } else {
      // A grid with too many rows also ends here, as its surplus row is read as an unknown line.
      fail(file_name, line.number,
           "unknown line '" + w[0] + "' (expected sheet, colour or cell; grid rows follow a cell)");
    }
  }
}

namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

SpriteSource load_sources(const std::filesystem::path& folder) {
  constexpr const char* SHEETS_FILE = "sheets.txt";
  constexpr const char* CELL_FILE_EXTENSION = ".spr";
  SpriteSource source;
  const std::filesystem::path sheets_path = folder / SHEETS_FILE;
  source.sheets = parse_sheets(read_text(sheets_path), sheets_path.filename().string());
  std::vector<std::filesystem::path> cell_files;
  std::error_code error;
  // If the folder cannot be opened, the iterator starts at its end and `error` is set; the test
  // after the loop reports it.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == CELL_FILE_EXTENSION) cell_files.push_back(entry.path());
  }
  if (error) throw SourceError(folder.string() + ": " + error.message());
  // Directory order is unspecified. Sorting fixes the order of source.cells, and with it which of
  // two clashing cells is blamed.
  std::sort(cell_files.begin(), cell_files.end());
  for (const auto& path : cell_files) {
    parse_cells(read_text(path), path.filename().string(), source);
  }
  return source;
}

}  // namespace tools::sprites
