// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// What the window probes share: the monotonic clock, finding a shown window by its title, and
// reading a part of its picture off the screen.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdint>
#include <cstring>

namespace probe {

inline double now_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A shown top-level window titled `title`, or None.
inline Window shown_window(Display* display, const char* title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return None;
  }
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    // The title's bytes whatever its type (STRING, UTF8_STRING, COMPOUND_TEXT): the same for
    // a plain title, and XFetchName reads only the first.
    XTextProperty name{};
    if (XGetWMName(display, children[i], &name) != 0 && name.value != nullptr) {
      XWindowAttributes attributes{};
      if (std::strcmp(reinterpret_cast<const char*>(name.value), title) == 0 &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name.value);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The rectangle (x, y, w, h) of the window's picture, read off the screen where the window lies
// and not from the window: a window of another visual than the screen's (an OpenGL game's)
// cannot be read directly. Null when it cannot be read; the caller destroys it.
inline XImage* grab_window_part(Display* display, Window window, int x, int y, int w, int h) {
  const Window root = DefaultRootWindow(display);
  int root_x = 0, root_y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display, window, root, x, y, &root_x, &root_y, &child)) {
    return nullptr;
  }
  return XGetImage(display, root, root_x, root_y, static_cast<unsigned>(w),
                   static_cast<unsigned>(h), AllPlanes, ZPixmap);
}

// The colour of one pixel of a grabbed picture, 0xRRGGBB; read straight from a 32-bit image's
// rows (most screens), through Xlib for any other.
inline uint32_t pixel_at(const XImage& image, int x, int y) {
  if (image.bits_per_pixel == 32) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.data + y * image.bytes_per_line);
    return row[x] & 0xffffff;
  }
  return static_cast<uint32_t>(XGetPixel(const_cast<XImage*>(&image), x, y)) & 0xffffff;
}

}  // namespace probe
