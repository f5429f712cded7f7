// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The SDL2 backend's displays: the game window, the exclusive or desktop full screen, the
// screen the back buffer is shown on, and the full-screen toggle.
#include <cstdio>

#include "runtime/sdl_runtime.h"
#include "runtime/sdl_scaling.h"

namespace runtime {

namespace {

// The player may resize and maximise a window; in a browser the page sizes its canvas itself
// (SDL would size a resizable canvas to the page's style, which scales it).
#ifdef __EMSCRIPTEN__
constexpr Uint32 WINDOW_RESIZING = 0;
#else
constexpr Uint32 WINDOW_RESIZING = SDL_WINDOW_RESIZABLE;
#endif

bool valid_window_number(int number, int count) { return number >= 0 && number < count; }

// True when the first display has a mode of exactly the wanted size (the full-screen display
// opens there).
bool display_offers(const SDL_DisplayMode& wanted) {
  SDL_DisplayMode closest{};
  return SDL_GetClosestDisplayMode(0, &wanted, &closest) != nullptr && closest.w == wanted.w &&
         closest.h == wanted.h;
}

}  // namespace

int SdlRuntime::open_game_window(int number, int x, int y, int w, int h, const std::string& title,
                                 int /*style*/) {
  // SDL windows carry the system menu, close and minimise boxes; SDL_WINDOW_RESIZABLE lets the
  // window manager resize and maximise the window too (never below the picture's own size).
  if (!video_ready_ || !valid_window_number(number, MAX_WINDOWS)) return 0;
  GameDisplay& display = windows_[number];
  if (display.window != nullptr) return 0;
  display.area = SDL_Point{w, h};
  display.scaled = true;
  int scale = choices_.scale;
  SDL_Rect desktop{};  // without the panels; a window larger than it would hang off the screen
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) {
    const int fits = largest_window_scale(desktop.w, desktop.h, w, h);
    if (scale > fits) {
      std::fprintf(stderr,
                   "torvane: a %d x %d window (scale %d) does not fit the %d x %d desktop: "
                   "scale %d is used\n",
                   w * scale, h * scale, scale, desktop.w, desktop.h, fits);
      scale = fits;
    }
  }
  if (!open_display(display, title, SDL_Rect{x, y, w * scale, h * scale},
                    SDL_WINDOW_ALLOW_HIGHDPI | WINDOW_RESIZING, nullptr, true)) {
    return 0;
  }
  if (WINDOW_RESIZING != 0) SDL_SetWindowMinimumSize(display.window, w, h);
  return 1;
}

Handle SdlRuntime::window_handle(int number) {
  if (!valid_window_number(number, MAX_WINDOWS)) return 0;
  return reinterpret_cast<Handle>(windows_[number].window);
}

int SdlRuntime::open_windowed_screen(Handle window, int x, int y, int w, int h) {
  for (GameDisplay& display : windows_) {
    if (display.window != nullptr && reinterpret_cast<Handle>(display.window) == window) {
      return create_screen(display, SDL_Rect{x, y, w, h}) ? 1 : 0;
    }
  }
  return 0;  // not one of our windows
}

int SdlRuntime::open_fullscreen(int w, int h, int depth, const std::string& title, bool vsync) {
  if (!video_ready_ || fullscreen_.window != nullptr) return 0;
  fullscreen_.area = SDL_Point{w, h};
  SDL_DisplayMode mode{};
  mode.format = depth == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_UNKNOWN;
  mode.w = w;
  mode.h = h;
  mode.refresh_rate = 0;  // the display's default
  // A display that cannot switch to the picture's size shows it as the desktop full screen
  // does: asked for a mode it has not, SDL would settle for a larger one that the window never
  // takes, and the picture, scaled for it, would be cut to w x h.
  if (choices_.desktop_fullscreen || !display_offers(mode)) {
    // The desktop keeps its resolution; the picture is scaled up to fill as much as it can.
    fullscreen_.scaled = true;
    SDL_Rect desktop{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h};
    // Made as large as the screen from the start: without a window manager to make it full
    // screen, it still covers the whole desktop.
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(0, &screen) == 0) desktop = screen;
    const Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!open_display(fullscreen_, title, desktop, flags, nullptr, vsync)) return 0;
    SDL_ShowCursor(SDL_DISABLE);
    return create_screen(fullscreen_, SDL_Rect{0, 0, w, h}) ? 1 : 0;
  }
  const SDL_Rect area{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h};
  if (!open_display(fullscreen_, title, area, SDL_WINDOW_FULLSCREEN, &mode, vsync)) return 0;
  SDL_ShowCursor(SDL_DISABLE);
  if (!create_screen(fullscreen_, SDL_Rect{0, 0, w, h})) return 0;
  // Where the display could not take the mode exactly, the picture keeps its proportions.
  SDL_RenderSetLogicalSize(fullscreen_.renderer, w, h);
  return 1;
}

bool SdlRuntime::open_display(GameDisplay& display, const std::string& title, SDL_Rect area,
                              Uint32 flags, const SDL_DisplayMode* mode, bool vsync) {
  // Hidden until the renderer is made: SDL may remake the window for it, and the player should
  // see one window appear, once.
  display.window =
      SDL_CreateWindow(title.c_str(), area.x, area.y, area.w, area.h, flags | SDL_WINDOW_HIDDEN);
  if (display.window == nullptr) return display_failed("no window");
  if (mode != nullptr) SDL_SetWindowDisplayMode(display.window, mode);
  const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_ACCELERATED | sync);
  if (display.renderer == nullptr) display.renderer = SDL_CreateRenderer(display.window, -1, sync);
  if (display.renderer == nullptr) return display_failed("no renderer");
  SDL_ShowWindow(display.window);
  SDL_RaiseWindow(display.window);  // take the keyboard from the question box
  return true;
}

bool SdlRuntime::create_screen(GameDisplay& display, SDL_Rect area) {
  if (screen_ != nullptr || display.renderer == nullptr || !resize_back_buffer(area.w, area.h)) {
    return false;
  }
  texture_ = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888,
                               SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
  if (texture_ == nullptr) return display_failed("no streaming texture");
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);  // every game pixel a sharp block
  // Every pixel of the picture is opaque: copied, never blended (blending an ARGB texture is the
  // renderer's default, and where its fast blitters are left out it goes pixel by pixel).
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  texture_stale_ = true;
  screen_ = &display;
  screen_rect_ = area;  // unstretched
  use_surface_ = WINDOW_SURFACE_WANTED && !present_whole_ && display.scaled;
  // The window's own pixels, in shared memory with the X server (framebuffer acceleration is
  // off: prefer_software_presentation).
  if (use_surface_) SDL_AddEventWatch(&SdlRuntime::watch_window_events, this);
  return true;
}

bool SdlRuntime::display_failed(const char* what) {
  display_fault_ = std::string(what) + ": " + SDL_GetError();
  return false;
}

void SdlRuntime::close_display(GameDisplay& display) {
  if (display.renderer != nullptr) SDL_DestroyRenderer(display.renderer);
  if (display.window != nullptr) SDL_DestroyWindow(display.window);
  display = GameDisplay{};
}

void SdlRuntime::set_scaling(Scaling scaling) {
  if (scaling == choices_.scaling) return;
  choices_.scaling = scaling;
  surface_stale_ = true;  // black around the new place, and all of the picture on it
}

void SdlRuntime::toggle_fullscreen() {
  if (screen_ == nullptr) return;
  SDL_Window* window = screen_->window;
  const bool full =
      (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
  if (full) {
    SDL_SetWindowFullscreen(window, 0);
    if (windowed_bounds_.w > 0) {
      SDL_SetWindowSize(window, windowed_bounds_.w, windowed_bounds_.h);
      SDL_SetWindowPosition(window, windowed_bounds_.x, windowed_bounds_.y);
    }
    SDL_ShowCursor(SDL_ENABLE);
  } else {
    SDL_GetWindowPosition(window, &windowed_bounds_.x, &windowed_bounds_.y);
    SDL_GetWindowSize(window, &windowed_bounds_.w, &windowed_bounds_.h);
    // Made as large as the screen first (a full-screen window ignores a new size): without a
    // window manager to make it full screen, it still covers the whole desktop, as
    // --desktop-fullscreen's window does.
    SDL_Rect desktop{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &desktop) == 0) {
      SDL_SetWindowPosition(window, desktop.x, desktop.y);
      SDL_SetWindowSize(window, desktop.w, desktop.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(SDL_DISABLE);
  }
  // The picture now fills the new drawable, scaled as the player chose and centred; the
  // exclusive full screen's fixed logical size no longer applies to a window.
  screen_->scaled = true;
  SDL_RenderSetLogicalSize(screen_->renderer, 0, 0);
}

}  // namespace runtime
