// Replays: recording one beside the run, reading it back, verifying it headless.
#include "shell/replay.h"

#include <xxhash.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "runtime/rules_only_runtime.h"
#include "shell/frame_loop.h"

namespace shell {

namespace {

// The lines of the state dump: frame, the four parts, the field names, the "entities" opener,
// then one line per slot.
constexpr size_t GLOBALS_LINE = 1;
constexpr size_t PLAYER_STATS_LINE = 2;
constexpr size_t KEY_LATCH_LINE = 3;
constexpr size_t SOUND_CUE_FLAGS_LINE = 4;
constexpr size_t FIRST_SLOT_LINE = 7;
constexpr size_t DUMP_LINES = FIRST_SLOT_LINE + world::ENTITY_SLOTS;
constexpr int MOST_SLOTS_NAMED = 8;  // a desync names this many slots, then counts the rest

constexpr char DISPLAY_WINDOWED[] = "windowed";
constexpr char DISPLAY_FULLSCREEN[] = "fullscreen";
constexpr char DISPLAY_NONE[] = "none";

uint64_t hash64(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }
uint32_t hash32(std::string_view text) { return static_cast<uint32_t>(hash64(text)); }

// `digits` is a minimum width, not a limit, so a caller must pass one that fits its type: 16 for
// 64 bits, 8 for 32, 2 for a byte. The buffer holds the widest case, 16 digits and the terminator.
std::string hex(uint64_t value, int digits) {
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%0*" PRIx64, digits, value);
  return buffer;
}

// A hexadecimal word of exactly `digits` digits, or nullopt.
std::optional<uint64_t> parse_hex(const std::string& word, size_t digits) {
  // The exact length also keeps the sum below from overflowing, since callers ask for 16 digits at
  // most. Capitals are refused because hex() writes small letters; "1f" gives 1 * 16 + 15 = 31.
  if (word.size() != digits) return std::nullopt;
  uint64_t value = 0;
  for (char c : word) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(d);
  }
  return value;
}

std::optional<uint64_t> parse_unsigned(const std::string& word, uint64_t most) {
  // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum cannot wrap
  // before it is compared with `most`.
  if (word.empty() || word.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

// parse_replay() maps these words back. A mode that is neither answer is written as "none" and
// read back as 0.
const char* display_name(int display_mode) {
  if (display_mode == runtime::ANSWER_YES) return DISPLAY_WINDOWED;
  if (display_mode == runtime::ANSWER_NO) return DISPLAY_FULLSCREEN;
  return DISPLAY_NONE;
}

// "HASH globals G stats S latches L cues C slots SS..." of a check or end line.
std::string digest_words(const StateDigest& d) {
  std::string words = hex(d.whole, 16) + " globals " + hex(d.globals, 8) + " stats " +
                      hex(d.player_stats, 8) + " latches " + hex(d.key_latch, 8) + " cues " +
                      hex(d.sound_cue_flags, 8) + " slots ";
  // The slot bytes run together without separators, two digits each, so slot i starts at character
  // 2 * i; parse_digest() cuts them by that rule.
  for (uint8_t slot : d.slots) words += hex(slot, 2);
  return words;
}

// Reads back exactly what digest_words() writes, labels included. On failure `d` may be partly
// filled, so a caller must not use it after false.
bool parse_digest(std::istringstream& words, StateDigest& d) {
  std::string whole, globals, stats, latches, cues, slots, name[5];
  if (!(words >> whole >> name[0] >> globals >> name[1] >> stats >> name[2] >> latches >> name[3] >>
        cues >> name[4] >> slots))
    return false;
  if (name[0] != "globals" || name[1] != "stats" || name[2] != "latches" || name[3] != "cues" ||
      name[4] != "slots")
    return false;
  const auto w = parse_hex(whole, 16);
  const auto g = parse_hex(globals, 8);
  const auto s = parse_hex(stats, 8);
  const auto l = parse_hex(latches, 8);
  const auto c = parse_hex(cues, 8);
  // The length test makes each substr() below stay inside the word and proves there is one byte
  // for every slot.
  if (!w || !g || !s || !l || !c || slots.size() != 2 * d.slots.size()) return false;
  d.whole = *w;
  d.globals = static_cast<uint32_t>(*g);
  d.player_stats = static_cast<uint32_t>(*s);
  d.key_latch = static_cast<uint32_t>(*l);
  d.sound_cue_flags = static_cast<uint32_t>(*c);
  for (size_t i = 0; i < d.slots.size(); ++i) {
    const auto byte = parse_hex(slots.substr(2 * i, 2), 2);
    if (!byte) return false;
    d.slots[i] = static_cast<uint8_t>(*byte);
  }
  std::string extra;
  // A word left over after the slots makes the line bad.
  return !(words >> extra);
}

}  // namespace

// ---- hashing ----

StateDigest digest_state(const world::Game& game, uint64_t frame) {
  // The whole hash decides whether two states agree, and it covers the frame number too, so a
  // digest can be compared only with one taken for the same pass. The smaller hashes serve to say
  // where a difference lies.
  const std::string dump = state_json(game, frame);
  StateDigest d;
  d.whole = hash64(dump);
  std::string_view rest = dump;
  for (size_t line = 0; line < DUMP_LINES && !rest.empty(); ++line) {
    const size_t end = rest.find('\n');
    const std::string_view text = rest.substr(0, end);
    // The last line may lack a newline. Without this case, npos + 1 would wrap to 0 and the same
    // line would be taken again as the next one.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line == GLOBALS_LINE) d.globals = hash32(text);
    if (line == PLAYER_STATS_LINE) d.player_stats = hash32(text);
    if (line == KEY_LATCH_LINE) d.key_latch = hash32(text);
    if (line == SOUND_CUE_FLAGS_LINE) d.sound_cue_flags = hash32(text);
    // One byte per slot keeps check lines short, at the price that two different slot lines share
    // a byte about once in 256 times. That is why verification compares the whole hash first.
    if (line >= FIRST_SLOT_LINE)
      d.slots[line - FIRST_SLOT_LINE] = static_cast<uint8_t>(hash64(text));
  }
  return d;
}

// Meant for two digests whose whole hashes already differ: it names the parts and never answers
// "equal". Ten differing slots 0 to 9 give "entity slots 0, 1, 2, 3, 4, 5, 6, 7 and 2 more".
std::string describe_difference(const StateDigest& recorded, const StateDigest& played) {
  std::string parts;
  const auto add = [&parts](const std::string& part) {
    parts += (parts.empty() ? "" : ", ") + part;
  };
  if (recorded.globals != played.globals) add("globals");
  if (recorded.player_stats != played.player_stats) add("player stats");
  if (recorded.key_latch != played.key_latch) add("key latches");
  if (recorded.sound_cue_flags != played.sound_cue_flags) add("sound cue flags");
  std::string slots;
  int differing = 0;
  for (int slot = 0; slot < world::ENTITY_SLOTS; ++slot) {
    if (recorded.slots[slot] == played.slots[slot]) continue;
    if (differing < MOST_SLOTS_NAMED) slots += (differing ? ", " : " ") + std::to_string(slot);
    ++differing;
  }
  if (differing > MOST_SLOTS_NAMED)
    slots += " and " + std::to_string(differing - MOST_SLOTS_NAMED) + " more";
  if (differing) add((differing == 1 ? "entity slot" : "entity slots") + slots);
  if (parts.empty()) add("entity table");  // a slot whose one-byte digest happens to agree
  return parts;
}

// Streamed through one small buffer: the level is half a megabyte, read before every run.
uint64_t level_file_hash(const std::string& path) {
  constexpr size_t CHUNK = 64 * 1024;
  const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                       &XXH3_freeState);
  // A file that cannot be opened ends with the same value, the hash of no bytes, since the loop
  // below is then never entered. There is no separate error result.
  if (!state || XXH3_64bits_reset(state.get()) == XXH_ERROR) return hash64({});
  std::ifstream file(path, std::ios::binary);
  std::vector<char> chunk(CHUNK);
  while (file) {
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read usually comes up short and sets the fail bit, yet its bytes still count, hence
    // gcount() and not the chunk size. A file of 150000 bytes is hashed as 65536, 65536 and 18928.
    XXH3_64bits_update(state.get(), chunk.data(), static_cast<size_t>(file.gcount()));
  }
  return XXH3_64bits_digest(state.get());
}

uint32_t clock_seed() {
  // The cast keeps the low 32 bits of the tick count, the part that changes fastest.
  return static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// ---- recording ----

void ReplayRecorder::write_header(const ReplayHeader& header) {
  // The magic must be the first line, and each header field is a "#" line of its own, as
  // parse_replay() expects. The flush puts the header in the file before the first pass is
  // recorded.
  out_ << REPLAY_MAGIC << "\n# version " << VERSION << "\n# seed " << header.seed << "\n# display "
       << display_name(header.display_mode) << "\n# level " << hex(header.level_hash, 16) << '\n';
  out_.flush();
}

void ReplayRecorder::record_keys(uint64_t pass, const runtime::KeySet& keys) {
  // Writes a line when the keys change, not for each pass: a key held from pass 10 through 50
  // gives one line at 10 and one at 51. keys_written_ forces the first line even if no key is
  // down.
  if (keys_written_ && keys == keys_) return;
  keys_ = keys;
  keys_written_ = true;
  out_ << script_line(pass, keys) << '\n';
}

void ReplayRecorder::record_completed_pass(uint64_t pass, const world::Game& game) {
  // An event line marks a change of last_event, and verify_run() carries the code forward until
  // the next one. The line comes before the check of the same pass, whose digest was taken with
  // that event in place.
  if (game.last_event != last_event_) {
    last_event_ = game.last_event;
    out_ << "# event " << pass << ' ' << last_event_ << '\n';
  }
  if (pass % REPLAY_CHECK_INTERVAL == 0) {
    out_ << "# check " << pass << ' ' << digest_words(digest_state(game, pass)) << '\n';
    // Flushing at each check means that an interrupted recording can still be verified up to the
    // last check written out.
    out_.flush();
  }
}

// The final pass may already have a check line from record_completed_pass(); parse_replay() merges
// the two.
void ReplayRecorder::finish(uint64_t completed, const world::Game& game) {
  out_ << "# end " << completed << ' ' << digest_words(digest_state(game, completed)) << '\n';
  out_.flush();
}

// The caller numbers runs from 2, since the first has no run line, and must have finished the run
// before: load_replay_runs() refuses a run that begins before the previous end line.
void ReplayRecorder::begin_run(uint64_t run, uint32_t seed) {
  out_ << "# run " << run << " seed " << seed << '\n';
  out_.flush();
  keys_ = runtime::KeySet{};
  // Each run is parsed on its own, so its first pass must state its keys again even if they did
  // not change across the restart.
  keys_written_ = false;
  last_event_ = 0;  // a new game's
}

// ---- reading ----

namespace {

// A replay's text read into `replay`; errors name `path` and the line.
bool parse_replay(const std::string& text, const std::string& path, Replay& replay,
                  std::string& error) {
  std::istringstream in(text);
  std::string line;
  bool seed = false, display = false, level = false;
  int number = 0;
  const auto fail = [&](const std::string& what) {
    error = path + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && line != REPLAY_MAGIC)
      return fail(std::string("not a replay (its first line is not \"") + REPLAY_MAGIC + "\")");
    std::istringstream words(line);
    std::string hash_mark, keyword;
    // Lines that do not start with a separate "#" are skipped here and left to replay.keys.parse()
    // at the end, which reads the same text. Unknown keywords are passed over too.
    if (!(words >> hash_mark) || hash_mark != "#" || !(words >> keyword)) continue;
    if (replay.has_end && (keyword == "check" || keyword == "end" || keyword == "event"))
      return fail("'" + keyword + "' after the end line");
    if (keyword == "version") {
      std::getline(words >> std::ws, replay.version);
    } else if (keyword == "seed") {
      std::string word, extra;
      words >> word;
      const auto value = parse_unsigned(word, UINT32_MAX);
      if (!value || (words >> extra)) return fail("bad seed '" + word + "'");
      replay.header.seed = static_cast<uint32_t>(*value);
      seed = true;
    } else if (keyword == "display") {
      std::string word;
      words >> word;
      if (word == DISPLAY_WINDOWED)
        replay.header.display_mode = runtime::ANSWER_YES;
      else if (word == DISPLAY_FULLSCREEN)
        replay.header.display_mode = runtime::ANSWER_NO;
      else if (word == DISPLAY_NONE)
        replay.header.display_mode = 0;
      else
        return fail("bad display mode '" + word + "'");
      display = true;
    } else if (keyword == "level") {
      std::string word;
      words >> word;
      const auto value = parse_hex(word, 16);
      if (!value) return fail("bad level hash '" + word + "'");
      replay.header.level_hash = *value;
      level = true;
    } else if (keyword == "event") {
      std::string pass_word, code_word;
      words >> pass_word >> code_word;
      const auto pass = parse_unsigned(pass_word, UINT64_MAX / 2);
      char* end = nullptr;
      // The code is signed, so strtol() is used and not parse_unsigned(). `end` must reach the end
      // of the word, which refuses "12x", and the range test matters where long is wider than 32
      // bits.
      const long code = std::strtol(code_word.c_str(), &end, 10);
      if (!pass || code_word.empty() || *end != '\0' || code < INT32_MIN || code > INT32_MAX)
        return fail("bad event line");
      // Passes must rise strictly, because verify_run() walks the events with one cursor and does
      // not look back.
      if (!replay.events.empty() && *pass <= replay.events.back().first)
        return fail("event of pass " + pass_word + " out of order");
      replay.events.emplace_back(*pass, static_cast<int32_t>(code));
    } else if (keyword == "check" || keyword == "end") {
      std::string pass_word;
      words >> pass_word;
      const auto pass = parse_unsigned(pass_word, UINT64_MAX / 2);
      ReplayCheck check;
      if (!pass || !parse_digest(words, check.digest)) return fail("bad " + keyword + " line");
      check.pass = *pass;
      // Checks must rise strictly as well. The one exception is an end line on the pass of the
      // last check: with a check at 600, "end 600" is accepted and "check 600" is not.
      if (!replay.checks.empty() && check.pass <= replay.checks.back().pass &&
          !(keyword == "end" && check.pass == replay.checks.back().pass))
        return fail(keyword + " of pass " + pass_word + " out of order");
      if (keyword == "end" && !replay.checks.empty() && check.pass == replay.checks.back().pass) {
        replay.checks.back() = check;  // ended right on a check: one comparison does for both
      } else {
        replay.checks.push_back(check);
      }
      replay.has_end = keyword == "end";
    }
  }
  if (number == 0) {
    number = 1;
    return fail("empty, not a replay");
  }
  if (!seed || !display || !level) return fail("the header lacks its seed, display or level");
  // From here on checks is not empty, which verify_run() needs when it takes checks.back().
  if (replay.checks.empty()) return fail("no check or end line: nothing to verify");
  return replay.keys.parse(text, path, error);
}

// ---- several runs in one file ----

constexpr char RUN_KEYWORD[] = "run";
constexpr size_t RUN_UNSET = static_cast<size_t>(-1);

// The keyword of a "# KEYWORD ..." line, or empty.
std::string comment_keyword(const std::string& line) {
  std::istringstream words(line);
  std::string hash_mark, keyword;
  // The same test as in parse_replay(); the two must agree, or a line could count as a header or
  // check line in one place and not in the other.
  if (!(words >> hash_mark) || hash_mark != "#" || !(words >> keyword)) return {};
  return keyword;
}

// These are the lines run_text() lends from the first run to the later ones, so a new header field
// must be added here as well.
bool is_header_keyword(const std::string& keyword) {
  return keyword == "version" || keyword == "seed" || keyword == "display" || keyword == "level";
}

struct RunStart {
  size_t line = 0;  // index of its "# run" line
  uint32_t seed = 0;
};

// The piece after the last newline is kept even if empty: "a\nb\n" gives "a", "b" and "". Joining
// the pieces with newlines therefore restores the text exactly.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(text.substr(begin, end - begin));
  lines.push_back(text.substr(begin));
  return lines;
}

// The text of one run: its own lines and the first run's header lines (the seed line saying
// `seed`) in their places, every other line blank, so that errors keep their line numbers.
std::string run_text(const std::vector<std::string>& lines, size_t first_run_end, size_t begin,
                     size_t end, std::optional<uint32_t> seed) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool own = i >= begin && i < end;
    const std::string keyword = i < first_run_end ? comment_keyword(lines[i]) : std::string{};
    if (own || i == 0) {
      text += lines[i];
    } else if (i < first_run_end && is_header_keyword(keyword)) {
      // The run's own seed replaces the first run's, so header.seed is right for each run, while
      // display and level are shared by the whole file.
      text += keyword == "seed" && seed ? "# seed " + std::to_string(*seed) : lines[i];
    }
    if (i + 1 < lines.size()) text += '\n';
  }
  return text;
}

bool has_check_line(const std::vector<std::string>& lines, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    const std::string keyword = comment_keyword(lines[i]);
    if (keyword == "check" || keyword == "end") return true;
  }
  return false;
}

}  // namespace

// Reads a file of one run. "# run" lines mean nothing to parse_replay(), so checks of a second run
// are refused as coming after the end line.
bool load_replay(const std::string& path, Replay& replay, std::string& error) {
  std::string text;
  return read_script_text(path, text, error) && parse_replay(text, path, replay, error);
}

// Finds the run lines first, then parses each run from a text of its own. On failure `runs` may
// already hold the runs parsed before the error.
bool load_replay_runs(const std::string& path, std::vector<Replay>& runs, std::string& error) {
  std::string text;
  if (!read_script_text(path, text, error)) return false;
  const std::vector<std::string> lines = split_lines(text);
  std::vector<RunStart> starts;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (comment_keyword(lines[i]) != RUN_KEYWORD) continue;
    std::istringstream words(lines[i]);
    std::string hash_mark, keyword, number, seed_word, seed, extra;
    words >> hash_mark >> keyword >> number >> seed_word >> seed;
    const auto run = parse_unsigned(number, UINT64_MAX / 2);
    const auto value = parse_unsigned(seed, UINT32_MAX);
    const std::string where = path + ":" + std::to_string(i + 1) + ": ";
    if (!run || seed_word != "seed" || !value || (words >> extra)) {
      error = where + "bad run line (# run N seed S)";
      return false;
    }
    // The first run has no run line, so the first one found must say 2 (0 + 2), the next 3,
    // without gaps or repeats.
    if (*run != starts.size() + 2) {
      error = where + "run " + number + " out of order";
      return false;
    }
    starts.push_back({i, static_cast<uint32_t>(*value)});
  }
  const size_t first_end = starts.empty() ? lines.size() : starts.front().line;
  runs.assign(1, Replay{});
  if (!parse_replay(run_text(lines, first_end, 0, first_end, std::nullopt), path, runs[0], error))
    return false;
  for (size_t r = 0; r < starts.size(); ++r) {
    const size_t begin = starts[r].line + 1;
    const size_t end = r + 1 < starts.size() ? starts[r + 1].line : lines.size();
    // One run is added per turn of this loop, so runs.back() is the run just before this start.
    // Each run but the last must therefore have its end line.
    if (!runs.back().has_end) {
      error = path + ":" + std::to_string(starts[r].line + 1) + ": run " +
              std::to_string(r + 2) + " begins before the end line of run " +
              std::to_string(r + 1);
      return false;
    }
    const bool last = r + 1 == starts.size();
    if (last && !has_check_line(lines, begin, end)) break;  // cut short: nothing to verify
    Replay run;
    if (!parse_replay(run_text(lines, first_end, begin, end, starts[r].seed), path, run, error))
      return false;
    runs.push_back(std::move(run));
  }
  return true;
}

// A recorded "none" is stored as 0 and handed to start_up() as ANSWER_CANCEL; the other two modes
// are already answers.
int replay_display_answer(const Replay& replay) {
  return replay.header.display_mode != 0 ? replay.header.display_mode : runtime::ANSWER_CANCEL;
}

// ---- verifying ----

namespace {

struct Desync {
  uint64_t pass = 0;
  std::string what;
};

// Plays one run from the tables it starts with; the first check that differs, or nothing.
std::optional<Desync> verify_run(Replay& replay, world::Game& game, runtime::Runtime& rt,
                                 bool started, uint64_t& completed) {
  completed = 0;
  size_t next_event = 0;
  size_t next_check = 0;
  if (started) {
    for (uint64_t pass = 1; pass <= replay.last_pass(); ++pass) {
      // Keys go in before the pass, as they did when it was recorded.
      rt.set_scripted_keys(replay.keys.keys_for(pass));
      // A pass that returns false is not counted as completed, so a run that stops early is caught
      // after the loop.
      if (!run_frame_pass(game, rt)) break;
      completed = pass;
      // The window events the recording saw; none come headless.
      int32_t event = next_event ? replay.events[next_event - 1].second : 0;
      // With events (5, 3) and (9, 4), passes 1 to 4 get code 0, passes 5 to 8 get 3 and later
      // ones 4.
      while (next_event < replay.events.size() && replay.events[next_event].first <= pass)
        event = replay.events[next_event++].second;
      // Must be set after the pass and before the digest, the state in which the recorder took its
      // own.
      game.last_event = event;
      if (replay.checks[next_check].pass != pass) continue;
      const StateDigest played = digest_state(game, pass);
      const StateDigest& recorded = replay.checks[next_check].digest;
      if (played.whole != recorded.whole) return Desync{pass, describe_difference(recorded, played)};
      ++next_check;
    }
  }
  // Also reached when start-up failed, with completed still 0. The pass reported is that of the
  // first check not met.
  if (completed != replay.last_pass()) {
    return Desync{replay.checks[next_check].pass,
                  "the run ended after pass " + std::to_string(completed)};
  }
  if (completed == 0) {  // nothing played: the end line holds the state after start-up
    const StateDigest played = digest_state(game, 0);
    if (played.whole != replay.checks.back().digest.whole)
      return Desync{0, describe_difference(replay.checks.back().digest, played)};
  }
  return std::nullopt;
}

}  // namespace

int verify_replay(const std::string& path, const std::string& level_path, std::ostream& out,
                  std::ostream& err) {
  std::vector<Replay> runs;
  std::string error;
  if (!load_replay_runs(path, runs, error)) {
    err << "torvane: " << error << "\n";
    return EXIT_USAGE;
  }
  const Replay& first = runs.front();
  // Comparing the first run is enough, because run_text() gives the later runs the same level
  // line.
  if (level_file_hash(level_path) != first.header.level_hash) {
    err << path << ": recorded on another level\n";
    return EXIT_DESYNC;
  }
  runtime::RulesOnlyRuntime rt(level_path);
  rt.set_seed(first.header.seed);
  rt.init_runtime();
  auto game = std::make_unique<world::Game>();  // large: the level map alone is half a megabyte
  // Start-up happens once for the whole file. The runs then share one game and one runtime and are
  // played in order, as in the recorded session.
  const bool started = start_up(*game, rt, replay_display_answer(first));
  uint64_t total = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    if (r > 0) {  // as play again begins a run
      // Must keep the order of begin_new_run(), tables and then seed; a change to one belongs in
      // the other, or later runs will not match their recordings.
      build_new_game_tables(*game);
      rt.set_seed(runs[r].header.seed);
    }
    uint64_t completed = 0;
    // The first desync ends the verification, since the runs after it would start from a runtime
    // that has already diverged.
    if (const auto desync = verify_run(runs[r], *game, rt, started, completed)) {
      err << path << ": desync ";
      if (runs.size() > 1) err << "in run " << r + 1 << ' ';
      err << "at pass " << desync->pass << " (" << desync->what << ")\n";
      return EXIT_DESYNC;
    }
    total += completed;
  }
  rt.shutdown_runtime();
  out << path << ": ";
  if (runs.size() > 1) out << runs.size() << " runs, ";
  out << total << " passes verified\n";
  return EXIT_OK;
}

}  // namespace shell
