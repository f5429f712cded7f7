// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Replays: what a recording writes reads back the same, one run or several; a bad file, or one
// holding what the recorder never writes, names its line; a desync names the part of the state
// that differs.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <sstream>
#include <string>
#include <vector>

#include "gameplay/fresh_game.h"
#include "runtime/temp_dir.h"
#include "shell/play_session.h"
#include "shell/replay_read.h"
#include "shell/replay_record.h"
#include "shell/state_digest.h"

namespace {

using runtime::KeySet;

// The scan codes become bit positions, hence the cast to size_t; a code listed twice changes
// nothing, and an empty list gives the empty set.
KeySet keys(std::initializer_list<int> codes) {
  KeySet set;
  for (int c : codes) set.set(static_cast<size_t>(c));
  return set;
}

// A recording of 600 passes: W from pass 1, W SPACE from 250, nothing from 400, and a window
// event after pass 10.
std::string recording(world::Game& game) {
  // The text comes to twelve lines, and the tests below count on their numbers: five header lines,
  // "1 W" on 6, the event on 7, "250 W" with SPACE on 8, the check of pass 300 on 9, "400" on 10,
  // the check of pass 600 on 11 and the end on 12. Another key change or event here shifts those
  // numbers.
  std::ostringstream out;
  shell::ReplayRecorder recorder(out);
  recorder.write_header({.seed = 4000000000u,
                         .display_mode = runtime::ANSWER_YES,
                         .level_hash = 0x0123456789abcdefull});
  for (uint64_t pass = 1; pass <= 600; ++pass) {
    KeySet down = keys({runtime::SCAN_W});
    if (pass >= 250) down.set(runtime::SCAN_SPACE);
    // Clears W as well as SPACE, so the key line of pass 400 holds the number alone; releasing
    // every key is a change that has to be written.
    if (pass >= 400) down.reset();
    recorder.record_keys(pass, down);
    // The value stays 512 from pass 10 to the end, yet the recording holds a single event line: it
    // is the change that gets noted, not each pass that still shows it.
    game.last_event = pass >= 10 ? 512 : 0;
    // Since this and last_event are all that change, a test can rebuild the state of any pass by
    // setting the two fields by hand.
    game.scroll_position = static_cast<float>(pass);  // the state moves on
    recorder.record_completed_pass(pass, game);
  }
  recorder.finish(600, game);
  return out.str();
}

TEST(Replay, RecordedFileReadsBackWithHeaderKeysEventsAndChecks) {
  auto game = fresh_game();
  const std::string text = recording(*game);
  // rfind with position 0 can match only at the start, so this tests for a prefix and does not
  // search the rest of the text.
  EXPECT_EQ(text.rfind("# torvane replay 1\n# version Torvane 2022 version 1.0\n# seed 4000000000\n"
                       "# display windowed\n# level 0123456789abcdef\n1 W\n",
                       0),
            0u)
      << text.substr(0, 200);

  runtime_test::TempDir dir;
  runtime_test::write_file(dir.file("r.replay"), text);
  shell::Replay replay;
  std::string error;
  ASSERT_TRUE(shell::load_replay(dir.file("r.replay"), replay, error)) << error;
  EXPECT_EQ(replay.header.seed, 4000000000u);
  EXPECT_EQ(replay.header.display_mode, runtime::ANSWER_YES);
  EXPECT_EQ(replay.header.level_hash, 0x0123456789abcdefull);
  EXPECT_EQ(replay.version, shell::VERSION);
  EXPECT_TRUE(replay.has_end);
  EXPECT_EQ(replay.last_pass(), 600u);
  ASSERT_EQ(replay.checks.size(), 2u);  // 300, and 600 where check and end fall together
  EXPECT_EQ(replay.checks[0].pass, 300u);
  // The game was left as pass 600 had it. Its last_event was already 512 at pass 300, so putting
  // the scroll position back is enough to get that pass's digest again.
  game->scroll_position = 300.0f;
  EXPECT_EQ(replay.checks[0].digest.whole, shell::digest_state(*game, 300).whole);
  EXPECT_EQ(replay.events, (std::vector<std::pair<uint64_t, int32_t>>{{10, 512}}));
  // No line was written for pass 249: its keys carry over from the line of pass 1 until the line
  // of pass 250 replaces them.
  EXPECT_EQ(replay.keys.keys_for(249), keys({runtime::SCAN_W}));
  EXPECT_EQ(replay.keys.keys_for(250), keys({runtime::SCAN_W, runtime::SCAN_SPACE}));
  EXPECT_EQ(replay.keys.keys_for(599), KeySet{});
}

TEST(Replay, FileThatIsNotAReplayOrIsMalformedNamesItsLine) {
  auto game = fresh_game();
  const std::string good = recording(*game);
  // Changes the first match only, in a copy of the good text. The text sought must be there:
  // otherwise find returns npos and the string's replace throws std::out_of_range.
  const auto replace = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string text;
    const char* error;
  };
  // Taken without its newline, so the case that appends it after the end line adds one itself.
  const std::string check_line =
      good.substr(good.find("# check 300"),
                  good.find('\n', good.find("# check 300")) - good.find("# check 300"));
  // Each case breaks one thing in a good recording, and its error is a piece to be found in the
  // message. The seed 4294967296 is 2^32, one more than a uint32_t holds; "zz" runs into the first
  // digest, which then is no hex number; cutting before the check of pass 300 leaves header, keys
  // and event but nothing to compare.
  const Case cases[] = {
      {"1 W\n2\n", "r.replay:1: not a replay"},
      {"", "r.replay:1: empty"},
      {replace("# seed 4000000000", "# seed 4294967296"), "r.replay:3: bad seed"},
      {replace("# seed 4000000000", "# seed"), "r.replay:3: bad seed"},
      {replace("# display windowed", "# display sideways"), "r.replay:4: bad display mode"},
      {replace("# level 0123456789abcdef", "# level 0123"), "r.replay:5: bad level hash"},
      {replace("# level 0123456789abcdef\n", ""), "the header lacks its seed, display or level"},
      {replace("\n1 W\n", "\n1 W Q\n"), "r.replay:6: unknown key 'Q'"},
      {replace("# check 300 ", "# check 300 zz"), "bad check line"},
      {replace(" globals ", " global "), "bad check line"},
      {replace("# event 10 512", "# event 10 x"), "bad event line"},
      {replace("# end 600", "# end 200"), "end of pass 200 out of order"},
      {good + check_line + "\n", "'check' after the end line"},
      {good.substr(0, good.find("# check 300")), "no check or end line: nothing to verify"},
  };
  runtime_test::TempDir dir;
  for (const Case& c : cases) {
    runtime_test::write_file(dir.file("r.replay"), c.text);
    shell::Replay replay;
    std::string error;
    EXPECT_FALSE(shell::load_replay(dir.file("r.replay"), replay, error)) << c.error;
    // The message starts with the full path, so "r.replay:3: bad seed" is looked for inside it;
    // the next line then holds the path to the very start.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.rfind(dir.file("r.replay") + ":", 0), 0u) << error;  // FILE:LINE first
  }
}

// What the recorder never writes is refused at its line, before the verifier plays a pass: a
// pass far beyond the checks (or beyond the bound of play), a check off its interval, keys or
// an event after the end or before a check they would follow, and the play keys.
TEST(Replay, WhatTheRecorderNeverWritesIsRefusedAtItsLine) {
  auto game = fresh_game();
  const std::string good = recording(*game);
  const auto replace = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string header = good.substr(0, good.find("1 W\n"));
  // The 10 is the length of "# end 600 ". What follows runs to the end of the text, its newline
  // included, so a case can put another pass number before a well-formed digest.
  const std::string digest = good.substr(good.find("# end 600 ") + 10);
  const std::string cut_short = good.substr(0, good.find("# end"));  // verifies to its last check
  const auto cut_short_with = [&cut_short](const std::string& from, const std::string& to) {
    std::string text = cut_short;
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    std::string text;
    const char* error;
  };
  // Checks fall every 300 passes, so after the one of pass 600 the next due is 900. An end at 900
  // or later needs that check first, while a check of pass 6000000 is within the bound of play and
  // fails for being out of step. Keys may follow the last completed pass by one, the pass that
  // quit, so 602 is the first refused after an end at 600.
  const Case cases[] = {
      {header + "# end 100000000000 " + digest,
       "r.replay:6: pass 100000000000 is beyond 100 hours of play"},
      {replace("# end 600", "# end 100000"),
       "r.replay:12: end of pass 100000 comes without the check of pass 900"},
      {replace("# end 600", "# end 900"),
       "r.replay:12: end of pass 900 comes without the check of pass 900"},
      {cut_short_with("# check 600 ", "# check 60000000000 "),
       "r.replay:11: pass 60000000000 is beyond 100 hours of play"},
      {cut_short_with("# check 600 ", "# check 6000000 "),
       "r.replay:11: check of pass 6000000 out of step (the next check is of pass 600)"},
      {replace("# check 300 ", "# check 301 "),
       "r.replay:9: check of pass 301 out of step (the next check is of pass 300)"},
      {replace("# end 600", "650 W\n# end 600"),
       "r.replay:12: keys of pass 650 after the run's end (pass 600)"},
      {good + "602 W\n", "r.replay:13: keys of pass 602 after the run's end (pass 600)"},
      {replace("# check 600", "900 D\n# check 600"),
       "r.replay:11: keys of pass 900 come before the check of pass 600"},
      {replace("# end 600", "# event 700 3\n# end 600"),
       "r.replay:12: event of pass 700 after the run's end (pass 600)"},
      {replace("# event 10 512", "# event 100000 512"),
       "r.replay:7: event of pass 100000 comes before the check of pass 300"},
      {replace("\n1 W\n", "\n1 W P\n"),
       "r.replay:6: 'P' is a play key, which a recording never holds"},
      {replace("\n1 W\n", "\n1 W enter\n"), "r.replay:6: 'enter' is a play key"},
      {replace("\n1 W\n", "\n1 W 28\n"), "r.replay:6: '28' is a play key"},    // Enter
      {replace("\n1 W\n", "\n1 W 156\n"), "r.replay:6: '156' is a play key"},  // keypad Enter
      {replace("\n1 W\n", "\n1 KP_PLUS W\n"), "r.replay:6: 'KP_PLUS' is a play key"},
      {replace("\n1 W\n", "\n1 W F11\n"), "r.replay:6: 'F11' is a play key"},
      {replace("\n1 W\n", "\n1 W 255\n"), "r.replay:6: '255' is a play key"},  // pad Start
      {replace("\n400\n", "\n400 M\n"), "r.replay:10: 'M' is a play key"},
      {std::string(1'000'000, '\n') + good, "r.replay:1: not a replay"},
  };
  runtime_test::TempDir dir;
  for (const Case& c : cases) {
    runtime_test::write_file(dir.file("r.replay"), c.text);
    shell::Replay replay;
    std::string error;
    EXPECT_FALSE(shell::load_replay(dir.file("r.replay"), replay, error)) << c.error;
    // Each expected text begins with the file's name, so dir.file turns it into the full path
    // followed by line and message. Only the start is compared, which lets the shorter cases leave
    // out the end of the message.
    EXPECT_EQ(error.rfind(dir.file(c.error), 0), 0u) << error;  // FILE:LINE: what
    std::vector<shell::Replay> runs;
    std::string runs_error;
    // The reader of several runs, given the same text and name, must refuse it in the same words
    // as the reader of one.
    EXPECT_FALSE(shell::parse_replay_runs(c.text, dir.file("r.replay"), runs, runs_error));
    EXPECT_EQ(runs_error, error);
  }
}

// A replay's key lines refuse exactly the keys the recorder takes out of what it writes; an
// input script takes every key.
TEST(Replay, KeyLinesRefuseExactlyTheKeysTheRecorderLeavesOut) {
  auto game = fresh_game();
  const std::string good = recording(*game);
  // Goes through every scan code by number, so a key added to the recorder's list but not to the
  // reader's, or the other way round, fails here under its own code.
  for (int code = 1; code < runtime::SCAN_CODES; ++code) {
    std::string text = good;
    const std::string line = "\n1 W " + std::to_string(code) + "\n";
    // The 5 is the length of "\n1 W\n". W stays on the line, so it always holds a key that is
    // allowed, and the added code alone decides whether it is refused.
    text.replace(text.find("\n1 W\n"), 5, line);
    std::vector<shell::Replay> runs;
    std::string error;
    // True when the recorder would keep this key; the replay must parse in just those cases.
    const bool recorded = shell::without_session_keys(keys({code})).any();
    EXPECT_EQ(shell::parse_replay_runs(text, "r.replay", runs, error), recorded)
        << code << ": " << error;
    shell::InputScript script;
    EXPECT_TRUE(script.parse(line, "s.txt", error)) << error;
  }
}

// Several runs in one file, each held to its own passes (counted from 1 again), the pass that saw
// Escape after each.
std::string several_runs(world::Game& game) {
  std::ostringstream out;
  shell::ReplayRecorder recorder(out);
  recorder.write_header({.seed = 1, .display_mode = runtime::ANSWER_NO, .level_hash = 0xabcull});
  uint64_t run = 1;
  // The lengths cover three ways to end: 640 passes give checks at 300 and 600 and an end of their
  // own, 300 end right on a check, and 17 end before any check is due.
  for (const uint64_t passes : {640u, 300u, 17u}) {
    // The first run takes its seed from the header, so only later ones are announced; runs 2 and 3
    // get seeds 102 and 103.
    if (run > 1) recorder.begin_run(run, 100 + static_cast<uint32_t>(run));
    for (uint64_t pass = 1; pass <= passes; ++pass) {
      // D on odd passes and SPACE on even ones: the keys change each time, so every pass writes a
      // line. The line arithmetic for run 3 below depends on this.
      recorder.record_keys(pass, keys({pass % 2 ? runtime::SCAN_D : runtime::SCAN_SPACE}));
      // Run 1 gives 1001 to 1640, run 2 gives 2001 to 2300 and run 3 gives 3001 to 3017, so no two
      // passes of the file leave the same state.
      game.scroll_position = static_cast<float>(run * 1000 + pass);
      recorder.record_completed_pass(pass, game);
    }
    // This pass never completed, so finish still gets the count before it: run 1 holds "641
    // ESCAPE" and then an end at 640.
    recorder.record_keys(passes + 1, keys({runtime::SCAN_ESCAPE}));  // the pass that ended it
    recorder.finish(passes, game);
    ++run;
  }
  return out.str();
}

TEST(Replay, SeveralRunsReadAsRecorded) {
  auto game = fresh_game();
  const std::string text = several_runs(*game);
  std::vector<shell::Replay> runs;
  std::string error;
  ASSERT_TRUE(shell::parse_replay_runs(text, "r.replay", runs, error)) << error;
  ASSERT_EQ(runs.size(), 3u);
  // The end line counts as a check too, but not twice: run 2 has a check and an end at pass 300
  // and reads back as one entry.
  const std::vector<std::vector<uint64_t>> checks = {{300, 600, 640}, {300}, {17}};
  for (size_t r = 0; r < runs.size(); ++r) {
    // r counts from 0 and the recorder's runs from 1, so 101 + r here is the 100 + run of the
    // recording.
    EXPECT_EQ(runs[r].header.seed, r == 0 ? 1u : 101u + r) << r;
    EXPECT_EQ(runs[r].header.display_mode, runtime::ANSWER_NO) << r;
    EXPECT_EQ(runs[r].header.level_hash, 0xabcull) << r;
    EXPECT_TRUE(runs[r].has_end) << r;
    std::vector<uint64_t> passes;
    for (const shell::ReplayCheck& check : runs[r].checks) passes.push_back(check.pass);
    EXPECT_EQ(passes, checks[r]) << r;
    EXPECT_EQ(runs[r].keys.keys_for(1), keys({runtime::SCAN_D})) << r;
    EXPECT_EQ(runs[r].keys.keys_for(2), keys({runtime::SCAN_SPACE})) << r;
  }
  // The keys of the pass that quit are kept although the run ends at 300, so Escape can be played
  // back where it was pressed.
  EXPECT_EQ(runs[1].keys.keys_for(301), keys({runtime::SCAN_ESCAPE}));
}

TEST(Replay, ALaterRunsFaultIsNamedAtItsLine) {
  auto game = fresh_game();
  const std::string text = several_runs(*game);
  std::string error;
  // Counts the newlines before the run's marker and adds one, giving the marker's line from 1. It
  // reads the unchanged text, which is right for the cases as their edits add or remove no line.
  const auto run_line = [&text](int run) {
    const size_t at = text.find("# run " + std::to_string(run) + " ");
    return std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
  };
  // The search starts at the run's own marker: "\n1 D\n" stands in all three runs, and a search
  // from the top would change the first.
  const auto in_run = [&text](int run, const std::string& from, const std::string& to) {
    std::string changed = text;
    const size_t at = changed.find(from, changed.find("# run " + std::to_string(run) + " "));
    return changed.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    std::string error;
  };
  // The line before run 3's marker is the end line of run 2. In run 3 the keys of pass n stand n
  // lines below the marker, so pass 1 is at +1 and the Escape of pass 18 at +18. Moved to pass
  // 400, that line is refused because the run has had no check of pass 300.
  const Case cases[] = {
      {in_run(2, "# end 300", "# end 3000000"),
       "r.replay:" + std::to_string(run_line(3) - 1) +
           ": end of pass 3000000 comes without the check of pass 600"},
      {in_run(3, "\n1 D\n", "\n1 D P\n"), "r.replay:" + std::to_string(run_line(3) + 1) +
                                              ": 'P' is a play key, which a recording never holds"},
      {in_run(3, "\n18 ESCAPE\n", "\n400 ESCAPE\n"),
       "r.replay:" + std::to_string(run_line(3) + 18) +
           ": keys of pass 400 come before the check of pass 300"},
  };
  for (const Case& c : cases) {
    std::vector<shell::Replay> refused;
    EXPECT_FALSE(shell::parse_replay_runs(c.text, "r.replay", refused, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(Replay, RecordingCutShortVerifiesUpToItsLastCheck) {
  auto game = fresh_game();
  const std::string good = recording(*game);
  runtime_test::TempDir dir;
  // Drops only the last line, as if the game had died before finish; both checks remain.
  runtime_test::write_file(dir.file("r.replay"), good.substr(0, good.find("# end")));
  shell::Replay replay;
  std::string error;
  ASSERT_TRUE(shell::load_replay(dir.file("r.replay"), replay, error)) << error;
  EXPECT_FALSE(replay.has_end);
  EXPECT_EQ(replay.last_pass(), 600u);  // the check line of pass 600 was written and flushed
}

TEST(Replay, DesyncNamesThePartsThatDiffer) {
  auto game = fresh_game();
  const shell::StateDigest recorded = shell::digest_state(*game, 300);
  struct Case {
    void (*change)(world::Game&);
    const char* words;
  };
  const Case cases[] = {
      {[](world::Game& g) { g.map_column += 1; }, "globals"},
      {[](world::Game& g) { g.player_stats.bomb_count += 1; }, "player stats"},
      {[](world::Game& g) { g.key_latch[1] = 1; }, "key latches"},
      {[](world::Game& g) { g.entity_table[17].x += 0.5f; }, "entity slot 17"},
      {[](world::Game& g) {
         // The slots are changed before the player stats, yet the stats are named first: the order
         // of the words is that of the digest's parts, not of the changes.
         g.entity_table[0].hp -= 1;
         g.entity_table[1024].kind = world::KIND_EFFECT;
         g.player_stats.ship_speed += 1;
       },
       "player stats, entity slots 0, 1024"},
      {[](world::Game& g) {
         // Ten slots change, 100 to 109. The message names eight of them and counts the last two,
         // so a wide desync stays readable.
         for (int slot = 100; slot < 110; ++slot) g.entity_table[slot].y = 1.0f;
       },
       "entity slots 100, 101, 102, 103, 104, 105, 106, 107 and 2 more"},
  };
  for (const Case& c : cases) {
    auto changed = fresh_game();
    c.change(*changed);
    const shell::StateDigest played = shell::digest_state(*changed, 300);
    // The whole digest must move with the part, or a comparison of wholes alone would miss the
    // change.
    EXPECT_NE(played.whole, recorded.whole) << c.words;
    EXPECT_EQ(shell::describe_difference(recorded, played), c.words);
  }
  // Two fresh games must digest alike, otherwise the differences above could come from the setup
  // and not from the change.
  EXPECT_EQ(shell::digest_state(*fresh_game(), 300).whole, recorded.whole);
  EXPECT_NE(shell::digest_state(*game, 301).whole, recorded.whole);  // the pass counts too
}

}  // namespace

// The level's hash is that of its bytes, however many reads they take; a missing file hashes
// as an empty one (the game then creates it empty).
TEST(Replay, LevelHashIsTheHashOfTheFilesBytes) {
  runtime_test::TempDir dir;
  std::string bytes;
  // The length of the text ends the loop, not i. The "\r\n" ends matter: a file read in text mode
  // on Windows would lose the "\r" and hash differently.
  for (int i = 0; bytes.size() < 300'000; ++i) bytes += std::to_string(i * 7919 % 100003) + "\r\n";
  // The sizes take in the empty file, a single byte, both sides of 64 KiB, where a reader working
  // in blocks of that size would need a second one, and the whole text of at least 300,000 bytes.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{65'536}, size_t{65'537}, bytes.size()}) {
    runtime_test::write_file(dir.file("mapa.px"), std::string_view(bytes).substr(0, size));
    EXPECT_EQ(shell::level_file_hash(dir.file("mapa.px")), XXH3_64bits(bytes.data(), size))
        << size << " bytes";
  }
  // A length of 0 reads nothing, so the null pointer is allowed; the result is the hash of the
  // empty input, the same as for the size 0 above.
  EXPECT_EQ(shell::level_file_hash(dir.file("missing.px")), XXH3_64bits(nullptr, 0));
}
