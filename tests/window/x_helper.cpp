// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// What the window tests ask of the X server beyond xdotool: the close box's request
// (WM_DELETE_WINDOW, as a window manager sends it), taking the keyboard focus away, the last
// picture of the screen before a window goes away, and comparing it with the game's own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "runtime/png_codec.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: x_helper close WINDOW | unfocus | watch WINDOW OUT.png |\n"
               "       compare SCREEN.png GAME.png X Y [SCALE [black-around]] |\n"
               "       same SCREEN.png GAME.png X Y SCALE [black-around] |\n"
               "       filled SCREEN.png GAME.png X Y WxH [black-around] |\n"
               "       grab OUT.png | white SCREEN.png X Y W H [RRGGBB] |\n"
               "       crop SCREEN.png X Y W H OUT.png\n");
  return 2;
}

// The request a window manager sends when the player clicks the close box.
int close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display, window, False, NoEventMask, &event) == 0) return 1;
  XSync(display, False);
  return 0;
}

// The focus goes to no window at all, as when the player switches to another program.
int take_focus_away(Display* display) {
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
  return 0;
}

// Errors about a window that has just gone are expected while watching it.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

bool window_alive(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// The whole screen now, as 0xAARRGGBB pixels (a 24-bit TrueColor screen).
bool grab_screen(Display* display, runtime::Picture& picture) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* image =
      XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t pixel = plain ? row[x] : static_cast<uint32_t>(XGetPixel(image, x, y));
      picture.pixels[static_cast<size_t>(y) * picture.width + x] =
          0xFF000000u | (pixel & 0xFFFFFFu);
    }
  }
  XDestroyImage(image);
  return true;
}

constexpr useconds_t GRAB_PAUSE_US = 5000;

// Grabs the screen again and again while the window is shown, and keeps the last picture taken
// before it went: what the player saw last.
int watch_window(Display* display, Window window, const std::string& path) {
  XSetErrorHandler(ignore_x_errors);
  runtime::Picture last, now;
  while (grab_screen(display, now) && window_alive(display, window)) {
    std::swap(last, now);
    usleep(GRAB_PAUSE_US);  // leave the game most of the processor
  }
  if (last.pixels.empty()) {
    std::fprintf(stderr, "watch: the window was never seen\n");
    return 1;
  }
  return runtime::write_png(path, last) ? 0 : 1;
}

constexpr uint32_t RGB_MASK = 0xFFFFFFu;

// True when the scale x scale block of the screen at (x, y) is one colour.
bool uniform_block(const runtime::Picture& screen, int x, int y, int scale) {
  const uint32_t first = screen.at(x, y) & RGB_MASK;
  for (int dy = 0; dy < scale; ++dy) {
    for (int dx = 0; dx < scale; ++dx) {
      if ((screen.at(x + dx, y + dy) & RGB_MASK) != first) return false;
    }
  }
  return true;
}

// Screen pixels outside the rectangle that are not black.
long lit_outside(const runtime::Picture& screen, int left, int top, int width, int height) {
  long lit = 0;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const bool inside = x >= left && x < left + width && y >= top && y < top + height;
      if (!inside && (screen.at(x, y) & RGB_MASK) != 0) ++lit;
    }
  }
  return lit;
}

// The game's picture shown scale times larger at (x, y) of the screen. Every game pixel must
// be a scale x scale block of one colour (no smoothing, no uneven stretching); of the pixels
// coloured (not black) in the game's picture or in the blocks, at least nine in ten must be
// the same in both: a picture a frame or two apart passes, a missing, shifted, stretched or
// miscoloured one does not. With black_around, nothing outside the picture may be lit.
int compare(const std::string& screen_path, const std::string& game_path, int left, int top,
            int scale, bool black_around) {
  runtime::Picture screen, game;
  if (!runtime::read_png(screen_path, screen) || !runtime::read_png(game_path, game)) {
    std::fprintf(stderr, "compare: cannot read the pictures\n");
    return 2;
  }
  if (scale < 1 || left < 0 || top < 0 || left + game.width * scale > screen.width ||
      top + game.height * scale > screen.height) {
    std::fprintf(stderr, "compare: the game's picture does not fit the screen\n");
    return 2;
  }
  long coloured = 0, same = 0, mixed_blocks = 0;
  for (int y = 0; y < game.height; ++y) {
    for (int x = 0; x < game.width; ++x) {
      const int sx = left + x * scale, sy = top + y * scale;
      if (!uniform_block(screen, sx, sy, scale)) ++mixed_blocks;
      const uint32_t drawn = game.at(x, y) & RGB_MASK;
      const uint32_t shown = screen.at(sx, sy) & RGB_MASK;
      if (drawn == 0 && shown == 0) continue;
      ++coloured;
      if (drawn == shown) ++same;
    }
  }
  const long lit =
      black_around ? lit_outside(screen, left, top, game.width * scale, game.height * scale) : 0;
  std::printf(
      "%ld of %ld coloured pixels are the same on the screen; %ld blocks of %dx%d "
      "mixed; %ld pixels lit around the picture\n",
      same, coloured, mixed_blocks, scale, scale, lit);
  return coloured > 0 && same * 10 >= coloured * 9 && mixed_blocks == 0 && lit == 0 ? 0 : 1;
}

// The game's picture shown scale times larger at (x, y) of the screen, exactly: every block of
// the screen is its game pixel's colour (and with black_around, nothing around the picture is
// lit). One pixel left behind by an earlier picture fails it.
int same(const std::string& screen_path, const std::string& game_path, int left, int top, int scale,
         bool black_around) {
  runtime::Picture screen, game;
  if (!runtime::read_png(screen_path, screen) || !runtime::read_png(game_path, game)) {
    std::fprintf(stderr, "same: cannot read the pictures\n");
    return 2;
  }
  if (scale < 1 || left < 0 || top < 0 || left + game.width * scale > screen.width ||
      top + game.height * scale > screen.height) {
    std::fprintf(stderr, "same: the game's picture does not fit the screen\n");
    return 2;
  }
  long different = 0;
  for (int y = 0; y < game.height * scale; ++y) {
    for (int x = 0; x < game.width * scale; ++x) {
      const uint32_t drawn = game.at(x / scale, y / scale) & RGB_MASK;
      if ((screen.at(left + x, top + y) & RGB_MASK) != drawn) ++different;
    }
  }
  const long lit =
      black_around ? lit_outside(screen, left, top, game.width * scale, game.height * scale) : 0;
  std::printf("%ld screen pixels differ from the picture; %ld lit around it\n", different, lit);
  return different == 0 && lit == 0 ? 0 : 1;
}

// The screen pixel at the middle of game pixel i's block, of `src` game pixels shown on `dst`
// screen pixels, and the game pixels [first, last] it covers (two where it is a blended edge).
int block_middle(int i, int src, int dst, int& first, int& last) {
  const int middle = static_cast<int>((int64_t{2 * i + 1} * dst) / (2 * src));
  first = static_cast<int>(int64_t{middle} * src / dst);
  last = static_cast<int>((int64_t{middle + 1} * src - 1) / dst);
  return middle;
}

// True when every channel of `shown` lies between those of the game pixels it covers.
bool between(uint32_t shown, const runtime::Picture& game, int x0, int x1, int y0, int y1) {
  for (int shift = 0; shift < 24; shift += 8) {
    const auto channel = [shift](uint32_t p) { return (p >> shift) & 0xFFu; };
    const uint32_t a = channel(game.at(x0, y0)), b = channel(game.at(x1, y0));
    const uint32_t c = channel(game.at(x0, y1)), d = channel(game.at(x1, y1));
    const uint32_t v = channel(shown);
    if (v < std::min({a, b, c, d}) || v > std::max({a, b, c, d})) return false;
  }
  return true;
}

// The game's picture filled onto the width x height rectangle at (left, top) of the screen at a
// fractional scale, sampled at the middle of every game pixel's block: where that screen pixel
// lies wholly inside its game pixel it must be that pixel exactly, and where it straddles an
// edge, a blend of the pixels it covers. With black_around, nothing outside it is lit.
int filled(const std::string& screen_path, const std::string& game_path, int left, int top,
           const std::string& size, bool black_around) {
  runtime::Picture screen, game;
  int width = 0, height = 0;
  if (!runtime::read_png(screen_path, screen) || !runtime::read_png(game_path, game) ||
      std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "filled: cannot read the pictures or the size\n");
    return 2;
  }
  if (left < 0 || top < 0 || width < game.width || height < game.height ||
      left + width > screen.width || top + height > screen.height) {
    std::fprintf(stderr, "filled: the rectangle does not fit the screen\n");
    return 2;
  }
  long exact = 0, different = 0;
  for (int y = 0; y < game.height; ++y) {
    int y0 = 0, y1 = 0;
    const int sy = top + block_middle(y, game.height, height, y0, y1);
    for (int x = 0; x < game.width; ++x) {
      int x0 = 0, x1 = 0;
      const int sx = left + block_middle(x, game.width, width, x0, x1);
      const uint32_t shown = screen.at(sx, sy) & RGB_MASK;
      if (x0 == x1 && y0 == y1) {
        ++exact;
        if (shown != (game.at(x, y) & RGB_MASK)) ++different;
      } else if (!between(shown, game, x0, x1, y0, y1)) {
        ++different;
      }
    }
  }
  const long lit = black_around ? lit_outside(screen, left, top, width, height) : 0;
  std::printf(
      "%ld of %ld block middles differ from the picture (%ld inside their block); "
      "%ld pixels lit around it\n",
      different, long{game.width} * game.height, exact, lit);
  return different == 0 && exact > 0 && lit == 0 ? 0 : 1;
}

// The screen as it is now: what the player sees, overlays included.
int grab(Display* display, const std::string& path) {
  runtime::Picture screen;
  return grab_screen(display, screen) && runtime::write_png(path, screen) ? 0 : 1;
}

// The rectangle of a screen's picture as a picture of its own (a window's drawing area, without
// the window manager's frame around it).
int crop(const std::string& path, int left, int top, int width, int height,
         const std::string& out_path) {
  runtime::Picture screen;
  if (!runtime::read_png(path, screen)) return 2;
  if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > screen.width ||
      top + height > screen.height) {
    std::fprintf(stderr, "crop: the rectangle does not fit the screen\n");
    return 2;
  }
  runtime::Picture part;
  part.width = width;
  part.height = height;
  part.pixels.reserve(static_cast<size_t>(width) * height);
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) part.pixels.push_back(screen.at(x, y));
  }
  return runtime::write_png(out_path, part) ? 0 : 1;
}

// Prints how many pure white pixels (or pixels of `colour`, 0xRRGGBB) the rectangle of the
// picture holds (the overlay's texts).
int count_white(const std::string& path, int left, int top, int width, int height,
                uint32_t colour = RGB_MASK) {
  runtime::Picture screen;
  if (!runtime::read_png(path, screen)) return 2;
  long white = 0;
  for (int y = std::max(top, 0); y < std::min(top + height, screen.height); ++y) {
    for (int x = std::max(left, 0); x < std::min(left + width, screen.width); ++x) {
      if ((screen.at(x, y) & RGB_MASK) == colour) ++white;
    }
  }
  std::printf("%ld\n", white);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "compare") {
    if (argc < 6 || argc > 8) return usage();
    const int scale = argc >= 7 ? std::atoi(argv[6]) : 1;
    const bool black_around = argc == 8 && std::string(argv[7]) == "black-around";
    return compare(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), scale, black_around);
  }
  if (command == "same") {
    if (argc < 7 || argc > 8) return usage();
    const bool black_around = argc == 8 && std::string(argv[7]) == "black-around";
    return same(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                black_around);
  }
  if (command == "filled") {
    if (argc < 7 || argc > 8) return usage();
    const bool black_around = argc == 8 && std::string(argv[7]) == "black-around";
    return filled(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6], black_around);
  }
  if (command == "white") {
    if (argc != 7 && argc != 8) return usage();
    const uint32_t colour =
        argc == 8 ? static_cast<uint32_t>(std::strtoul(argv[7], nullptr, 16)) : RGB_MASK;
    return count_white(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                       std::atoi(argv[6]), colour);
  }
  if (command == "crop") {
    if (argc != 8) return usage();
    return crop(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                std::atoi(argv[6]), argv[7]);
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_helper: cannot open the display\n");
    return 2;
  }
  int result = -1;
  if (command == "close" && argc == 3) {
    result = close_window(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else if (command == "unfocus" && argc == 2) {
    result = take_focus_away(display);
  } else if (command == "grab" && argc == 3) {
    result = grab(display, argv[2]);
  } else if (command == "watch" && argc == 4) {
    result = watch_window(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), argv[3]);
  }
  XCloseDisplay(display);
  return result >= 0 ? result : usage();
}
