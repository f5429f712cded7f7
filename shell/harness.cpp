// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The harness: command line, input scripts and their recording, the trace and the state dump.
#include "shell/harness.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "runtime/png_codec.h"
#include "shell/frame_loop.h"
#include "shell/key_names.h"
#include "shell/version.h"
#include "world/entity_fields.h"

namespace shell {

namespace {

constexpr int MAX_WINDOW_SCALE = 8;  // 6400 x 4608: beyond any screen there is

// Names stand here in upper case because key_code upper-cases the script's word before comparing;
// a name with a lower-case letter in either table would match nothing.
struct NamedKey {
  const char* name;
  int code;
};
// The rules' keys first (a recording names only these and codes), then the play session's.
constexpr NamedKey NAMED_KEYS[] = {{"W", runtime::SCAN_W},          {"A", runtime::SCAN_A},
                                   {"S", runtime::SCAN_S},          {"D", runtime::SCAN_D},
                                   {"E", runtime::SCAN_E},          {"SPACE", runtime::SCAN_SPACE},
                                   {"ESCAPE", runtime::SCAN_ESCAPE}};
// These names are only read. put_script_line walks NAMED_KEYS alone, so one of these keys in a
// written line comes out as its scan code, which key_code reads back just as well.
constexpr NamedKey SESSION_KEY_NAMES[] = {{"P", runtime::SCAN_P},
                                          {"ENTER", runtime::SCAN_ENTER},
                                          {"M", runtime::SCAN_M},
                                          {"MINUS", runtime::SCAN_MINUS},
                                          {"PLUS", runtime::SCAN_EQUALS},
                                          {"KP_MINUS", runtime::SCAN_KEYPAD_MINUS},
                                          {"KP_PLUS", runtime::SCAN_KEYPAD_PLUS},
                                          {"KP_ENTER", runtime::SCAN_KEYPAD_ENTER},
                                          {"F11", runtime::SCAN_F11},
                                          {"ALT", runtime::SCAN_LEFT_ALT},
                                          {"START", runtime::SCAN_PAD_START}};

// The cast to unsigned char is needed because toupper is undefined for a negative char, which a
// byte above 127 can be.
std::string upper(std::string_view text) {
  std::string name(text);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Both lists are text for parse_line's error message and are kept by hand: a name added to the
// tables above has to be added here too, or players are not told of it.
constexpr char KNOWN_KEYS[] =
    "W A S D E SPACE ESCAPE, P ENTER KP_ENTER M MINUS PLUS KP_MINUS KP_PLUS F11 ALT START, or "
    "1..255";
constexpr char EVERY_KEY_NAMED[] =
    "W A S D E SPACE ESCAPE, P ENTER KP_ENTER M MINUS PLUS KP_MINUS KP_PLUS F11 ALT START, any "
    "other key by its name (J, UP, F1, PAD_A...), or 1..255";
// The length is tested before the value is computed, and leading zeros count towards it: 007 is
// key 7, but 0007 is refused.
constexpr size_t MOST_KEY_DIGITS = 3;    // 255
constexpr size_t MOST_PASS_DIGITS = 18;  // below 2^63, whatever a pass adds to it

// An empty word counts as all digits here, so callers that need at least one digit test for
// emptiness themselves.
bool all_digits(std::string_view word) {
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Expects digits only and does not check for overflow, so callers limit the length first. For 255
// the value goes 2, 25, 255.
uint64_t decimal(std::string_view digits) {
  uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<uint64_t>(c - '0');
  return value;
}

// A key of a script line: a name or a scan code 1..255; -1 when it is neither. Only the
// player's scripts name every key (a replay names the rules' keys and the session's).
int key_code(std::string_view word, bool every_key_named) {
  // Case does not matter in a script: w and W, or Space and SPACE, find the same entry.
  const std::string name = upper(word);
  for (const NamedKey& key : NAMED_KEYS) {
    if (name == key.name) return key.code;
  }
  for (const NamedKey& key : SESSION_KEY_NAMES) {
    if (name == key.name) return key.code;
  }
  if (word.empty()) return -1;
  // One character that is not a digit makes the whole word a name, so 12A is looked up as a name
  // or refused, never read as 12.
  if (!all_digits(word))
    return every_key_named ? key_by_name(name) : -1;  // a digit is never a name
  if (word.size() > MOST_KEY_DIGITS) return -1;
  const int code = static_cast<int>(decimal(word));
  // Three digits can still be too large, as 256 is, and 0 stands for no key. The range matters
  // because parse_line uses the code as an index into a KeySet.
  return (code >= 1 && code < runtime::SCAN_CODES) ? code : -1;
}

// The length test comes before decimal so that the sum cannot wrap. A well-formed 0 is stored in
// pass and still gives false, so pass is to be used only after true.
bool parse_pass(std::string_view word, uint64_t& pass) {
  if (word.empty() || word.size() > MOST_PASS_DIGITS || !all_digits(word)) return false;
  pass = decimal(word);
  return pass >= 1;
}

// The carriage return is in the list so that a script with CR LF line ends reads the same: parse
// splits at the line feed alone, and the leftover character would otherwise stick to the last
// key's name.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// ---- a tiny JSON writer: the numbers must come out exactly as the fields hold them ----

void put(std::string& out, const char* text) { out += text; }

// JSON has no way to write infinity or NaN, so such a value becomes null and the dump stays
// readable by a parser.
void put_number(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The longest text this format gives for a float is about 15 characters, as in -1.17549435e-38,
  // so 32 bytes leave room. Nine significant digits tell any two floats apart: 0.1f comes out as
  // 0.100000001.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));  // reads back exactly
  out += buffer;
}

// A float argument picks the plain function above. A double would land here instead and lose
// digits, as to_string gives it six decimals, so floating fields have to be float.
template <typename Integer>
void put_number(std::string& out, Integer value) {
  out += std::to_string(value);
}

// Writes bare values in the order for_each_field visits them, without names or brackets.
// put_state_json lists the names once from the same walk, which is what ties each position to its
// field.
template <typename Record>
void put_fields(std::string& out, const Record& record) {
  bool first = true;
  world::for_each_field(record, [&](const char*, const auto& field) {
    if (!first) out += ',';
    first = false;
    put_number(out, +field);  // unary + widens 8-bit fields to print as numbers
  });
}

// Shared by the state dump and the trace, so a field added, renamed or moved here changes the text
// of both, and anything that compares such texts with older ones will see a difference.
void put_globals(std::string& out, const world::Game& game) {
  out += "{\"scroll_position\":";
  put_number(out, game.scroll_position);
  out += ",\"next_column_at\":";
  put_number(out, game.next_column_at);
  out += ",\"map_column\":";
  put_number(out, game.map_column);
  out += ",\"fire_cooldown\":";
  put_number(out, game.fire_cooldown);
  out += ",\"charge_timer\":";
  put_number(out, game.charge_timer);
  out += ",\"charge_ready\":";
  put_number(out, game.charge_ready);
  out += ",\"exhaust_counter\":";
  put_number(out, game.exhaust_counter);
  out += ",\"display_mode\":";
  put_number(out, game.display_mode);
  out += ",\"last_event\":";
  put_number(out, game.last_event);
  out += '}';
}

void put_player_stats(std::string& out, const world::PlayerStats& s) {
  out += "{\"powerup_shown\":";
  put_number(out, s.powerup_shown);
  out += ",\"powerup_selected\":";
  put_number(out, s.powerup_selected);
  out += ",\"ship_speed\":";
  put_number(out, s.ship_speed);
  out += ",\"fire_delay\":";
  put_number(out, s.fire_delay);
  out += ",\"shot_damage\":";
  put_number(out, s.shot_damage);
  out += ",\"shot_count\":";
  put_number(out, s.shot_count);
  out += ",\"bomb_count\":";
  put_number(out, s.bomb_count);
  out += '}';
}

// The cast to int makes flags and small integers print as numbers whatever their element type; an
// array without elements gives [].
template <typename Array>
void put_array(std::string& out, const Array& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    put_number(out, static_cast<int>(values[i]));
  }
  out += ']';
}

}  // namespace

// Returns -1 when the game should go on, and otherwise the exit code to leave with. Most options
// are bound straight to their fields, so after an error some fields may already be changed and
// options should not be used.
int parse_command_line(int argc, char** argv, Options& options) {
  CLI::App app{"Torvane 2022: a horizontally scrolling shoot-'em-up.", "torvane"};
  app.set_version_flag("--version", VERSION_TEXT);
  auto* windowed =
      app.add_flag("--windowed", options.windowed, "Skip the display question: play in a window");
  auto* fullscreen = app.add_flag("--fullscreen", options.fullscreen,
                                  "Skip the display question: play full screen");
  auto* headless = app.add_flag("--headless", options.headless,
                                "No window, display, audio device or message box");
  // An exclusion works in both directions, so each pair is stated once and the order on the
  // command line does not matter. --headless with --windowed is allowed, as both give the same
  // display answer.
  windowed->excludes(fullscreen);
  headless->excludes(fullscreen);
  app.add_option("--frames", options.frames, "Leave after N complete passes")
      ->check(CLI::PositiveNumber);
  auto* seed = app.add_option("--seed", options.seed, "Seed of the random draws (unsigned 32-bit)");
  auto* input =
      app.add_option("--input", options.input, "Keyboard from a script instead of the keyboard")
          ->check(CLI::ExistingFile);
  auto* record = app.add_option("--record", options.record,
                                "Write a replay: the seed, the level and the keys of every pass");
  app.add_option("--dump-state", options.dump_state, "At exit, write the whole state as JSON");
  app.add_option("--trace", options.trace, "Write one JSON line per completed pass");
  app.add_option("--screenshot", options.screenshot, "At exit, write the back buffer as PNG");
  app.add_flag("--unpaced", options.unpaced, "Never wait for the frame pace");
  app.add_flag("--mute", options.mute, "No audio output");
  auto* replay = app.add_option("--replay", options.replay,
                                "Play a recorded replay with its seed and keys, then quit")
                     ->check(CLI::ExistingFile);
  auto* verify = app.add_option("--verify-replay", options.verify_replay,
                                "Check a replay headless against its check lines")
                     ->check(CLI::ExistingFile);
  auto* practice =
      app.add_option("--practice", options.practice,
                     "Play on from where a recorded run (FILE, else the best kept run) first "
                     "reached COLUMN (1..512)")
          ->type_name("[FILE:]COLUMN");
  // A replay brings its own seed and keys, so neither may be given beside it. --record stays
  // possible with --replay but not with --verify-replay.
  for (auto* played : {replay, verify}) played->excludes(seed)->excludes(input);
  verify->excludes(replay)->excludes(record);
  practice->excludes(seed)->excludes(replay)->excludes(verify);
  app.add_option("--data-dir", options.data_dir, "Read data/, img/ and sound/ from this folder")
      ->check(CLI::ExistingDirectory);
  auto* scale =
      app.add_option("--scale", options.scale,
                     "Window picture scaled by a whole number 1..8 (lowered to fit the desktop)")
          ->check(CLI::Range(1, MAX_WINDOW_SCALE));
  app.add_flag("--desktop-fullscreen", options.desktop_fullscreen,
               "Skip the display question: full screen at the desktop's resolution")
      ->excludes(windowed)
      ->excludes(headless);
  // The option is read as text first, because the enum value is known only after parsing; the loop
  // below turns the name into options.scaling.
  std::string scaling_name;
  auto* scaling =
      app.add_option("--scaling", scaling_name,
                     "How the picture grows to a larger screen or window: fill (the largest size "
                     "of its shape, crisp blocks), whole (whole factors only) or auto (fill where "
                     "whole factors leave over a quarter of the height black)")
          ->check(CLI::IsMember(std::vector<std::string>(std::begin(runtime::SCALING_NAMES),
                                                         std::end(runtime::SCALING_NAMES))));
  app.add_flag("--no-gamepad", options.no_gamepad, "Play with the keyboard only");
  app.add_flag("--no-auto-pause", options.no_auto_pause,
               "Keep playing when the window loses the input focus (P still pauses)");
  auto* volume =
      app.add_option("--volume", options.volume,
                     "Sound level at start, 0..100 percent of the mix (- + M change it in play)")
          ->check(CLI::Range(0, 100));
  auto* no_user_files =
      app.add_flag("--no-user-files", options.no_user_files,
                   "Read and write nothing of the player's: no settings.conf, no kept runs "
                   "(headless runs, verification and tests never do)");
  auto* watch_best = app.add_flag("--watch-best", options.watch_best,
                                  "Watch the best run kept on this level, then quit");
  watch_best->excludes(replay)
      ->excludes(verify)
      ->excludes(seed)
      ->excludes(input)
      ->excludes(headless)
      ->excludes(no_user_files);
  app.add_flag("--recent-runs", options.recent_runs,
               "List the kept runs (date, distance, time and replay file) and quit")
      ->excludes(watch_best)
      ->excludes(no_user_files);
  app.footer(
      "Settings: P (or the pad's Start) pauses and opens the menu: Controls (keys and pad "
      "buttons for every action, turbo fire), Sound (volume, music, effects, mute), Display "
      "(window scale, full screen, pause when the window is left, what to do at start). They "
      "are kept in $XDG_CONFIG_HOME/torvane/settings.conf (~/.config/torvane/ when unset); an "
      "option given here wins for the run and is not written. Every run is kept when it ends: "
      "the best on each level and the last 20 runs, as replays in $XDG_DATA_HOME/torvane/ "
      "(~/.local/share/torvane/ when unset); when the ship is lost the game says how far the "
      "run went and the best, and the menu's Watch best run and Recent runs show them again. "
      "Once the ship is lost, R rewinds ten seconds and the player plays on from there; T (the "
      "pad's Back) takes a watched replay over; the menu's Practice and --practice play on from "
      "where the best "
      "(or a recording) reached a column. See torvane(6).");
  // Help and version requests are exceptions derived from ParseError, so they must be caught
  // first; otherwise asking for help would be reported as a usage error. For them app.exit prints
  // the text and gives the exit code of a success.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    for (char& c : message) {
      if (c == '\n') c = ' ';  // one line
    }
    std::cerr << "torvane: " << message << "\n";
    return EXIT_USAGE;
  }
  // The counts are known only after parsing. These flags let take_settings tell an option given
  // with its default value from one left out, so that --volume wins even when it names the
  // default.
  options.scale_given = scale->count() > 0;
  options.volume_given = volume->count() > 0;
  options.scaling_given = scaling->count() > 0;
  // The position of a name becomes the enum value, so SCALING_NAMES has to keep the order of
  // Scaling. Without --scaling no name matches and the default in options stays.
  for (size_t i = 0; i < std::size(runtime::SCALING_NAMES); ++i) {
    if (scaling_name == runtime::SCALING_NAMES[i])
      options.scaling = static_cast<runtime::Scaling>(i);
  }
  // Refused before anything is played or written, not found unwritable at the end.
  if (!options.screenshot.empty() && !runtime::png_writer_present()) {
    std::cerr << "torvane: --screenshot: this build writes no pictures\n";
    return EXIT_USAGE;
  }
  return -1;
}

// A verification counts as headless here even when --headless was not given, so its outcome cannot
// depend on the player's settings.
bool uses_user_files(const Options& options) {
  return !options.no_user_files && !options.headless && options.verify_replay.empty();
}

// Must run after parse_command_line, which sets the given flags, and before display_answer, which
// reads the window and full-screen flags filled in here.
void take_settings(const Settings& settings, Options& options) {
  if (!options.scale_given) options.scale = settings.scale;
  if (!options.volume_given) options.volume = settings.volume;
  if (!options.scaling_given) options.scaling = settings.scaling;
  // The option can only switch the automatic pause off, so it needs no given flag: when it is set
  // the setting is not looked at, and otherwise the setting is copied with its sense turned round.
  if (!options.no_auto_pause) options.no_auto_pause = !settings.auto_pause;
  // Any display option on the command line decides the mode alone. Past this point at most one of
  // the two flags becomes true; with any other start setting both stay false and display_answer
  // may ask.
  if (options.windowed || options.fullscreen || options.desktop_fullscreen) return;
  options.windowed = settings.start == StartMode::WINDOW;
  options.desktop_fullscreen = settings.start == StartMode::FULL_SCREEN;
}

// The way back from take_settings: the stored settings with the values this run really uses laid
// over them. The start mode is left as stored, so a run begun with --windowed does not pass for a
// changed setting.
Settings run_settings(const Settings& settings, const Options& options) {
  Settings run = settings;
  run.scale = options.scale;
  run.volume = options.volume;
  run.scaling = options.scaling;
  run.auto_pause = !options.no_auto_pause;
  return run;
}

int display_answer(const Options& options) {
  // Headless is tested first, so a full-screen start setting taken into the options cannot turn a
  // headless run's answer into full screen.
  if (options.headless || options.windowed) return runtime::ANSWER_YES;
  if (options.fullscreen || options.desktop_fullscreen) return runtime::ANSWER_NO;
  // Reached only when neither an option nor a setting taken earlier chose a mode; a stored
  // full-screen start therefore applies to a replay as well.
  if (!options.replay.empty()) return runtime::ANSWER_YES;  // watched in a window by default
  return ASK_DISPLAY_MODE;
}

bool read_script_text(const std::string& path, std::string& text, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ":0: cannot be read";
    return false;
  }
  std::ostringstream bytes;
  // An empty file sets the fail state of bytes, as nothing was inserted, but str() still gives an
  // empty text, so it loads as a script without lines and not as an error.
  bytes << file.rdbuf();
  text = bytes.str();
  return true;
}

// Parsing starts only if the file could be read, so error holds the first failure. The last
// argument allows every key name, as this is a script of the player's.
bool InputScript::load(const std::string& path, std::string& error) {
  std::string text;
  return read_script_text(path, text, error) && parse(text, path, error, true);
}

// Takes the next word off the front of text. From " 12 W" it returns 12 and leaves " W"; when only
// blanks are left it returns an empty word, which is how parse_line knows the line is done. The
// word is a view into the caller's characters, so it must not outlive them.
std::string_view take_word(std::string_view& text) {
  size_t begin = 0;
  while (begin < text.size() && is_blank(text[begin])) ++begin;
  size_t end = begin;
  while (end < text.size() && !is_blank(text[end])) ++end;
  const std::string_view word = text.substr(begin, end - begin);
  text.remove_prefix(end);
  return word;
}

// Stops at the first bad line, and the lines accepted before it stay in the script, so a script
// that failed to parse should be dropped. The empty key set passed on means that no key is refused
// as a play key.
bool InputScript::parse(const std::string& text, const std::string& name, std::string& error,
                        bool every_key_named) {
  std::string_view rest = text;
  for (uint64_t number = 1; !rest.empty(); ++number) {
    // Without a further line feed end is npos: substr then takes all that is left, and
    // remove_prefix needs the size instead. For "1 W\n3" the first turn removes four characters
    // and the second the last one. A final line feed adds no extra line.
    const size_t end = rest.find('\n');
    if (!parse_line(rest.substr(0, end), name, number, error, {}, every_key_named)) return false;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return true;
}

// Takes one line at a time and adds it to those already held. The entry is stored only after every
// word has passed, so a refused line leaves the script unchanged; a blank line is accepted and
// adds nothing.
bool InputScript::parse_line(std::string_view line, const std::string& name, uint64_t number,
                             std::string& error, const runtime::KeySet& recorded_never,
                             bool every_key_named) {
  const auto fail = [&](const std::string& what) {
    error = name + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  // A # starts a comment even inside a word, so "5 W#left" is read as "5 W". Without one find
  // gives npos and the whole line is kept.
  line = line.substr(0, line.find('#'));
  std::string_view word = take_word(line);
  if (word.empty()) return true;  // blank
  // Starts with no key held, so a line with a pass number alone is valid and releases everything
  // from that pass on.
  ScriptLine entry{};
  const std::string pass_word(word);
  if (!parse_pass(word, entry.pass))
    return fail("'" + pass_word + "' is not a pass number (1 or more)");
  // Passes must rise strictly, and a repeated one is refused too, because keys_for walks the lines
  // once from front to back and relies on this order.
  if (entry.pass <= last_pass())
    return fail("pass " + pass_word + " does not come after pass " + std::to_string(last_pass()));
  while (!(word = take_word(line)).empty()) {
    const int code = key_code(word, every_key_named);
    if (code < 0) {
      return fail("unknown key '" + std::string(word) + "' (" +
                  (every_key_named ? EVERY_KEY_NAMED : KNOWN_KEYS) + ")");
    }
    // Tested after the check for a negative code, which would turn into a huge index here. A key
    // named twice on a line simply sets the same bit again.
    if (recorded_never[static_cast<size_t>(code)])
      return fail("'" + std::string(word) + "' is a play key, which a recording never holds");
    entry.keys.set(static_cast<size_t>(code));
  }
  lines_.push_back(entry);
  return true;
}

// A line holds until the next one takes over: with "10 W" and "20", W is down in passes 10 to 19
// and nothing from 20 on. The position only moves forward, so passes must be asked for in rising
// order; when several lines are passed at once the last one counts. The result refers to current_,
// which a later call may overwrite.
const runtime::KeySet& InputScript::keys_for(uint64_t pass) {
  while (next_ < lines_.size() && lines_[next_].pass <= pass) current_ = lines_[next_++].keys;
  return current_;
}

// Writes the form parse_line reads, without a line end, which is left to the caller. The named
// keys come in table order and not in the order pressed: D and SPACE in pass 7 give "7 D SPACE".
void put_script_line(std::ostream& out, uint64_t pass, const runtime::KeySet& keys) {
  out << pass;
  // Each key written by name is struck from this copy, so the loop over the codes does not write
  // it a second time as a number.
  runtime::KeySet rest = keys;
  for (const NamedKey& key : NAMED_KEYS) {
    if (keys[static_cast<size_t>(key.code)]) {
      out << ' ' << key.name;
      rest.reset(static_cast<size_t>(key.code));
    }
  }
  // Starts at 1 because key_code refuses 0, and a line holding it could not be read back.
  for (int code = 1; code < runtime::SCAN_CODES; ++code) {
    if (rest[static_cast<size_t>(code)]) out << ' ' << code;
  }
}

std::string script_line(uint64_t pass, const runtime::KeySet& keys) {
  std::ostringstream line;
  put_script_line(line, pass, keys);
  return line.str();
}

std::string state_json(const world::Game& game, uint64_t frame) {
  std::string out;
  put_state_json(out, game, frame);
  return out;
}

// Replaces what out held. Every slot gets a row, free ones too, so a row's position is its slot
// number, and with one slot to a line two dumps can be compared line by line.
void put_state_json(std::string& out, const world::Game& game, uint64_t frame) {
  out.clear();  // its storage stays, for the next check line
  out += "{\"frame\":";
  put_number(out, frame);
  out += ",\n\"globals\":";
  put_globals(out, game);
  put(out, ",\n\"player_stats\":");
  put_player_stats(out, game.player_stats);
  put(out, ",\n\"key_latch\":");
  put_array(out, game.key_latch);
  put(out, ",\n\"sound_cue_flags\":");
  put_array(out, game.sound_cue_flags);
  put(out, ",\n\"entity_fields\":[");
  bool first = true;
  // Slot 0 serves only to reach the list of fields; its values are not read, and it may be free.
  world::for_each_field(game.entity_table[0], [&](const char* name, const auto&) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += name;
    out += '"';
  });
  put(out, "],\n\"entities\":[");
  for (int slot = 0; slot < world::ENTITY_SLOTS; ++slot) {
    out += slot ? ",\n[" : "\n[";
    put_fields(out, game.entity_table[slot]);
    out += ']';
  }
  put(out, "]}\n");
}

// Builds one object without any line break, so that a trace can hold one pass per line; the line
// end is not added here. Like put_state_json it clears out first and so reuses its storage.
void write_trace_json(std::string& out, const world::Game& game, uint64_t frame,
                      const runtime::PassLog& log) {
  out.clear();
  out += "{\"frame\":" + std::to_string(frame) + ",\"sounds\":[";
  for (int i = 0; i < log.sound_count; ++i) {
    if (i) out += ',';
    out += std::to_string(log.sounds[i]);
  }
  // The bracket that closes the list of sounds is at the start of both texts; a change to one has
  // to be made to the other.
  out += log.music_restart ? "],\"music_restart\":true,\"globals\":"
                           : "],\"music_restart\":false,\"globals\":";
  put_globals(out, game);
  put(out, ",\"player_stats\":");
  put_player_stats(out, game.player_stats);
  put(out, ",\"key_latch\":");
  put_array(out, game.key_latch);
  put(out, ",\"live\":[");
  // A flag is needed for the commas because slot 0 may be free; testing the slot number, as the
  // state dump does, would then put a comma before the first row.
  bool first = true;
  for (int slot = 0; slot < world::ENTITY_SLOTS; ++slot) {
    const world::Entity& e = game.entity_table[slot];
    if (e.kind == world::KIND_FREE) continue;
    out += first ? "[" : ",[";
    first = false;
    // Free slots are left out, so the position in the list no longer tells the slot and its number
    // leads the row. The values after it follow the order of the state dump's entity_fields,
    // shifted by one.
    out += std::to_string(slot) + ',';
    put_fields(out, e);
    out += ']';
  }
  put(out, "]}");
}

}  // namespace shell
