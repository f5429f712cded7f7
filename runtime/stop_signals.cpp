// The stop signals' flag. A handler can reach nothing but a static object, so this flag is the
// one piece of state outside the game's values; it is only ever set.
#include "runtime/stop_signals.h"

#include <signal.h>

namespace runtime {

namespace {

volatile sig_atomic_t stop_signal_flag = 0;

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void raise_stop_flag(int) { stop_signal_flag = 1; }

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = &raise_stop_flag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a read or wait under way simply goes on
  for (int signal_number : STOP_SIGNALS) sigaction(signal_number, &action, nullptr);
}

bool stop_signal_received() { return stop_signal_flag != 0; }

}  // namespace runtime
