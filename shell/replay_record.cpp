// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Recording a replay: the header, key lines as the keys change, event, check and end lines.
#include "shell/replay_record.h"

#include <memory>
#include <ostream>

#include "shell/harness.h"
#include "shell/state_digest.h"

namespace shell {

// Must be written before anything else, since the reader accepts the magic words only on the first
// line.
void ReplayRecorder::write_header(const ReplayHeader& header) {
  out_ << REPLAY_MAGIC << "\n# version " << VERSION << "\n# seed " << header.seed << "\n# display "
       << display_word(header.display_mode) << "\n# level " << hex_word(header.level_hash, 16)
       << '\n';
  out_.flush();
}

void ReplayRecorder::record_keys(uint64_t pass, const runtime::KeySet& keys) {
  if (keys_written_ && keys == keys_) return;
  keys_ = keys;
  keys_written_ = true;
  put_script_line(out_, pass, keys);
  out_ << '\n';
}

void ReplayRecorder::record_completed_pass(uint64_t pass, const world::Game& game) {
  if (game.last_event != last_event_) {
    last_event_ = game.last_event;
    out_ << "# event " << pass << ' ' << last_event_ << '\n';
  }
  if (pass % REPLAY_CHECK_INTERVAL == 0) {
    out_ << "# check " << pass << ' ';
    put_digest_words(out_, digest_state(game, pass, dump_));
    out_ << '\n';
    out_.flush();
  }
}

void ReplayRecorder::finish(uint64_t completed, const world::Game& game) {
  out_ << end_line(completed, game) << '\n';
  out_.flush();
}

std::string ReplayRecorder::end_line(uint64_t completed, const world::Game& game) const {
  // A pass that quit ran none of the rules, but in a window it took its event first (the close
  // request that quit it): the run ends as its last completed pass left it, the event it recorded.
  std::unique_ptr<world::Game> as_completed;
  if (game.last_event != last_event_) {
    as_completed = std::make_unique<world::Game>(game);  // once a run: the state is large
    as_completed->last_event = last_event_;
  }
  const world::Game& end = as_completed ? *as_completed : game;
  return "# end " + std::to_string(completed) + ' ' + digest_words(digest_state(end, completed));
}

void ReplayRecorder::comment(const std::string& line) {
  out_ << line << '\n';
  out_.flush();
}

void ReplayRecorder::begin_run(uint64_t run, uint32_t seed) {
  out_ << "# run " << run << " seed " << seed << '\n';
  out_.flush();
  // Forgotten so that the new run writes its own first key line.
  keys_ = runtime::KeySet{};
  keys_written_ = false;
  last_event_ = 0;  // a new game's
}

}  // namespace shell
