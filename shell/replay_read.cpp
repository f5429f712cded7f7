// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading a replay: one pass over its lines, each header, key, event, check, end and run line
// checked as it comes against what the recorder writes, so that the verifier's work is bounded
// by the file's size and the first bad line is named at once.
#include "shell/replay_read.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/play_session.h"

namespace shell {

namespace {

constexpr size_t MOST_DECIMAL_DIGITS = 19;  // below 2^64

std::optional<uint64_t> parse_unsigned(std::string_view word, uint64_t most) {
  if (word.empty() || word.size() > MOST_DECIMAL_DIGITS) return std::nullopt;
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

// The keys the recorder takes out of every key line it writes.
runtime::KeySet keys_never_recorded() {
  runtime::KeySet every;
  every.set();
  return every & ~without_session_keys(every);
}

// Reads a recording line by line into its runs. Each run's passes are held to what the recorder
// writes: a check every REPLAY_CHECK_INTERVAL passes, the end line less than an interval after
// the last check, keys and events no later than the next check due nor after the end.
class Reader {
 public:
  Reader(const std::string& name, bool several_runs, std::vector<Replay>& runs, std::string& error)
      : name_(name), several_runs_(several_runs), runs_(runs), error_(error) {}

  bool read(std::string_view text) {
    runs_.assign(1, Replay{});
    while (!text.empty()) {
      const size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++number_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!read_line(line)) return false;
    }
    if (number_ == 0) {
      number_ = 1;
      return fail("empty, not a replay");
    }
    if (runs_.size() == 1) return first_run_complete();
    if (run().checks.empty())
      runs_.pop_back();  // cut short before its first check: nothing to verify
    return true;
  }

 private:
  Replay& run() { return runs_.back(); }

  bool fail(const std::string& what) { return fail_at(number_, what); }
  bool fail_at(uint64_t number, const std::string& what) {
    error_ = name_ + ":" + std::to_string(number) + ": " + what;
    return false;
  }

  // The pass of the last check (the end's when it came), 0 before the first.
  uint64_t last_check() { return run().last_pass(); }
  uint64_t next_check() { return last_check() + REPLAY_CHECK_INTERVAL; }

  // False, naming the line, for a pass beyond the stated bound of play.
  bool within_bound(uint64_t pass) {
    if (pass <= MOST_REPLAY_PASSES) return true;
    return fail("pass " + std::to_string(pass) + " is beyond " + std::to_string(MOST_REPLAY_HOURS) +
                " hours of play");
  }

  bool read_line(std::string_view line) {
    if (number_ == 1) {
      if (line == REPLAY_MAGIC) return true;
      return fail(std::string("not a replay (its first line is not \"") + REPLAY_MAGIC + "\")");
    }
    std::string_view words = line;
    const std::string_view first = take_word(words);
    if (first != "#") return read_keys(line);
    const std::string_view keyword = take_word(words);
    if (run().has_end && (keyword == "check" || keyword == "end" || keyword == "event"))
      return fail("'" + std::string(keyword) + "' after the end line");
    if (keyword == "version") return read_version(words);
    if (keyword == "seed") return read_seed(words);
    if (keyword == "display") return read_display(words);
    if (keyword == "level") return read_level(words);
    if (keyword == "event") return read_event(words);
    if (keyword == "check" || keyword == "end") return read_check(std::string(keyword), line);
    if (keyword == "run" && several_runs_) return read_run(words);
    return true;  // a comment
  }

  bool read_version(std::string_view words) {
    const size_t begin = words.find_first_not_of(" \t\v\f");
    run().version = begin == std::string_view::npos ? "" : std::string(words.substr(begin));
    return true;
  }

  bool read_seed(std::string_view words) {
    const std::string_view word = take_word(words);
    const auto value = parse_unsigned(word, UINT32_MAX);
    if (!value || !take_word(words).empty()) return fail("bad seed '" + std::string(word) + "'");
    run().header.seed = static_cast<uint32_t>(*value);
    seed_ = true;
    return true;
  }

  bool read_display(std::string_view words) {
    const std::string word(take_word(words));
    const auto mode = parse_display_word(word);
    if (!mode) return fail("bad display mode '" + word + "'");
    run().header.display_mode = *mode;
    display_ = true;
    return true;
  }

  bool read_level(std::string_view words) {
    const std::string word(take_word(words));
    const auto value = parse_hex_word(word, 16);
    if (!value) return fail("bad level hash '" + word + "'");
    run().header.level_hash = *value;
    level_ = true;
    return true;
  }

  // A key line: the keys the recorder saw in a pass, written before that pass's check (the pass
  // that saw Escape, one after the end, included).
  bool read_keys(std::string_view line) {
    InputScript& keys = run().keys;
    const uint64_t before = keys.last_pass();
    if (!keys.parse_line(line, name_, number_, error_, never_recorded_)) return false;
    const uint64_t pass = keys.last_pass();
    if (pass == before) return true;  // blank
    if (!within_bound(pass)) return false;
    if (run().has_end && pass > last_check() + 1) return fail(beyond_end("keys", pass));
    if (pass > next_check())
      return fail(before_check("keys of pass " + std::to_string(pass) + " come"));
    last_keys_line_ = number_;
    return true;
  }

  bool read_event(std::string_view words) {
    const std::string_view pass_word = take_word(words);
    const std::string code_word(take_word(words));
    const auto pass = parse_unsigned(pass_word, UINT64_MAX / 2);
    char* end = nullptr;
    const long code = std::strtol(code_word.c_str(), &end, 10);
    if (!pass || code_word.empty() || *end != '\0' || code < INT32_MIN || code > INT32_MAX)
      return fail("bad event line");
    if (!within_bound(*pass)) return false;
    auto& events = run().events;
    if (!events.empty() && *pass <= events.back().first)
      return fail("event of pass " + std::string(pass_word) + " out of order");
    if (*pass > next_check())
      return fail(before_check("event of pass " + std::string(pass_word) + " comes"));
    events.emplace_back(*pass, static_cast<int32_t>(code));
    last_event_line_ = number_;
    return true;
  }

  bool read_check(const std::string& keyword, std::string_view line) {
    std::istringstream words{std::string(line)};
    std::string hash_mark, word, pass_word;
    words >> hash_mark >> word >> pass_word;
    const auto pass = parse_unsigned(pass_word, UINT64_MAX / 2);
    ReplayCheck check;
    if (!pass || !parse_digest(words, check.digest)) return fail("bad " + keyword + " line");
    check.pass = *pass;
    if (!within_bound(check.pass)) return false;
    const bool end = keyword == "end";
    // Pass 0 is before the run: only the end line of a run that never played stands there.
    if (!end && check.pass == 0) return fail("check of pass 0 is outside the run");
    Replay& replay = run();
    if (!replay.checks.empty() && check.pass <= last_check() &&
        !(end && check.pass == last_check()))
      return fail(keyword + " of pass " + pass_word + " out of order");
    if (!end && check.pass != next_check())
      return fail("check of pass " + pass_word + " out of step (the next check is of pass " +
                  std::to_string(next_check()) + ")");
    if (end && check.pass >= next_check())
      return fail("end of pass " + pass_word + " comes without the check of pass " +
                  std::to_string(next_check()));
    if (end && !ends_after_keys_and_events(check.pass)) return false;
    if (end && !replay.checks.empty() && check.pass == last_check()) {
      replay.checks.back() = check;  // ended right on a check: one comparison does for both
    } else {
      replay.checks.push_back(check);
    }
    replay.has_end = end;
    return true;
  }

  // The recorder writes no key line after the pass that ended the run, and no event after the
  // last pass completed.
  bool ends_after_keys_and_events(uint64_t end) {
    const Replay& replay = run();
    if (replay.keys.last_pass() > end + 1)
      return fail_at(last_keys_line_, beyond_end("keys", replay.keys.last_pass(), end));
    if (!replay.events.empty() && replay.events.back().first > end)
      return fail_at(last_event_line_, beyond_end("event", replay.events.back().first, end));
    return true;
  }

  std::string beyond_end(const std::string& what, uint64_t pass) {
    return beyond_end(what, pass, last_check());
  }
  static std::string beyond_end(const std::string& what, uint64_t pass, uint64_t end) {
    return what + " of pass " + std::to_string(pass) + " after the run's end (pass " +
           std::to_string(end) + ")";
  }
  std::string before_check(const std::string& what) {
    return what + " before the check of pass " + std::to_string(next_check());
  }

  // The first run closes at the first "# run" line or the end of the file: its header and at
  // least one check must have come.
  bool first_run_complete() {
    if (!seed_ || !display_ || !level_) return fail("the header lacks its seed, display or level");
    if (runs_.front().checks.empty()) return fail("no check or end line: nothing to verify");
    return true;
  }

  // "# run N seed S": the run before has ended; the next begins with the first run's header but
  // its own seed.
  bool read_run(std::string_view words) {
    const std::string number(take_word(words));
    const std::string_view seed_word = take_word(words);
    const auto run_number = parse_unsigned(number, UINT64_MAX / 2);
    const auto seed = parse_unsigned(take_word(words), UINT32_MAX);
    if (!run_number || seed_word != "seed" || !seed || !take_word(words).empty())
      return fail("bad run line (# run N seed S)");
    if (*run_number != runs_.size() + 1) return fail("run " + number + " out of order");
    if (runs_.size() == 1 && !first_run_complete()) return false;
    if (!run().has_end) {
      return fail("run " + number + " begins before the end line of run " +
                  std::to_string(runs_.size()));
    }
    Replay next;
    next.header = runs_.front().header;
    next.header.seed = static_cast<uint32_t>(*seed);
    next.version = runs_.front().version;
    runs_.push_back(std::move(next));
    last_keys_line_ = last_event_line_ = 0;
    return true;
  }

  const std::string& name_;
  const bool several_runs_;
  std::vector<Replay>& runs_;
  std::string& error_;
  const runtime::KeySet never_recorded_ = keys_never_recorded();
  uint64_t number_ = 0;                                  // the line being read, from 1
  bool seed_ = false, display_ = false, level_ = false;  // the first run's header lines came
  uint64_t last_keys_line_ = 0, last_event_line_ = 0;    // of the run being read
};

}  // namespace

bool load_replay(const std::string& path, Replay& replay, std::string& error) {
  std::string text;
  if (!read_script_text(path, text, error)) return false;
  std::vector<Replay> runs;
  if (!Reader(path, false, runs, error).read(text)) return false;
  replay = std::move(runs.front());
  return true;
}

bool load_replay_runs(const std::string& path, std::vector<Replay>& runs, std::string& error) {
  std::string text;
  return read_script_text(path, text, error) && parse_replay_runs(text, path, runs, error);
}

bool parse_replay_runs(const std::string& text, const std::string& path, std::vector<Replay>& runs,
                       std::string& error) {
  return Reader(path, true, runs, error).read(text);
}

// A recorded 0 means no answer was given, which start-up receives as ANSWER_CANCEL.
int replay_display_answer(const Replay& replay) {
  return replay.header.display_mode != 0 ? replay.header.display_mode : runtime::ANSWER_CANCEL;
}

}  // namespace shell
