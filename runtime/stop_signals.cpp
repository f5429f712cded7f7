// The stop signals' flag. A handler can reach nothing but a static object, so this flag is the
// one piece of state outside the game's values; it is only ever set.
#include "runtime/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace runtime {

namespace {

// Set by a handler on whichever thread the signal lands (a decode thread, the audio thread) and
// read on the game's: an atomic, and one that takes no lock, as a handler may not wait.
std::atomic<bool> stop_signal_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void raise_stop_flag(int) { stop_signal_flag.store(true, std::memory_order_relaxed); }

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = &raise_stop_flag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a read or wait under way simply goes on
  for (int signal_number : STOP_SIGNALS) sigaction(signal_number, &action, nullptr);
}

bool stop_signal_received() { return stop_signal_flag.load(std::memory_order_relaxed); }

}  // namespace runtime
