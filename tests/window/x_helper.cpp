// What the window tests ask of the X server beyond xdotool: the close box's request
// (WM_DELETE_WINDOW, as a window manager sends it), taking the keyboard focus away, a
// screenshot of the whole screen as PNG, and comparing a screenshot with the game's own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/png_codec.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: x_helper close WINDOW | unfocus | shot OUT.png |\n"
               "       compare SCREEN.png GAME.png X Y MAX_DIFFERENT\n");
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

int take_screenshot(Display* display, const std::string& path) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* image =
      XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  runtime::Picture picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // A 24-bit TrueColor screen: 0x00RRGGBB per pixel.
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.pixels[static_cast<size_t>(y) * picture.width + x] =
          0xFF000000u | (pixel & 0xFFFFFFu);
    }
  }
  XDestroyImage(image);
  return runtime::write_png(path, picture) ? 0 : 1;
}

// Counts the pixels of GAME that differ from SCREEN's rectangle at (x, y) of GAME's size.
int compare(const std::string& screen_path, const std::string& game_path, int left, int top,
            long max_different) {
  runtime::Picture screen, game;
  if (!runtime::read_png(screen_path, screen) || !runtime::read_png(game_path, game)) {
    std::fprintf(stderr, "compare: cannot read the pictures\n");
    return 2;
  }
  if (left + game.width > screen.width || top + game.height > screen.height) {
    std::fprintf(stderr, "compare: the game's picture does not fit the screen\n");
    return 2;
  }
  long different = 0;
  for (int y = 0; y < game.height; ++y) {
    for (int x = 0; x < game.width; ++x) {
      if ((game.at(x, y) & 0xFFFFFFu) != (screen.at(left + x, top + y) & 0xFFFFFFu)) ++different;
    }
  }
  std::printf("%ld of %d pixels differ\n", different, game.width * game.height);
  return different <= max_different ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "compare") {
    if (argc != 7) return usage();
    return compare(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atol(argv[6]));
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
  } else if (command == "shot" && argc == 3) {
    result = take_screenshot(display, argv[2]);
  }
  XCloseDisplay(display);
  return result >= 0 ? result : usage();
}
