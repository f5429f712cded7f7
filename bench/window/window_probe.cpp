// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Runs the game as a child on the X display and reports, on one line: the milliseconds from
// the start of the process until its window is shown with a picture in it (a pixel that is not
// black), and the processor time the whole process (every thread) spends per frame over a
// stretch of play after a warm-up, at the game's 60 frames a second. Run by window_bench.sh.
// usage: window_probe TITLE WARM_UP_S MEASURE_S GAME [ARGS...]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/window/x_window.h"

namespace {

constexpr double FRAMES_PER_SECOND = 60.0;
constexpr useconds_t POLL_US = 2000;  // between looks at the screen: fine enough, light enough
constexpr double WAIT_FOR_WINDOW_S = 20.0;
constexpr int STAT_UTIME_FIELD = 14;  // /proc/PID/stat: user and system time, whole process
constexpr int STAT_STIME_FIELD = 15;

// The processor time of process pid so far, in seconds.
double cpu_s(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold spaces: the fields are counted after its closing parenthesis.
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return 0.0;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == STAT_UTIME_FIELD || index == STAT_STIME_FIELD) ticks += std::atol(field.c_str());
    if (index == STAT_STIME_FIELD) break;
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// True when some pixel of the window is not black: the game's first picture has arrived.
bool shows_picture(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  XImage* image =
      probe::grab_window_part(display, window, 0, 0, attributes.width, attributes.height);
  if (image == nullptr) return false;
  bool lit = false;
  for (int y = 0; y < image->height && !lit; ++y) {
    for (int x = 0; x < image->width && !lit; ++x) lit = probe::pixel_at(*image, x, y) != 0;
  }
  XDestroyImage(image);
  return lit;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }  // a window may go while looked at

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: window_probe TITLE WARM_UP_S MEASURE_S GAME [ARGS...]\n");
    return 2;
  }
  const char* title = argv[1];
  const double warm_up_s = std::atof(argv[2]);
  const double measure_s = std::atof(argv[3]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_probe: no X display\n");
    return 1;
  }
  XSetErrorHandler(ignore_x_errors);

  const double start = probe::now_s();
  const pid_t game = fork();
  if (game == 0) {
    execv(argv[4], &argv[4]);
    _exit(127);
  }
  double first_frame_ms = -1.0;
  while (probe::now_s() - start < WAIT_FOR_WINDOW_S && waitpid(game, nullptr, WNOHANG) == 0) {
    const Window window = probe::shown_window(display, title);
    if (window != None && shows_picture(display, window)) {
      first_frame_ms = (probe::now_s() - start) * 1000.0;
      break;
    }
    usleep(POLL_US);
  }
  if (first_frame_ms < 0) {
    std::fprintf(stderr, "window_probe: no window with a picture appeared\n");
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    return 1;
  }
  usleep(static_cast<useconds_t>(warm_up_s * 1e6));
  const double cpu_before = cpu_s(game);
  const double measure_start = probe::now_s();
  usleep(static_cast<useconds_t>(measure_s * 1e6));
  const double cpu_after = cpu_s(game);
  const double elapsed = probe::now_s() - measure_start;
  kill(game, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(game, &status, 0, &usage);
  const double frames = elapsed * FRAMES_PER_SECOND;
  std::printf("first_frame_ms %.1f cpu_ms_per_frame %.3f peak_rss_mb %.0f\n", first_frame_ms,
              (cpu_after - cpu_before) * 1000.0 / frames,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  XCloseDisplay(display);
  return 0;
}
