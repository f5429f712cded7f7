// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The stop signals' flag. A handler can reach nothing but a static object, so this flag is the
// one piece of state outside the game's values; it is only ever set.
#include "runtime/stop_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace runtime {

namespace {

// Set by a handler on whichever thread the signal lands (a decode thread, the audio thread) and
// read on the game's: an atomic, and one that takes no lock, as a handler may not wait.
std::atomic<bool> stop_signal_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// How often a box's wait looks at the flag when the signal woke another thread instead.
constexpr int FLAG_LOOK_MS = 50;

void raise_stop_flag(int) { stop_signal_flag.store(true, std::memory_order_relaxed); }

void reap(pid_t child) {
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// In the forked copy: the default stop signals, a group of its own, the answer into the pipe.
[[noreturn]] void answer_in_copy(const std::function<int()>& ask, int answer_fd) {
  for (int signal_number : STOP_SIGNALS) signal(signal_number, SIG_DFL);
  setpgid(0, 0);
  const int answer = ask();
  const bool written = write(answer_fd, &answer, sizeof answer) == sizeof answer;
  _exit(written ? 0 : 1);  // no exit handlers or destructors: they are the game's, not the copy's
}

// Waits for the copy's answer while watching the flag; nothing after a stop signal.
int await_answer(pid_t copy, int answer_fd, int no_answer) {
  int answer = no_answer;
  for (;;) {
    if (stop_signal_received()) {
      kill(-copy, SIGKILL);  // the copy and the box it forked in turn
      break;
    }
    pollfd ready{answer_fd, POLLIN, 0};
    const int polled = poll(&ready, 1, FLAG_LOOK_MS);
    if (polled < 0 && errno != EINTR) break;
    if (polled > 0) {
      int got = 0;
      if (read(answer_fd, &got, sizeof got) == sizeof got) answer = got;
      break;
    }
  }
  reap(copy);
  return stop_signal_received() ? no_answer : answer;
}

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = &raise_stop_flag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a read or wait under way simply goes on
  for (int signal_number : STOP_SIGNALS) sigaction(signal_number, &action, nullptr);
}

bool stop_signal_received() { return stop_signal_flag.load(std::memory_order_relaxed); }

int ask_unless_stopped(const std::function<int()>& ask, int no_answer) {
  if (stop_signal_received()) return no_answer;
  int answer_pipe[2];
  if (pipe(answer_pipe) != 0) return ask();
  const pid_t copy = fork();
  if (copy == 0) {
    close(answer_pipe[0]);
    answer_in_copy(ask, answer_pipe[1]);
  }
  close(answer_pipe[1]);
  if (copy < 0) {
    close(answer_pipe[0]);
    return ask();
  }
  setpgid(copy, copy);  // as the copy does itself: whichever runs first, the group exists
  const int answer = await_answer(copy, answer_pipe[0], no_answer);
  close(answer_pipe[0]);
  return answer;
}

}  // namespace runtime
