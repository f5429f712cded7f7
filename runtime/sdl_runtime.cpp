// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The SDL2 backend's start and end: the video driver that shows a real display, the devices,
// and everything given back at the end. Everything else (back buffer, sprites, decoders, mixer)
// is shared with the headless backend.
#include "runtime/sdl_runtime.h"

namespace runtime {

namespace {

bool same(const char* a, const char* b) { return SDL_strcmp(a, b) == 0; }

// Drivers that run without showing anything; SDL falls back to them when no display answers,
// so they are used only when the player names them in SDL_VIDEODRIVER.
bool windowless_driver(const char* name) {
  return same(name, "offscreen") || same(name, "dummy") || same(name, "evdev");
}

// Wayland is only tried where a compositor could be found: asking without one makes the
// Wayland library print its own complaint.
bool wayland_possible() {
  return SDL_getenv("WAYLAND_DISPLAY") != nullptr || SDL_getenv("WAYLAND_SOCKET") != nullptr ||
         SDL_getenv("XDG_RUNTIME_DIR") != nullptr;
}

// The one place that chooses how the picture reaches the screen: SDL's software renderer,
// drawing into the window's own X11 (or Wayland) buffer. The picture is a software back buffer
// already, so the copy is all there is to do; an OpenGL renderer would first load the GL
// driver and, where the driver itself draws in software (virtual machines, remote desktops,
// Xvfb), compile its shaders, which took most of the time before the first picture. The
// player's own SDL_RENDER_DRIVER or SDL_FRAMEBUFFER_ACCELERATION still wins: SDL reads the
// environment before these defaults.
void prefer_software_presentation() {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // Else the software renderer's window buffer would itself be drawn through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// Starts the video subsystem on the first driver that shows a real display.
bool start_video() {
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (windowless_driver(name) || (same(name, "wayland") && !wayland_possible())) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  SDL_SetError("no display found");
  return false;
}

}  // namespace

SdlRuntime::SdlRuntime(bool paced, bool mute, const SdlChoices& choices)
    : paced_(paced), mute_(mute), choices_(choices), pacer_(NANOSECONDS_PER_SECOND) {
  // A developer's switch (see the README): every frame sends the whole picture and clears the
  // drawable, as presenting did before it sent only the changes; the benchmarks compare both.
  const char* present = SDL_getenv("TORVANE_PRESENT");
  present_whole_ = present != nullptr && SDL_strcmp(present, "full") == 0;
  // Another: the keys read right after the hold, a frame before their picture (see README).
  const char* key_read = SDL_getenv("TORVANE_KEY_READ");
  keys_read_early_ = key_read != nullptr && SDL_strcmp(key_read, "early") == 0;
  const char* first = SDL_getenv("TORVANE_FIRST_PRESENT");
  first_present_whole_ = first != nullptr && SDL_strcmp(first, "whole") == 0;
  pacer_.set_frame_rate(frame_rate_);
  if (mute_) mixer().play_unheard();
}

SdlRuntime::~SdlRuntime() { shutdown_runtime(); }

int SdlRuntime::init_runtime() {
  if (video_ready_) return 1;
  // The stop signals are the game's own (see stop_signals.h): SDL would turn them into a quit
  // event, which full screen never reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  prefer_software_presentation();  // before any thread reads the hints
  if (SDL_Init(SDL_INIT_EVENTS) != 0 || !start_video()) {
    video_error_ = SDL_GetError();
    SDL_Quit();
    return 0;
  }
  video_ready_ = true;
  ignore_unused_events();
  return 1;
}

void SdlRuntime::open_devices() {
  if (!video_ready_) return;
  // The pads here and on this thread: the first pass reads a pad held at start as before, and
  // no subsystem starts or stops here while the audio opener starts its own.
  if (choices_.gamepad) gamepad_.start();
  audio_to_open_ = !mute_ && audio_device_ == 0 && !audio_opener_.joinable();
}

void SdlRuntime::shutdown_runtime() {
  audio_to_open_ = false;    // leaving before the first flip: no device to open
  finish_opening_devices();  // no thread of ours opens anything while SDL stops
  if (audio_device_ != 0) {
    SDL_CloseAudioDevice(audio_device_);  // the callback never runs again after this
    audio_device_ = 0;
  }
  release_resources();  // music and sounds
  if (!video_ready_) return;
  gamepad_.stop();
  SDL_DelEventWatch(&SdlRuntime::watch_window_events, this);  // none may have been added
  use_surface_ = false;
  surface_ = nullptr;
  drop_sharp_texture();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  screen_ = nullptr;
  for (GameDisplay& display : windows_) close_display(display);
  close_display(fullscreen_);
  SDL_Quit();
  video_ready_ = false;
}

}  // namespace runtime
