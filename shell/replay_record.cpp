// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Recording a replay: the header, key lines as the keys change, event, check and end lines.
#include "shell/replay_record.h"

#include <ostream>

#include "shell/harness.h"
#include "shell/state_digest.h"

namespace shell {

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
  out_ << "# end " << completed << ' ' << digest_words(digest_state(game, completed)) << '\n';
  out_.flush();
}

void ReplayRecorder::begin_run(uint64_t run, uint32_t seed) {
  out_ << "# run " << run << " seed " << seed << '\n';
  out_.flush();
  keys_ = runtime::KeySet{};
  keys_written_ = false;
  last_event_ = 0;  // a new game's
}

}  // namespace shell
