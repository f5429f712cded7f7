// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Compiling the level source. Statements, one per line ('#' starts a comment):
//   enemy NAME [like BASE]          starts a catalogue entry; FIELD VALUE lines follow
//   key C NAME [FIELD=VALUE ...]    the grid letter C stands for the enemy NAME
//   wave NAME at COLUMN             a grid follows: optional keys of its own, then 18 rows
//   |....a..b                       one grid row; '.' or ' ' is an empty cell
//   place NAME COLUMN ROW [FIELD=VALUE ...]
//   line NAME COLUMN ROW COUNT DCOL DROW [FIELD=VALUE ...]
//   every NAME from C1 to C2 step S rows R1,R2,... [FIELD=VALUE ...]
#include "tools/level/level_source.h"

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/numeric.h"

namespace tools::level {

namespace {

// Compiles level source text into a filled map in two passes. The first reads the sources line by
// line, stores enemies and keys, and turns grid rows and the place, line and every statements into
// one list of placements. The second looks up the enemy of each placement and writes its cell. An
// enemy may therefore be placed before it is defined, even from another source, while a base after
// 'like' and a grid key must already be known. Errors are collected with their position and do not
// stop the run.
constexpr size_t MAX_ERRORS = 50;  // past this many the rest is noise

// A field's new value for one placement. parse_value has already checked it against the field's
// range, so storing it does not cut it down.
struct Override {
  int field;
  int64_t value;
};

// One enemy to put into one cell, resolved once every source has been read.
struct Placement {
  // A name and not a pointer, because the enemy may not be defined yet when the placement is read.
  std::string enemy;
  std::vector<Override> overrides;
  int column;
  int row;
  std::string where;  // file:line
};

// What a grid letter stands for. Its enemy name is not checked here but when a cell that uses it
// is placed.
struct Key {
  std::string enemy;
  std::vector<Override> overrides;
};

struct Enemy {
  MapCell cell{};
  // Position of the definition, quoted when the same name is defined again.
  std::string where;
};

// The wave being read. It is open from its statement until its 18th row; its keys stay usable
// after that, because the 18th row closes the wave before its own letters are looked up.
struct Wave {
  std::string name;
  int column = 0;
  std::string where;
  std::map<char, Key> keys;
  int rows = 0;
  bool open = false;
};

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  // Runs of white space count as one separator, so there are no empty words.
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  // A line of blanks has no first character to keep; without this test the substr below would
  // start out of range.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

bool is_name(std::string_view s) {
  // The casts are needed because the character tests are undefined for negative char values.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

// A whole token in the level file's integer grammar, nothing left over.
bool is_integer_token(std::string_view s) {
  // Accepts an optional sign, then '$' with hexadecimal digits, '%' with binary digits, or plain
  // decimal digits. "-$1F" passes; "$" and "-" alone fail.
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  auto digits = [&](auto is_digit) {
    // At least one digit must follow the sign and the prefix.
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
      if (!is_digit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
  };
  if (i < s.size() && s[i] == '$') {
    ++i;
    return digits([](unsigned char c) { return std::isxdigit(c) != 0; });
  }
  if (i < s.size() && s[i] == '%') {
    ++i;
    return digits([](unsigned char c) { return c == '0' || c == '1'; });
  }
  return digits([](unsigned char c) { return std::isdigit(c) != 0; });
}

// True when the token's magnitude fits a signed 64-bit value, so the grammar's wrapping sum
// is the token's own value.
bool fits_in_64_bits(std::string_view s) {
  // Expects a token that is_integer_token has accepted; the digits are not checked again here.
  size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  unsigned base = 10;
  if (i < s.size() && s[i] == '$') base = 16;
  if (i < s.size() && s[i] == '%') base = 2;
  if (base != 10) ++i;
  using Wide = unsigned __int128;  // room for one more digit than 64 bits hold
  // The negative side reaches one further: -9223372036854775808 fits, 9223372036854775808 does
  // not.
  const Wide limit = (Wide{1} << 63) - (negative ? 0 : 1);
  Wide magnitude = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    // Letters count from 10 in either case: 'F' becomes 'f' - 'a' + 10 = 15.
    const unsigned d = std::isdigit(static_cast<unsigned char>(c))
                           ? static_cast<unsigned>(c - '0')
                           : static_cast<unsigned>(std::tolower(c) - 'a' + 10);
    magnitude = magnitude * base + d;
    // Testing after each digit also keeps the sum small: it is at most 2^63 before a step and so
    // below 2^68 after it, even in base 16.
    if (magnitude > limit) return false;
  }
  return true;
}

// Holds the state of one compilation: the tables, the placements still to be resolved, and the
// enemy and wave being read. It serves for one run, since run moves the result out.
class Compiler {
 public:
  CompiledLevel run(const std::vector<SourceText>& sources) {
    for (const auto& source : sources) read_source(source);
    // Must wait until the last source is read, so that the order of the files does not decide
    // which enemies are known.
    place_everything();
    // Counts the defined enemies, whether they are placed or not.
    result_.enemy_types = static_cast<int>(enemies_.size());
    // A member is not moved out by itself on return, and the level it owns cannot be copied.
    return std::move(result_);
  }

  // The origin table has a slot for each column and row counted from 0, 513 * 19 = 9747 strings.
  // Slot column * 19 + row is used, so the last cell, column 512, row 18, is slot 9746. An empty
  // string means a free cell.
  CompiledLevel result_{make_empty_level(),
                        {},
                        std::vector<std::string>((world::MAP_COLUMNS + 1) * (world::MAP_ROWS + 1))};

 private:
  void error(const std::string& where, const std::string& what) {
    // Further errors are dropped without a note, so a list of 50 may not be complete.
    if (result_.errors.size() < MAX_ERRORS) result_.errors.push_back(where + ": " + what);
  }

  void read_source(const SourceText& source) {
    // An enemy entry does not carry over into the next source; field lines there need an enemy
    // statement of their own.
    current_enemy_.clear();
    std::istringstream in(source.text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      // Takes off the CR of a CR LF line end, since getline removes only the LF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      where_ = source.name + ":" + std::to_string(number);
      read_line(line);
    }
    where_ = source.name + ":" + std::to_string(number);
    // A wave cannot go on in the next source either.
    close_wave();
  }

  void read_line(std::string_view line) {
    const auto hash = line.find('#');
    // Cuts at the first '#' wherever it stands, also inside a grid row, which is why '#' is
    // refused as a key.
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    const std::string_view text = trim(line);
    if (text.empty()) return;
    // Grid rows are taken before the line is split into words, because a space inside a row is an
    // empty cell and must keep its place.
    if (text[0] == '|') {
      grid_row(text.substr(1));
      return;
    }
    const auto words = split_words(text);
    const std::string& verb = words[0];
    // Comes before the test for an open wave, because a wave's own keys stand between its
    // statement and its first row.
    if (verb == "key") {
      key_statement(words);
      return;
    }
    // Another statement ends an unfinished wave with an error, but is then carried out as usual.
    if (wave_.open) {
      error(where_, "wave '" + wave_.name + "' (" + wave_.where + ") has " +
                        std::to_string(wave_.rows) + " of its 18 rows before '" + verb + "'");
      wave_.open = false;
    }
    if (verb == "enemy") {
      enemy_statement(words);
    } else if (verb == "wave") {
      wave_statement(words);
    } else if (verb == "place") {
      place_statement(words);
    } else if (verb == "line") {
      line_statement(words);
    } else if (verb == "every") {
      // The statement words are tried first; only what is left is looked up as a field name.
      every_statement(words);
    } else if (field_index(verb)) {
      field_statement(words);
    } else {
      error(where_, "unknown statement '" + verb + "'");
    }
  }

  void close_wave() {
    if (wave_.open) {
      error(wave_.where,
            "wave '" + wave_.name + "' has " + std::to_string(wave_.rows) + " of its 18 rows");
    }
    wave_.open = false;
  }

  // ---- the catalogue ------------------------------------------------------------------

  void enemy_statement(const std::vector<std::string>& words) {
    // Cleared before any check, so that after a faulty enemy statement the field lines that follow
    // are reported and do not change the enemy before it.
    current_enemy_.clear();
    const bool plain = words.size() == 2;
    const bool derived = words.size() == 4 && words[2] == "like";
    if (!plain && !derived) {
      error(where_, "expected 'enemy NAME' or 'enemy NAME like BASE'");
      return;
    }
    const std::string& name = words[1];
    if (!is_name(name)) {
      error(where_, "'" + name + "' is not a name (letters, digits, '_')");
      return;
    }
    if (auto it = enemies_.find(name); it != enemies_.end()) {
      error(where_, "enemy '" + name + "' is already defined at " + it->second.where);
      return;
    }
    Enemy enemy{MapCell{}, where_};
    if (derived) {
      // The new enemy is not in the table yet, so naming it as its own base gives this error too.
      auto base = enemies_.find(words[3]);
      if (base == enemies_.end()) {
        error(where_, "unknown enemy '" + words[3] + "' (a base must be defined first)");
        return;
      }
      // A copy of the base as it stands now; the two share nothing afterwards.
      enemy.cell = base->second.cell;
    }
    enemies_.emplace(name, enemy);
    current_enemy_ = name;
    // Starts afresh for a derived enemy too, so an inherited field can be set again once.
    fields_given_.assign(FIELD_COUNT, false);
  }

  void field_statement(const std::vector<std::string>& words) {
    if (current_enemy_.empty()) {
      error(where_, "field '" + words[0] + "' outside an enemy");
      return;
    }
    if (words.size() != 2) {
      error(where_, "expected '" + words[0] + " VALUE'");
      return;
    }
    // read_line calls this only for words that field_index knows, so there is an index to take.
    const int field = *field_index(words[0]);
    if (fields_given_[field]) {
      error(where_, "field '" + words[0] + "' given twice for enemy '" + current_enemy_ + "'");
      return;
    }
    // Marked before the value is parsed, so a second line for the field is a repeat even when the
    // first value was bad.
    fields_given_[field] = true;
    if (auto value = parse_value(field, words[1])) {
      set_field(enemies_[current_enemy_].cell, field, *value);
    }
  }

  std::optional<int64_t> parse_value(int field, const std::string& token) {
    const std::string_view name = field_names()[field];
    // Words come before numbers. A word from the table needs no range check.
    if (auto named = named_value(name, token)) return named;
    if (!is_integer_token(token)) {
      error(where_, "'" + token + "' is not a value for " + std::string(name));
      return std::nullopt;
    }
    const int64_t value = runtime::parse_integer(token);
    const auto [low, high] = field_range(field);
    // The range test alone is not enough, because the parser wraps: 18446744073709551617 is 2^64 +
    // 1 and would come out as 1.
    if (value < low || value > high || !fits_in_64_bits(token)) {
      error(where_, std::string(name) + " " + token + " is outside " + std::to_string(low) + ".." +
                        std::to_string(high));
      return std::nullopt;
    }
    return value;
  }

  // FIELD=VALUE words from index first on.
  bool parse_overrides(const std::vector<std::string>& words, size_t first,
                       std::vector<Override>& overrides) {
    // Goes on after a bad word, so that the other overrides on the line are checked in the same
    // run.
    bool ok = true;
    for (size_t i = first; i < words.size(); ++i) {
      // Splits at the first '=': "layer=front" gives the field "layer" and the value "front".
      const auto eq = words[i].find('=');
      const auto field =
          eq == std::string::npos ? std::nullopt : field_index(words[i].substr(0, eq));
      if (!field) {
        error(where_, "expected FIELD=VALUE, found '" + words[i] + "'");
        ok = false;
        continue;
      }
      if (auto value = parse_value(*field, words[i].substr(eq + 1))) {
        // A field may be repeated; the overrides are applied in this order, so the last one
        // counts.
        overrides.push_back({*field, *value});
      } else {
        ok = false;
      }
    }
    return ok;
  }

  // ---- keys and waves -----------------------------------------------------------------

  void key_statement(const std::vector<std::string>& words) {
    current_enemy_.clear();
    if (words.size() < 3 || words[1].size() != 1) {
      error(where_, "expected 'key C ENEMY [FIELD=VALUE ...]' with a one-character key");
      return;
    }
    const char c = words[1][0];
    // In a grid '.' is an empty cell, '|' starts a row and is stripped from its end, and '#'
    // starts a comment.
    if (c == '.' || c == '|' || c == '#' || c == '=') {
      error(where_, std::string("'") + c + "' cannot be a key");
      return;
    }
    // Keeps one set of keys for the whole grid. After the 18th row the wave is closed, and a key
    // statement goes to the global table.
    if (wave_.open && wave_.rows > 0) {
      error(where_, "keys of a wave come before its rows");
      return;
    }
    Key key{words[2], {}};
    if (!parse_overrides(words, 3, key.overrides)) return;
    // A letter may be in both tables, since a wave may redefine a global key for itself. Only a
    // repeat within one table is refused.
    auto& keys = wave_.open ? wave_.keys : global_keys_;
    if (keys.contains(c)) {
      error(where_,
            std::string("key '") + c + "' is already given" + (wave_.open ? " in this wave" : ""));
      return;
    }
    keys.emplace(c, std::move(key));
  }

  void wave_statement(const std::vector<std::string>& words) {
    current_enemy_.clear();
    if (words.size() != 4 || words[2] != "at") {
      error(where_, "expected 'wave NAME at COLUMN'");
      return;
    }
    auto column = parse_number(words[3], 1, world::MAP_COLUMNS, "column");
    if (!column) return;
    // Replaces the last wave together with its keys; the row count starts at 0 and the wave is
    // open.
    wave_ = Wave{words[1], *column, where_, {}, 0, true};
  }

  void grid_row(std::string_view cells) {
    current_enemy_.clear();
    if (!wave_.open) {
      error(where_, "grid row outside a wave (a wave has exactly 18 rows)");
      return;
    }
    // Counted before the cells are read, so a row with errors still takes its place and the rows
    // below it do not shift.
    const int row = ++wave_.rows;
    if (row == world::MAP_ROWS) wave_.open = false;
    while (!cells.empty() && (cells.back() == ' ' || cells.back() == '|')) cells.remove_suffix(1);
    for (size_t i = 0; i < cells.size(); ++i) {
      const char c = cells[i];
      // Comes before the column test, so empty cells beyond the edge of the map do no harm.
      if (c == '.' || c == ' ') continue;
      const std::string at = where_ + ":" + std::to_string(i + 2);  // '|' is character 1
      // The first character after '|' is the wave's own column: with the wave at 33, the third
      // character is column 35.
      const int column = wave_.column + static_cast<int>(i);
      if (column > world::MAP_COLUMNS) {
        error(at,
              "wave '" + wave_.name + "' runs past column " + std::to_string(world::MAP_COLUMNS));
        // The rest of the row lies further right still, so one error is enough.
        return;
      }
      const Key* key = find_key(c);
      if (!key) {
        error(at, std::string("unknown key '") + c + "'");
        continue;
      }
      // The key's overrides are copied, so the placement does not depend on the key tables, which
      // the next wave changes.
      placements_.push_back({key->enemy, key->overrides, column, row, at});
    }
  }

  const Key* find_key(char c) const {
    // The wave's own keys win over the global ones.
    if (auto it = wave_.keys.find(c); it != wave_.keys.end()) return &it->second;
    if (auto it = global_keys_.find(c); it != global_keys_.end()) return &it->second;
    return nullptr;
  }

  // ---- formation helpers --------------------------------------------------------------

  std::optional<int> parse_number(const std::string& token, int low, int high,
                                  const std::string& what) {
    // The order matters: fits_in_64_bits expects a token that has passed the first test.
    if (!is_integer_token(token) || !fits_in_64_bits(token)) {
      error(where_, "'" + token + "' is not a " + what);
      return std::nullopt;
    }
    const int64_t value = runtime::parse_integer(token);
    if (value < low || value > high) {
      error(where_, what + " " + token + " is outside " + std::to_string(low) + ".." +
                        std::to_string(high));
      return std::nullopt;
    }
    // The value lies between two int bounds, so the narrowing keeps it whole.
    return static_cast<int>(value);
  }

  void place_statement(const std::vector<std::string>& words) {
    current_enemy_.clear();
    if (words.size() < 4) {
      error(where_, "expected 'place ENEMY COLUMN ROW [FIELD=VALUE ...]'");
      return;
    }
    auto column = parse_number(words[2], 1, world::MAP_COLUMNS, "column");
    auto row = parse_number(words[3], 1, world::MAP_ROWS, "row");
    std::vector<Override> overrides;
    // The overrides are parsed before the column and row are tested, so that one run reports the
    // mistakes in all parts of the line.
    if (!parse_overrides(words, 4, overrides) || !column || !row) return;
    placements_.push_back({words[1], overrides, *column, *row, where_});
  }

  void line_statement(const std::vector<std::string>& words) {
    current_enemy_.clear();
    if (words.size() < 7) {
      error(where_, "expected 'line ENEMY COLUMN ROW COUNT DCOL DROW [FIELD=VALUE ...]'");
      return;
    }
    auto column = parse_number(words[2], 1, world::MAP_COLUMNS, "column");
    auto row = parse_number(words[3], 1, world::MAP_ROWS, "row");
    // No more than the cells of the map, 512 * 18 = 9216.
    auto count = parse_number(words[4], 1, world::MAP_COLUMNS * world::MAP_ROWS, "count");
    auto dcol = parse_number(words[5], -world::MAP_COLUMNS, world::MAP_COLUMNS, "column step");
    auto drow = parse_number(words[6], -world::MAP_ROWS, world::MAP_ROWS, "row step");
    std::vector<Override> overrides;
    if (!parse_overrides(words, 7, overrides) || !column || !row || !count || !dcol || !drow) {
      return;
    }
    for (int i = 0; i < *count; ++i) {
      // 'line a 10 2 3 4 1' gives column 10 row 2, column 14 row 3 and column 18 row 4. Steps may
      // be negative or 0.
      const int c = *column + i * *dcol;
      const int r = *row + i * *drow;
      if (!inside(c, r)) {
        error(where_, "line leaves the map at enemy " + std::to_string(i + 1) + " of " +
                          std::to_string(*count) + " (column " + std::to_string(c) + ", row " +
                          std::to_string(r) + ")");
        // The enemies before this one stay in the list and are still placed.
        return;
      }
      placements_.push_back({words[1], overrides, c, r, where_});
    }
  }

  void every_statement(const std::vector<std::string>& words) {
    current_enemy_.clear();
    if (words.size() < 10 || words[2] != "from" || words[4] != "to" || words[6] != "step" ||
        words[8] != "rows") {
      error(where_, "expected 'every ENEMY from C1 to C2 step S rows R1,R2,... [FIELD=VALUE ...]'");
      return;
    }
    auto first = parse_number(words[3], 1, world::MAP_COLUMNS, "column");
    auto last = parse_number(words[5], 1, world::MAP_COLUMNS, "column");
    auto step = parse_number(words[7], 1, world::MAP_COLUMNS, "step");
    std::vector<int> rows;
    std::istringstream list(words[9]);
    for (std::string item; std::getline(list, item, ',');) {
      // A bad row ends the statement at once, before the overrides are read, and nothing is
      // placed.
      if (auto r = parse_number(item, 1, world::MAP_ROWS, "row"))
        rows.push_back(*r);
      else
        return;
    }
    std::vector<Override> overrides;
    // An empty row list must stop here, because the loop below divides by its size.
    if (!parse_overrides(words, 10, overrides) || !first || !last || !step || rows.empty()) {
      return;
    }
    size_t n = 0;
    // The rows are taken in turn: columns 1 to 10, step 4, rows 3,7 give column 1 row 3, column 5
    // row 7 and column 9 row 3. When the first column is beyond the last, nothing is placed.
    for (int c = *first; c <= *last; c += *step) {
      placements_.push_back({words[1], overrides, c, rows[n++ % rows.size()], where_});
    }
  }

  static bool inside(int column, int row) {
    return column >= 1 && column <= world::MAP_COLUMNS && row >= 1 && row <= world::MAP_ROWS;
  }

  // ---- resolution ---------------------------------------------------------------------

  void place_everything() {
    // Goes in the order of reading, so the first enemy keeps a disputed cell and the later one is
    // reported.
    for (const auto& p : placements_) {
      auto enemy = enemies_.find(p.enemy);
      if (enemy == enemies_.end()) {
        // Reported at the placement; for a grid letter that is the character in its row, not the
        // key statement.
        error(p.where, "unknown enemy '" + p.enemy + "'");
        continue;
      }
      std::string& origin =
          result_.origin[static_cast<size_t>(p.column * (world::MAP_ROWS + 1) + p.row)];
      if (!origin.empty()) {
        error(p.where, "cell (column " + std::to_string(p.column) + ", row " +
                           std::to_string(p.row) + ") is already taken by " + origin);
        continue;
      }
      // The overrides change a copy, so the catalogue entry stays the same for its other
      // placements.
      MapCell cell = enemy->second.cell;
      for (const auto& o : p.overrides) set_field(cell, o.field, o.value);
      result_.level->at(p.column, p.row) = cell;
      // Marks the cell as taken; the text is also what a later clash quotes.
      origin = p.where;
      ++result_.cells_placed;
    }
  }

  std::map<std::string, Enemy> enemies_;
  std::map<char, Key> global_keys_;
  std::vector<Placement> placements_;
  Wave wave_;
  // Empty when no enemy entry is open; field lines are then refused.
  std::string current_enemy_;
  std::vector<bool> fields_given_;
  // File and line of the statement being read. The second pass uses the position kept in each
  // placement instead.
  std::string where_;
};

}  // namespace

bool read_text_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  // An empty file counts as read and gives an empty text; only a failure of the input stream
  // itself makes this false.
  return !in.bad();
}

CompiledLevel compile_sources(const std::vector<SourceText>& sources) {
  // A new compiler for each call, so nothing carries over from earlier compilations.
  return Compiler{}.run(sources);
}

CompiledLevel compile_files(const std::vector<std::string>& paths) {
  std::vector<SourceText> sources;
  std::vector<std::string> unreadable;
  for (const auto& path : paths) {
    SourceText source{path, {}};
    // An unreadable file is noted and left out; the others are still compiled, so their errors
    // show in the same run.
    if (read_text_file(path, source.text))
      sources.push_back(std::move(source));
    else
      unreadable.push_back(path + ": cannot be read");
  }
  CompiledLevel result = compile_sources(sources);
  // Put first, because a missing file can be the cause of the unknown enemies and keys reported
  // after it. These come on top of the limit of 50.
  result.errors.insert(result.errors.begin(), unreadable.begin(), unreadable.end());
  return result;
}

}  // namespace tools::level
