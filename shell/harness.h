// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The harness around the frame loop: command line, input scripts, recording, trace, state dump.
// Players and tests use it alike; the rules never see it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime.h"
#include "shell/settings.h"
#include "shell/version.h"
#include "world/game.h"

namespace shell {

constexpr int EXIT_OK = 0;
constexpr int EXIT_NO_DISPLAY = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_WRITE_FAILED = 1;  // a file of the run could not be written in full

constexpr const char* VERSION = VERSION_TEXT;  // from the build's one version number

struct Options {
  bool windowed = false;           // skip the display question as if Yes had been answered
  bool fullscreen = false;         // ... as if No had been answered
  bool headless = false;           // no window, display, audio device or box
  std::optional<uint64_t> frames;  // leave the loop after this many complete passes
  std::optional<uint32_t> seed;
  std::string input;          // keyboard script
  std::string record;         // where to write the replay of this run
  std::string replay;         // replay to watch: its seed and keys, then quit
  std::string verify_replay;  // replay to check headless against its check lines
  std::string practice;       // "[FILE:]COLUMN": a run taken over where it reached COLUMN
  std::string dump_state;
  std::string trace;
  std::string screenshot;
  bool unpaced = false;
  bool mute = false;
  std::string data_dir;             // read data/, img/ and sound/ from here (see shell/data_dir.h)
  int scale = 1;                    // the window's picture, every game pixel a scale x scale block
  bool desktop_fullscreen = false;  // as --fullscreen, at the desktop's resolution, scaled
  runtime::Scaling scaling = runtime::Scaling::AUTO;  // how the picture grows to the screen
  bool no_gamepad = false;
  bool no_auto_pause = false;  // keep playing when the window loses the input focus
  int volume = 100;            // the sound level at start, percent of the mix's own
  bool no_user_files = false;  // read and write nothing of the player's (settings.conf)
  bool watch_best = false;     // watch the best run kept on this level (a --replay of it)
  bool recent_runs = false;    // print the kept runs (date, distance, time, file) and quit
  // Which of the options the player's settings also hold were given: those win for the run.
  bool scale_given = false;
  bool volume_given = false;
  bool scaling_given = false;
};

// Parses the command line. Returns -1 to go on, or the exit code to end with at once
// (0 after --help or --version, EXIT_USAGE after one line on stderr for a bad option).
int parse_command_line(int argc, char** argv, Options& options);

// True when the run reads and writes the player's settings: never headless, never verifying,
// never with --no-user-files.
bool uses_user_files(const Options& options);
// The player's settings for what the command line left unsaid: the window's scale, the sound
// level, the pause when the window is left, and what to do at start.
void take_settings(const Settings& settings, Options& options);
// The settings the run plays with: the player's, with the command line's choices over them.
Settings run_settings(const Settings& settings, const Options& options);

// The answer to the display question that the options imply, or ASK_DISPLAY_MODE.
int display_answer(const Options& options);

// ---- input scripts ----
// "PASS KEY KEY ...": from pass PASS on (1-based, strictly increasing) exactly these keys
// are down, until the next line. '#' starts a comment; blank lines are skipped. PASS counts
// iterations of the frame loop: without a pause each one is a pass of the rules; a paused
// iteration runs none, so a script can pause (P), wait, and resume (P again).
struct ScriptLine {
  uint64_t pass;
  runtime::KeySet keys;
};

// The next word of `text`, taken off its front (words part where a stream's >> parts them, at
// blanks, tabs and line ends); empty when none is left.
std::string_view take_word(std::string_view& text);

// The whole text of a script or replay file; on failure false with `error` = "FILE:0: ...".
bool read_script_text(const std::string& path, std::string& text, std::string& error);

class InputScript {
 public:
  // Reads a player's script (every key by its name: J, UP...); on failure returns false with
  // `error` = "FILE:LINE: what is wrong".
  bool load(const std::string& path, std::string& error);
  // Parses script text; `name` is the file name used in error messages. Without
  // `every_key_named` only the rules' and the session's keys have names (a replay's keys).
  bool parse(const std::string& text, const std::string& name, std::string& error,
             bool every_key_named = false);
  // Parses line `number` of the file `name` (a blank or comment line adds nothing); false with
  // `error` = "NAME:NUMBER: what is wrong". A key in `recorded_never` is refused: a replay's key
  // lines hold only the keys a recording holds.
  bool parse_line(std::string_view line, const std::string& name, uint64_t number,
                  std::string& error, const runtime::KeySet& recorded_never = {},
                  bool every_key_named = false);
  // The pass of the last line read, 0 before the first.
  uint64_t last_pass() const { return lines_.empty() ? 0 : lines_.back().pass; }
  // The keys down in the given pass (1-based). Passes are asked for in increasing order.
  const runtime::KeySet& keys_for(uint64_t pass);
  // True once every line has been taken: the keys stay as they are from here on.
  bool ended() const { return next_ == lines_.size(); }

 private:
  std::vector<ScriptLine> lines_;
  size_t next_ = 0;
  runtime::KeySet current_;
};

// The text of one script line for these keys, named keys first ("12 W SPACE").
std::string script_line(uint64_t pass, const runtime::KeySet& keys);
// The same line written into `out`, allocating nothing of its own.
void put_script_line(std::ostream& out, uint64_t pass, const runtime::KeySet& keys);

// ---- state as JSON ----
// The whole state: frame, globals, player stats, latches, cue flags and all 1025 slots.
std::string state_json(const world::Game& game, uint64_t frame);
// The same text into `out` (cleared first): a buffer kept between calls grows only at the first.
void put_state_json(std::string& out, const world::Game& game, uint64_t frame);
// One trace line (no line end) into `out`, which keeps its capacity from pass to pass: the
// pass's sounds and music restart, globals, stats, latches and every live slot.
void write_trace_json(std::string& out, const world::Game& game, uint64_t frame,
                      const runtime::PassLog& log);

}  // namespace shell
