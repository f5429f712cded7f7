// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Following a replay: its runs in order, each pass's keys, the recorded window events put back
// and every check compared as its pass is reached.
#include "shell/replay_follow.h"

#include <utility>

#include "shell/play_session.h"
#include "shell/state_digest.h"

namespace shell {

void RunFollower::put_recorded_event(world::Game& game, uint64_t pass) {
  int32_t event = next_event_ ? replay_->events[next_event_ - 1].second : 0;
  while (next_event_ < replay_->events.size() && replay_->events[next_event_].first <= pass)
    event = replay_->events[next_event_++].second;
  game.last_event = event;
}

bool RunFollower::check_matches(const world::Game& game, uint64_t pass) {
  const std::vector<ReplayCheck>& checks = replay_->checks;
  if (next_check_ >= checks.size() || checks[next_check_].pass != pass) return true;
  if (digest_state(game, pass) != checks[next_check_].digest) return false;
  ++next_check_;
  return true;
}

std::string RunFollower::difference(const world::Game& game, uint64_t pass) const {
  return describe_difference(replay_->checks[next_check_].digest, digest_state(game, pass));
}

std::optional<uint64_t> RunFollower::next_check_pass() const {
  if (next_check_ >= replay_->checks.size()) return std::nullopt;
  return replay_->checks[next_check_].pass;
}

ReplayFollower::ReplayFollower(std::vector<Replay> runs, bool first_run_begun)
    : runs_(std::move(runs)), begun_(first_run_begun) {
  if (begun_) follower_.emplace(runs_[run_]);
}

int ReplayFollower::display_answer() const { return replay_display_answer(runs_.front()); }

FollowStep ReplayFollower::next(const world::Game& game) {
  if (ended()) return FollowStep::ENDED;
  if (!begun_) return FollowStep::NEW_RUN;
  const Replay& replay = runs_[run_];
  if (completed_ == replay.last_pass()) {  // shown to its end
    finish_run(game);
    if (ended()) return FollowStep::ENDED;
    if (run_ + 1 == runs_.size()) {
      end(FollowEnd::VERIFIED, completed_, "");
      return FollowStep::ENDED;
    }
    ++run_;
    begun_ = false;
    return FollowStep::NEW_RUN;
  }
  const uint64_t pass = completed_ + 1;
  if (keys_pass_ != pass) {
    keys_ = without_session_keys(runs_[run_].keys.keys_for(pass));
    keys_pass_ = pass;
  }
  return FollowStep::PASS;
}

void ReplayFollower::begin_run(world::Game& game, runtime::SoftwareRuntime& rt) {
  begin_new_run(game, rt, seed());
  // It says whether a pass takes the window's events; the page's start-up chose a window.
  game.display_mode = display_answer();
  begun_ = true;
  completed_ = 0;
  keys_pass_ = 0;
  follower_.emplace(runs_[run_]);
}

void ReplayFollower::pass_completed(world::Game& game) {
  const uint64_t pass = ++completed_;
  ++total_;
  follower_->put_recorded_event(game, pass);
  if (!follower_->check_matches(game, pass)) {
    end(FollowEnd::DESYNC, pass, follower_->difference(game, pass));
  }
}

bool ReplayFollower::recording_quits(const world::Game& game) const {
  // In a window each pass takes its own events first: a close request there is the watcher's.
  const bool recorded_close =
      game.display_mode != runtime::ANSWER_YES && game.last_event == runtime::EVENT_CLOSE_WINDOW;
  return keys_[runtime::SCAN_ESCAPE] || recorded_close;
}

void ReplayFollower::pass_quit(const world::Game& game, bool by_watcher) {
  if (ended()) return;
  if (by_watcher) {
    stopped();
    return;
  }
  finish_run(game);
}

void ReplayFollower::stopped() {
  if (!ended()) end(FollowEnd::STOPPED, completed_, "");
}

// A run that ended, shown to its end or sooner: every check must have been reached in order and
// matched, and something compared; a run of no pass compares its end line with the state it
// begins with.
void ReplayFollower::finish_run(const world::Game& game) {
  const Replay& replay = runs_[run_];
  const std::optional<uint64_t> unreached = follower_->next_check_pass();
  if (completed_ != replay.last_pass() && unreached) {
    end(FollowEnd::DESYNC, *unreached, "the run ended after pass " + std::to_string(completed_));
  } else if (completed_ == 0 && !follower_->check_matches(game, 0)) {
    end(FollowEnd::DESYNC, 0, follower_->difference(game, 0));
  } else if (const auto check = follower_->next_check_pass()) {  // out of order or before the run
    end(FollowEnd::FAULT, 0, "the check of pass " + std::to_string(*check) + " was never reached");
  } else if (follower_->checks_matched() == 0) {
    end(FollowEnd::FAULT, 0, "nothing to compare");
  }
}

void ReplayFollower::end(FollowEnd end, uint64_t pass, std::string what) {
  outcome_ = {.end = end, .run = run_, .pass = pass, .what = std::move(what)};
}

std::string outcome_words(const std::string& name, const ReplayFollower& follower) {
  const FollowOutcome& outcome = follower.outcome();
  const bool several = follower.runs() > 1;
  const std::string run_name = "run " + std::to_string(outcome.run + 1);
  std::string words = name + ": ";
  switch (outcome.end) {
    case FollowEnd::DESYNC:
      return words + "desync " + (several ? "in " + run_name + " " : "") + "at pass " +
             std::to_string(outcome.pass) + " (" + outcome.what + ")";
    case FollowEnd::FAULT:
      return words + (several ? run_name + ": " : "") + outcome.what;
    case FollowEnd::VERIFIED:
      if (several) words += std::to_string(follower.runs()) + " runs, ";
      return words + std::to_string(follower.total()) + " passes verified";
    case FollowEnd::STOPPED:
    case FollowEnd::FOLLOWING:
      break;
  }
  return words + "stopped after pass " + std::to_string(outcome.pass) +
         (several ? " of " + run_name : "");
}

}  // namespace shell
