// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Press to picture, from outside the game: runs it as a child on the X display, presses a key
// through XTest at a random moment of the frame, and watches the window's damage until the
// picture on the screen first shows the press: the ship a pixel further right (move: D), or the
// reload bar lit (fire: Space). One line per press, "press LATENCY_MS PHASE_MS" (the phase: how
// long after the last picture the key went down), then "period_ms" (the median time between
// pictures) and "rejected" (presses whose picture something else disturbed). Run by
// latency_bench.sh. usage: latency_probe move|fire PRESSES TITLE GAME [ARGS...]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/window/x_window.h"

namespace {

constexpr double WAIT_FOR_WINDOW_S = 20.0;
constexpr double WARM_UP_S = 1.5;         // the window settles and takes the keyboard
constexpr double EFFECT_TIMEOUT_S = 0.5;  // a press with no effect by then is rejected
constexpr double MOVE_SETTLE_S = 0.25;    // the ship coasts to a stop between presses
constexpr double FIRE_SETTLE_S = 0.1;     // past the reload bar's emptying
constexpr double HOLD_S = 0.05;
constexpr double NEW_RUN_S =
    1.0;  // the new run's ship settles where it starts           // a short tap: a few frames
constexpr double NOMINAL_PERIOD_S = 1.0 / 60.0;
constexpr double SAME_PICTURE_S = 0.005;  // a frame lasts 16.7 ms
constexpr int MOVE_STEPS = 12;
constexpr int FIRST_STEP_MAX = 2;  // a pixel a pass, and a picture may show two passes
constexpr int SHIP_LENGTH = 40;    // the ship's hull, nose to tail, with room            // the
                                   // furthest a tap moves the ship before it has stopped

// Where the ship starts and stays (scale 1, window pixels): the rows it fills and the columns it
// may reach, and how many bright pixels make a column of its hull (a star is one pixel).
constexpr int SHIP_TOP = 250, SHIP_BOTTOM = 284;
constexpr int SHIP_LEFT = 60, SHIP_RIGHT = 400;
constexpr int HULL_PIXELS = 2;
constexpr int BRIGHT = 384;  // r + g + b
// The first segment of the reload bar: lit red while the gun reloads after a shot.
constexpr int RELOAD_X = 4, RELOAD_Y = 16;

bool bright(uint32_t colour) {
  return ((colour >> 16) & 0xff) + ((colour >> 8) & 0xff) + (colour & 0xff) > BRIGHT;
}

// The rightmost column of the ship's hull between columns `from` and `to`, or -1 when the ship
// is not there. Looked for only near where it was, so that a ship or shot passing further
// ahead is not taken for it.
int ship_nose(Display* display, Window window, int from, int to) {
  from = std::max(from, SHIP_LEFT);
  to = std::min(to, SHIP_RIGHT);
  if (to <= from) return -1;
  XImage* image =
      probe::grab_window_part(display, window, from, SHIP_TOP, to - from, SHIP_BOTTOM - SHIP_TOP);
  if (image == nullptr) return -1;
  int nose = -1;
  for (int x = image->width - 1; x >= 0 && nose < 0; --x) {
    int lit = 0;
    for (int y = 0; y < image->height; ++y) lit += bright(probe::pixel_at(*image, x, y)) ? 1 : 0;
    if (lit >= HULL_PIXELS) nose = from + x;
  }
  XDestroyImage(image);
  return nose;
}

// The nose near where it was last seen.
int ship_nose_near(Display* display, Window window, int last) {
  return ship_nose(display, window, last - SHIP_LENGTH, last + MOVE_STEPS);
}

bool reload_lit(Display* display, Window window) {
  XImage* image = probe::grab_window_part(display, window, RELOAD_X, RELOAD_Y, 1, 1);
  if (image == nullptr) return false;
  const uint32_t colour = probe::pixel_at(*image, 0, 0);
  XDestroyImage(image);
  return ((colour >> 16) & 0xff) > 200 && ((colour >> 8) & 0xff) < 80;
}

// The window's damage: every picture the game sends to it is one report.
class DamageWatch {
 public:
  DamageWatch(Display* display, Window window) : display_(display) {
    int error_base = 0;
    XDamageQueryExtension(display, &event_base_, &error_base);
    damage_ = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
  }
  ~DamageWatch() { XDamageDestroy(display_, damage_); }

  // Waits for the next picture until `deadline`; the time it was seen, or -1.
  double next(double deadline) {
    for (;;) {
      if (take_report()) {
        const double seen = probe::now_s();
        // One picture may come as several rectangles, each its own report, the last ones
        // late on a busy machine.
        if (last_ < 0 || seen - last_ > SAME_PICTURE_S) {
          if (last_ >= 0) gaps_.push_back(seen - last_);
          last_ = seen;
        }
        return seen;
      }
      const double left = deadline - probe::now_s();
      if (left <= 0) return -1;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left * 1000.0) + 1);
    }
  }
  // Drops the reports that came while nobody watched: when their pictures came is not known.
  void drain() {
    while (take_report()) {
    }
    last_ = -1;
  }
  // The last picture seen as it came, or -1 since a drain.
  double last() const { return last_; }
  // The median time between two pictures seen one after the other.
  double median_period() {
    if (gaps_.empty()) return NOMINAL_PERIOD_S;
    std::nth_element(gaps_.begin(), gaps_.begin() + gaps_.size() / 2, gaps_.end());
    return gaps_[gaps_.size() / 2];
  }

 private:
  bool take_report() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == event_base_ + XDamageNotify) {
        XDamageSubtract(display_, damage_, None, None);
        return true;
      }
    }
    return false;
  }

 private:
  Display* display_;
  int event_base_ = 0;
  Damage damage_ = 0;
  double last_ = -1;
  std::vector<double> gaps_;
};

void wait_s(double seconds) { usleep(static_cast<useconds_t>(seconds * 1e6)); }

void tap(Display* display, KeyCode key, bool down) {
  XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime);
  XFlush(display);
}

// Enter, once the ship is lost, begins a new run.
void play_again(Display* display, KeyCode enter) {
  tap(display, enter, true);
  wait_s(HOLD_S);
  tap(display, enter, false);
  wait_s(NEW_RUN_S);
}

struct Trial {
  double latency_ms = -1;
  double phase_ms = 0;
};

// One press of `key` at a random moment of the frame; `shown` tells whether the picture on the
// screen shows it.
template <typename Shown>
Trial press_once(Display* display, DamageWatch& damage, KeyCode key, std::mt19937& random,
                 Shown shown) {
  std::uniform_real_distribution<double> moment(0.0, NOMINAL_PERIOD_S);
  damage.drain();
  damage.next(probe::now_s() + 4 * NOMINAL_PERIOD_S);  // a picture seen as it comes
  const double at = probe::now_s() + moment(random);
  while (damage.next(at) >= 0) {
  }
  const double pressed = probe::now_s();
  tap(display, key, true);
  Trial trial;
  trial.phase_ms = damage.last() >= 0 ? (pressed - damage.last()) * 1000.0 : -1.0;
  for (double seen = damage.next(pressed + EFFECT_TIMEOUT_S); seen >= 0;
       seen = damage.next(pressed + EFFECT_TIMEOUT_S)) {
    if (shown()) {
      trial.latency_ms = (seen - pressed) * 1000.0;
      break;
    }
  }
  wait_s(std::max(0.0, pressed + HOLD_S - probe::now_s()));
  tap(display, key, false);
  return trial;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }  // a window may go while looked at

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (std::strcmp(argv[1], "move") != 0 && std::strcmp(argv[1], "fire") != 0)) {
    std::fprintf(stderr, "usage: latency_probe move|fire PRESSES TITLE GAME [ARGS...]\n");
    return 2;
  }
  const bool move = std::strcmp(argv[1], "move") == 0;
  const int presses = std::atoi(argv[2]);
  const char* title = argv[3];
  Display* display = XOpenDisplay(nullptr);
  int ignored = 0;
  if (display == nullptr || !XTestQueryExtension(display, &ignored, &ignored, &ignored, &ignored) ||
      !XDamageQueryExtension(display, &ignored, &ignored)) {
    std::fprintf(stderr, "latency_probe: no X display with XTest and Damage\n");
    return 1;
  }
  XSetErrorHandler(ignore_x_errors);
  setvbuf(stdout, nullptr, _IOLBF, 0);  // each press as it is measured

  const double start = probe::now_s();
  const pid_t game = fork();
  if (game == 0) {
    execv(argv[4], &argv[4]);
    _exit(127);
  }
  Window window = None;
  while (window == None && probe::now_s() - start < WAIT_FOR_WINDOW_S &&
         waitpid(game, nullptr, WNOHANG) == 0) {
    window = probe::shown_window(display, title);
    if (window == None) wait_s(0.01);
  }
  int status = 0;
  if (window == None) {
    std::fprintf(stderr, "latency_probe: no window appeared\n");
    kill(game, SIGKILL);
    waitpid(game, &status, 0);
    return 1;
  }
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  wait_s(WARM_UP_S);

  {
    DamageWatch damage(display, window);
    const KeyCode forward = XKeysymToKeycode(display, move ? XK_d : XK_space);
    const KeyCode back = XKeysymToKeycode(display, XK_a);
    std::mt19937 random(31);
    int rejected = 0;
    int nose = ship_nose(display, window, SHIP_LEFT, SHIP_RIGHT);  // before any enemy is near
    const KeyCode again = XKeysymToKeycode(display, XK_Return);
    for (int i = 0; i < presses; ++i) {
      Trial trial;
      if (move && ship_nose_near(display, window, nose) < 0) {
        // The ship was lost: a new run, and the ship where it starts.
        play_again(display, again);
        nose = ship_nose(display, window, SHIP_LEFT, SHIP_RIGHT);
        --i;
        continue;
      }
      if (move) {
        const int before = ship_nose_near(display, window, nose);
        // The first picture that differs must show the ship a pixel or two further on;
        // anything else was some other thing passing.
        int first_seen = before;
        trial = press_once(display, damage, forward, random, [&] {
          first_seen = ship_nose_near(display, window, before);
          return first_seen != before;
        });
        if (first_seen <= before || first_seen > before + FIRST_STEP_MAX) trial.latency_ms = -1;
        wait_s(MOVE_SETTLE_S);
        const int moved = ship_nose_near(display, window, before) - before;
        if (before < 0 || moved <= 0 || moved > MOVE_STEPS) trial.latency_ms = -1;
        // The ship flies back as far with A, unmeasured.
        tap(display, back, true);
        wait_s(HOLD_S);
        tap(display, back, false);
        wait_s(MOVE_SETTLE_S);
        const int back_at = ship_nose_near(display, window, before);
        if (back_at >= 0) nose = back_at;
      } else {
        while (reload_lit(display, window)) wait_s(FIRE_SETTLE_S);  // the gun is ready again
        trial = press_once(display, damage, forward, random,
                           [&] { return reload_lit(display, window); });
        if (trial.latency_ms < 0) play_again(display, again);  // no gun: the ship was lost
      }
      if (trial.latency_ms < 0) {
        ++rejected;
      } else {
        std::printf("press %.2f %.2f\n", trial.latency_ms, trial.phase_ms);
      }
      if (waitpid(game, nullptr, WNOHANG) != 0) break;
    }
    std::printf("period_ms %.3f\nrejected %d\n", damage.median_period() * 1000.0, rejected);
  }
  kill(game, SIGTERM);
  waitpid(game, &status, 0);
  XCloseDisplay(display);
  return 0;
}
