// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading a level file the way the game does, and writing the canonical one.
#include "tools/level/level_file.h"

#include <array>
#include <charconv>
#include <fstream>

#include "runtime/numeric.h"

namespace tools::level {

namespace {

// Feeds characters line by line into the cells, column 1..512 outer, row 1..18 inner,
// the 26 fields in table order.
class LineReader {
 public:
  explicit LineReader(world::LevelMap& level) : level_(level) {}

  // Once the last field of the map is filled, feed and finish ignore further input, which keeps
  // end_line inside the map.
  bool full() const { return lines_ >= LEVEL_FILE_LINES; }
  long lines() const { return lines_; }

  void feed(std::string_view chunk) {
    for (char c : chunk) {
      if (full()) return;
      // The flag is a member, so a CR at the end of one chunk and its LF at the start of the next
      // still make one line end.
      if (c == '\n' && after_cr_) {  // CR LF is one line end
        after_cr_ = false;
        continue;
      }
      after_cr_ = (c == '\r');
      // An empty line also ends here and uses up a field.
      if (c == '\n' || c == '\r') {
        end_line();
      } else {
        parser_.feed(c);
        pending_ = true;
      }
    }
  }

  // At the end of the input a last line without its line end still counts.
  void finish() {
    // After "5" without a line end a character is pending, so the line is stored; after "5\n"
    // nothing is, and no extra line is counted.
    if (pending_ && !full()) end_line();
  }

 private:
  void end_line() {
    // Splits the running line number into field, row and column. Line number 470, counted from 0,
    // is cell 18, field 2, because 18 * 26 = 468; cell 18 is column 2, row 1.
    const long cell_number = lines_ / FIELD_COUNT;
    const int field = static_cast<int>(lines_ % FIELD_COUNT);
    const int column = static_cast<int>(cell_number / world::MAP_ROWS) + 1;
    const int row = static_cast<int>(cell_number % world::MAP_ROWS) + 1;
    set_field(level_.at(column, row), field, parser_.value());
    // A fresh parser keeps one line's digits out of the next.
    parser_ = runtime::IntegerParser{};
    pending_ = false;
    ++lines_;
  }

  world::LevelMap& level_;
  runtime::IntegerParser parser_;
  long lines_ = 0;
  bool after_cr_ = false;
  bool pending_ = false;
};

}  // namespace

LevelFile read_level_file(const std::string& path) {
  LevelFile result{make_empty_level()};
  std::ifstream in(path, std::ios::binary);
  // The caller still gets a zero-filled level, with opened left false.
  if (!in) return result;
  result.opened = true;
  LineReader reader(*result.level);
  std::array<char, 1 << 16> buffer;
  while (!reader.full() && in) {
    in.read(buffer.data(), buffer.size());
    // The last read usually comes up short and fails the stream, but the characters it did get are
    // counted by gcount and must be fed before the loop ends.
    reader.feed(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
  }
  reader.finish();
  result.lines_read = reader.lines();
  return result;
}

LevelFile read_level_text(std::string_view text) {
  LevelFile result{make_empty_level()};
  result.opened = true;
  LineReader reader(*result.level);
  reader.feed(text);
  reader.finish();
  result.lines_read = reader.lines();
  return result;
}

std::string level_file_text(const world::LevelMap& level) {
  std::string text;
  // Room for one digit and a line end per field; longer numbers make the string grow.
  text.reserve(static_cast<size_t>(LEVEL_FILE_LINES) * 2);
  // The longest 64-bit number, the lowest negative one, takes 20 characters, so to_chars has room
  // for any field.
  std::array<char, 24> number;
  for (int column = 1; column <= world::MAP_COLUMNS; ++column) {
    for (int row = 1; row <= world::MAP_ROWS; ++row) {
      const MapCell& cell = level.at(column, row);
      for (int field = 0; field < FIELD_COUNT; ++field) {
        auto [end, ec] =
            std::to_chars(number.data(), number.data() + number.size(), get_field(cell, field));
        text.append(number.data(), end);
        text.push_back('\n');
      }
    }
  }
  return text;
}

bool write_text_file(const std::string& path, const std::string& text, std::string& error) {
  // Binary mode keeps each line end a single LF on every platform; an existing file is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace tools::level
