// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The SDL2 backend: window or full screen, presentation and pacing, events, keyboard, the audio
// device and message boxes. Everything else (back buffer, sprites, decoders, mixer) is shared
// with the headless backend.
#include "runtime/sdl_runtime.h"

#include <cstdio>

#include "runtime/sdl_keyboard.h"
#include "runtime/sdl_scaling.h"

namespace runtime {

namespace {

SDL_Rect sdl_rect(const PixelRect& r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

// A window shows the picture on its own surface where it can; in a browser the page's canvas is
// the renderer's, and the page scales it itself.
#ifdef __EMSCRIPTEN__
constexpr bool WINDOW_SURFACE_WANTED = false;
#else
constexpr bool WINDOW_SURFACE_WANTED = true;
#endif

// The sound output is sought on a thread of its own beside the first pictures; the page has
// only the one thread, and opens it there.
#ifdef __EMSCRIPTEN__
constexpr bool AUDIO_OPENER_THREAD = false;
#else
constexpr bool AUDIO_OPENER_THREAD = true;
#endif

// The hold sleeps to this much before its end and spins the rest: the sleep never ends early,
// but it may end a little late, and the spin keeps the frames even.
constexpr uint64_t SPIN_NS = 100000;

// Input the game reads as a keyboard state, never as events. Left in the queue they would bury
// a close request behind them, since a pass takes at most two events.
// clang-format off
constexpr Uint32 UNREAD_EVENTS[] = {
    SDL_KEYDOWN, SDL_KEYUP, SDL_TEXTEDITING, SDL_TEXTINPUT, SDL_KEYMAPCHANGED,
    SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
    SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_DOLLARGESTURE, SDL_MULTIGESTURE,
    SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP,
    SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP,
    SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED, SDL_CONTROLLERDEVICEADDED,
    SDL_CONTROLLERDEVICEREMOVED, SDL_CONTROLLERDEVICEREMAPPED,
};
// clang-format on

bool valid_window_number(int number, int count) { return number >= 0 && number < count; }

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

int event_code(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return EVENT_CLOSE_WINDOW;
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
    return EVENT_CLOSE_WINDOW;
  }
  return static_cast<int>(event.type);
}

SdlRuntime::SdlRuntime(bool paced, bool mute, const SdlChoices& choices)
    : paced_(paced), mute_(mute), choices_(choices), pacer_(NANOSECONDS_PER_SECOND) {
  // A developer's switch (see the README): every frame sends the whole picture and clears the
  // drawable, as presenting did before it sent only the changes; the benchmarks compare both.
  const char* present = SDL_getenv("TORVANE_PRESENT");
  present_whole_ = present != nullptr && SDL_strcmp(present, "full") == 0;
  pacer_.set_frame_rate(frame_rate_);
  if (mute_) mixer().play_unheard();
}

SdlRuntime::~SdlRuntime() { shutdown_runtime(); }

// ---- start and end -----------------------------------------------------------------------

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

// Starts the opener once: the first flip does, with the first picture on its way, so that the
// sound output's search takes no processor time the start needs.
void SdlRuntime::start_opening_audio() {
  if (!audio_to_open_) return;
  audio_to_open_ = false;
  if (!AUDIO_OPENER_THREAD) {
    take_up(open_audio_device());
    return;
  }
  audio_opener_done_.store(false);
  audio_opener_ = std::thread([this] {
    opened_audio_ = open_audio_device();
    audio_opener_done_.store(true, std::memory_order_release);
  });
}

// Takes up the device once the opener is done; returns at once while it is still opening.
void SdlRuntime::take_up_audio_device() {
  if (!audio_opener_.joinable() || !audio_opener_done_.load(std::memory_order_acquire)) return;
  finish_opening_devices();
}

void SdlRuntime::finish_opening_devices() {
  start_opening_audio();  // when no flip has yet
  if (!audio_opener_.joinable()) return;
  audio_opener_.join();
  take_up(opened_audio_);
  opened_audio_ = OpenedAudio{};
}

void SdlRuntime::take_up(const OpenedAudio& opened) {
  if (opened.device == 0) {
    if (opened.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);  // no sound output: run silent
    return;
  }
  audio_device_ = opened.device;
  SDL_PauseAudioDevice(audio_device_, audio_paused_ ? 1 : 0);
}

void SdlRuntime::ignore_unused_events() {
  for (Uint32 type : UNREAD_EVENTS) SDL_EventState(type, SDL_IGNORE);
  SDL_StopTextInput();  // no input method between the keys and the game
}

// On the opener's thread: it starts nothing else and touches no member but opened_audio_.
SdlRuntime::OpenedAudio SdlRuntime::open_audio_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return {};  // no sound output: run silent
  SDL_AudioSpec wanted{};
  wanted.freq = MIX_RATE;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = MIX_CHANNELS;
  wanted.samples = AUDIO_DEVICE_FRAMES;
  wanted.callback = &SdlRuntime::audio_callback;
  wanted.userdata = this;
  SDL_AudioSpec got{};
  // No changes allowed: SDL converts to whatever the sound card really takes.
  return {true, SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0)};
}

void SdlRuntime::audio_callback(void* self, Uint8* stream, int bytes) {
  auto* runtime = static_cast<SdlRuntime*>(self);
  const int frames = bytes / static_cast<int>(MIX_CHANNELS * sizeof(int16_t));
  runtime->mixer().mix(reinterpret_cast<int16_t*>(stream), frames);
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
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  screen_ = nullptr;
  for (GameDisplay& display : windows_) close_display(display);
  close_display(fullscreen_);
  SDL_Quit();
  video_ready_ = false;
}

int SdlRuntime::message_box(const std::string& title, const std::string& text, int style) {
  const bool question = (style & BOX_BUTTONS_MASK) == BOX_YES_NO_CANCEL;
  const SDL_MessageBoxButtonData question_buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_YES, "Yes"},
      {0, ANSWER_NO, "No"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_CANCEL, "Cancel"},
  };
  const SDL_MessageBoxButtonData ok_button[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_OK,
       "OK"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  if ((style & BOX_ICON_MASK) == BOX_ICON_INFORMATION) box.flags |= SDL_MESSAGEBOX_INFORMATION;
  box.window = screen_ != nullptr ? screen_->window : nullptr;
  box.title = title.c_str();
  box.message = text.c_str();
  box.numbuttons = question ? 3 : 1;
  box.buttons = question ? question_buttons : ok_button;

  const auto show = [&box, &title, &text] {
    int pressed = -1;  // a box closed without a button
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
      // No box can be shown (no dialog font, say): the words go to stderr and the default
      // button answers, as if the player had pressed Return.
      std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
      pressed = ANSWER_YES;
    }
    return pressed;
  };
  // SDL draws an X11 box from a forked copy of the game that would inherit the stop handlers
  // and outlive a stop signal; shown this way, a signal ends the box and answers Cancel.
  const int answer = ask_unless_stopped(show, ANSWER_CANCEL);
  if (!question) return ANSWER_OK;
  return answer == ANSWER_YES || answer == ANSWER_NO ? answer : ANSWER_CANCEL;
}

// ---- display -----------------------------------------------------------------------------

int SdlRuntime::open_game_window(int number, int x, int y, int w, int h, const std::string& title,
                                 int /*style*/) {
  // SDL windows carry the system menu, close and minimise boxes; without SDL_WINDOW_RESIZABLE
  // the window manager offers neither resizing nor maximising.
  if (!video_ready_ || !valid_window_number(number, MAX_WINDOWS)) return 0;
  GameDisplay& display = windows_[number];
  if (display.window != nullptr) return 0;
  display.area = SDL_Point{w, h};
  display.scaled = true;
  const int scale = choices_.scale;
  return open_display(display, title, SDL_Rect{x, y, w * scale, h * scale},
                      SDL_WINDOW_ALLOW_HIGHDPI, nullptr, true)
             ? 1
             : 0;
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
  if (choices_.desktop_fullscreen) {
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
  SDL_DisplayMode mode{};
  mode.format = depth == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_UNKNOWN;
  mode.w = w;
  mode.h = h;
  mode.refresh_rate = 0;  // the display's default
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

void SdlRuntime::set_frame_rate(int fps) {
  SoftwareRuntime::set_frame_rate(fps);
  pacer_.set_frame_rate(fps);
}

void SdlRuntime::flip_buffers() {
  take_up_audio_device();  // between passes, as soon as it is ready
  if (fullscreen_.window != nullptr) pump_system_messages();
  if (screen_visible()) present();
  start_opening_audio();
  if (audio_device_ == 0 && !audio_paused_) advance_silent_audio();
  if (paced_) hold_frame();
}

void SdlRuntime::present_again() {
  if (fullscreen_.window != nullptr) pump_system_messages();
  if (screen_visible()) present();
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
  // The picture now fills the new drawable, scaled by a whole factor and centred; the
  // exclusive full screen's fixed logical size no longer applies to a window.
  screen_->scaled = true;
  SDL_RenderSetLogicalSize(screen_->renderer, 0, 0);
}

bool SdlRuntime::has_input_focus() {
  return screen_ != nullptr && SDL_GetKeyboardFocus() == screen_->window;
}

void SdlRuntime::pause_audio(bool paused) {
  audio_paused_ = paused;
  if (audio_device_ != 0) SDL_PauseAudioDevice(audio_device_, paused ? 1 : 0);
}

void SdlRuntime::pump_system_messages() {
  // Full screen fetches no events in the frame loop; they are handled, and dropped, here.
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
  }
}

bool SdlRuntime::screen_visible() const {
  if (screen_ == nullptr) return false;
  if (screen_ != &fullscreen_) return true;
  // Switched away from the full-screen display: nothing is shown until the player returns.
  return (SDL_GetWindowFlags(screen_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

// The back buffer as the rules drew it, or a copy of it with the overlay over it: the overlay
// never reaches the back buffer.
const Picture& SdlRuntime::shown_picture() {
  if (overlay().empty()) return back_buffer();
  compose_overlay(back_buffer(), overlay(), overlay_font(), composed_);
  return composed_;
}

void SdlRuntime::present() {
  const Picture& buffer = shown_picture();
  if (buffer.width != screen_rect_.w || buffer.height != screen_rect_.h) return;
  take_back_buffer_changes(changes_);
  // The overlay appearing, changing or going changes its parts of the picture without a mark
  // in the back buffer: then all of it is sent.
  if (present_whole_ || overlay() != shown_overlay_) changes_.set_whole();
  shown_overlay_ = overlay();
  if (use_surface_ && present_on_surface(buffer)) {
    texture_stale_ = true;  // the texture missed these changes
    return;
  }
  surface_stale_ = true;
  present_with_renderer(buffer);
}

// The picture straight into the window's own pixels, scaled by a whole factor, and only the
// changed parts sent to the display: no drawing by the renderer, no copy of the whole window a
// frame. False when the window has no surface this can use; the renderer shows it then.
bool SdlRuntime::present_on_surface(const Picture& buffer) {
  SDL_Surface* surface = usable_window_surface();
  ScaledTarget target{};
  if (surface == nullptr || !fit_on_surface(*surface, buffer, target)) return false;
  if (surface != surface_ || surface_stale_) {  // new, resized or uncovered: all of it again
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    copy_scaled(buffer, PixelRect{0, 0, buffer.width, buffer.height}, target);
    SDL_UpdateWindowSurface(screen_->window);
    surface_ = surface;
    surface_stale_ = false;
    return true;
  }
  send_changes_to_surface(buffer, target);
  return true;
}

// The window's surface when its pixels are 32-bit XRGB, as the picture's are; otherwise none,
// and the renderer shows the picture from now on.
SDL_Surface* SdlRuntime::usable_window_surface() {
  SDL_Surface* surface = SDL_GetWindowSurface(screen_->window);
  if (surface != nullptr && !SDL_MUSTLOCK(surface) &&
      (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
       surface->format->format == SDL_PIXELFORMAT_ARGB8888)) {
    return surface;
  }
  use_surface_ = false;
  return nullptr;
}

// Where the picture goes on the surface, centred at the largest whole scale; false when its
// edges would be cut off (the renderer crops it then).
bool SdlRuntime::fit_on_surface(const SDL_Surface& surface, const Picture& buffer,
                                ScaledTarget& target) const {
  const WholeScale fit = fit_whole_scale(surface.w, surface.h, screen_->area.x, screen_->area.y);
  target = ScaledTarget{static_cast<uint32_t*>(surface.pixels), surface.pitch / 4,
                        fit.x + screen_rect_.x * fit.factor, fit.y + screen_rect_.y * fit.factor,
                        fit.factor};
  return target.x >= 0 && target.y >= 0 && target.x + buffer.width * fit.factor <= surface.w &&
         target.y + buffer.height * fit.factor <= surface.h;
}

void SdlRuntime::send_changes_to_surface(const Picture& buffer, const ScaledTarget& target) {
  int count = 0;
  if (changes_.whole()) {
    surface_rects_[count++] =
        sdl_rect(copy_scaled(buffer, PixelRect{0, 0, buffer.width, buffer.height}, target));
  } else {
    for (; count < changes_.count(); ++count) {
      surface_rects_[count] = sdl_rect(copy_scaled(buffer, changes_[count], target));
    }
  }
  if (count > 0) SDL_UpdateWindowSurfaceRects(screen_->window, surface_rects_.data(), count);
}

void SdlRuntime::present_with_renderer(const Picture& buffer) {
  upload_changes(buffer);
  const SDL_Rect area = screen_->scaled ? picture_area() : screen_rect_;
  // Black around a scaled picture; a picture that covers the whole drawable needs none.
  if (present_whole_ || !covers_output(area)) SDL_RenderClear(screen_->renderer);
  // The whole texture each time: the drawable may hold a picture a frame or two old.
  SDL_RenderCopy(screen_->renderer, texture_, nullptr, &area);
  SDL_RenderPresent(screen_->renderer);  // at the retrace when the renderer syncs
}

// Only the parts of the texture whose picture changed since the last present are sent: most of
// a frame is the same empty space as the last one.
void SdlRuntime::upload_changes(const Picture& buffer) {
  if (texture_stale_) changes_.set_whole();
  texture_stale_ = false;
  const int pitch = buffer.width * static_cast<int>(sizeof(uint32_t));
  if (changes_.whole()) {
    SDL_UpdateTexture(texture_, nullptr, buffer.pixels.data(), pitch);
    return;
  }
  for (int i = 0; i < changes_.count(); ++i) {
    const PixelRect& r = changes_[i];
    const SDL_Rect rect = sdl_rect(r);
    SDL_UpdateTexture(texture_, &rect, &buffer.pixels[static_cast<size_t>(r.y) * buffer.width + r.x],
                      pitch);
  }
}

// The window was uncovered, resized or shown again: the display may have lost its pixels.
int SdlRuntime::watch_window_events(void* self, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT) return 0;
  switch (event->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      static_cast<SdlRuntime*>(self)->surface_stale_ = true;
      break;
    default:
      break;
  }
  return 0;
}

bool SdlRuntime::covers_output(const SDL_Rect& area) const {
  if (!screen_->scaled) return false;  // a logical size may leave bars that only a clear paints
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(screen_->renderer, &out_w, &out_h) != 0) return false;
  return area.x == 0 && area.y == 0 && area.w == out_w && area.h == out_h;
}

SDL_Rect SdlRuntime::picture_area() const {
  // The drawable in real pixels: a high-DPI display gives more than the window's size.
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(screen_->renderer, &out_w, &out_h) != 0) return screen_rect_;
  const WholeScale fit = fit_whole_scale(out_w, out_h, screen_->area.x, screen_->area.y);
  return SDL_Rect{fit.x + screen_rect_.x * fit.factor, fit.y + screen_rect_.y * fit.factor,
                  screen_rect_.w * fit.factor, screen_rect_.h * fit.factor};
}

void SdlRuntime::advance_silent_audio() {
  // No device pulls the mixer, so each frame pulls 1/60 s itself: the music still reaches its
  // end and restarts exactly as it would be heard.
  mixer().advance(SILENT_FRAMES_PER_FLIP);
}

void SdlRuntime::hold_frame() {
  const uint64_t now = monotonic_ns();
  const uint64_t left = pacer_.ticks_left(now);
  if (left > SPIN_NS) sleep_until_ns(now + left - SPIN_NS);
  while (pacer_.ticks_left(monotonic_ns()) > 0) {
  }
  pacer_.end_hold(monotonic_ns());
}

// ---- events and keyboard -----------------------------------------------------------------

int SdlRuntime::wait_window_event(int ms) {
  if (!video_ready_) return 0;
  SDL_Event event;
  return SDL_WaitEventTimeout(&event, ms) != 0 ? event_code(event) : 0;
}

int SdlRuntime::window_event() {
  if (!video_ready_) return 0;
  SDL_Event event;
  return SDL_PollEvent(&event) != 0 ? event_code(event) : 0;
}

KeySet SdlRuntime::read_keyboard() {
  // Keys pressed in other windows are none of the game's business; the pad's presses follow the
  // same rule inside SDL, which lets only its releases through while the game has no focus.
  const KeySet pad = gamepad_.keys();
  if (screen_ == nullptr || SDL_GetKeyboardFocus() != screen_->window) return pad;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  return keys_from_sdl_state(state, count) | pad;  // down while either holds it
}

// ---- audio -------------------------------------------------------------------------------

void SdlRuntime::lock_audio() {
  if (audio_device_ != 0) SDL_LockAudioDevice(audio_device_);
}

void SdlRuntime::unlock_audio() {
  if (audio_device_ != 0) SDL_UnlockAudioDevice(audio_device_);
}

}  // namespace runtime
