// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A box waiting for an answer, shown through ask_unless_stopped: a stop signal before or while it
// waits ends the wait with the no-answer value and ends the copy that showed it. Each case runs
// in a child process of its own (a death test), as the handlers and the flag are the process's.
#include "runtime/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace {

constexpr int NO_ANSWER = 7;
constexpr int ANSWERED = 3;

// A box that never answers: it tells its process id through `pid_fd`, then waits for ever.
int never_answering_box(int pid_fd) {
  const pid_t self = getpid();
  if (write(pid_fd, &self, sizeof self) != sizeof self) return ANSWERED;
  for (;;) pause();
}

// Exit code 0 when a signal sent while the box waits ends the wait with NO_ANSWER and leaves no
// copy behind; the exit code says which part failed otherwise.
[[noreturn]] void signal_while_the_box_waits(int signal_number) {
  runtime::catch_stop_signals();
  int pid_pipe[2];
  if (pipe(pid_pipe) != 0) std::exit(10);
  pid_t box = 0;
  std::thread sender([signal_number, &pid_pipe, &box] {
    if (read(pid_pipe[0], &box, sizeof box) != sizeof box) std::exit(11);  // the box is up
    kill(getpid(), signal_number);
  });
  const int answer = runtime::ask_unless_stopped(
      [&pid_pipe] { return never_answering_box(pid_pipe[1]); }, NO_ANSWER);
  sender.join();
  if (answer != NO_ANSWER) std::exit(12);
  // The copy was ended and reaped: no process, not even a zombie, has its id.
  std::exit(kill(box, 0) == -1 && errno == ESRCH ? 0 : 13);
}

TEST(StopSignalsDeathTest, SignalWhileTheBoxWaitsEndsTheWaitWithNoAnswer) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(signal_while_the_box_waits(signal_number), ::testing::ExitedWithCode(0), "")
        << signal_number;
  }
}

// A signal before the box: it is never shown.
TEST(StopSignalsDeathTest, SignalBeforeTheBoxShowsNone) {
  EXPECT_EXIT(
      {
        runtime::catch_stop_signals();
        raise(SIGTERM);
        const int answer =
            runtime::ask_unless_stopped([] { return std::abort(), ANSWERED; }, NO_ANSWER);
        std::exit(answer == NO_ANSWER && runtime::stop_signal_received() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Without a signal the copy's answer comes back as it gave it.
TEST(StopSignals, BoxAnswerComesBack) {
  EXPECT_EQ(runtime::ask_unless_stopped([] { return ANSWERED; }, NO_ANSWER), ANSWERED);
  EXPECT_EQ(runtime::ask_unless_stopped([] { return -1; }, NO_ANSWER), -1);
}

}  // namespace
