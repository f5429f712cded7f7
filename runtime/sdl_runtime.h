// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The SDL2 backend: the game window or the exclusive full-screen display, presentation of the
// shared software back buffer (what changed of it, on the window's own surface or through one
// streaming texture), frame pacing, window events, the keyboard, the audio device that plays
// the shared mixer, and message boxes. One file holds each job: sdl_runtime.cpp (start and
// end), sdl_audio_device.cpp, sdl_message_box.cpp, sdl_display.cpp, sdl_present.cpp and
// sdl_events.cpp.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "runtime/audio_mixer.h"
#include "runtime/scaled_copy.h"
#include "runtime/sdl_gamepad.h"
#include "runtime/sdl_pacing.h"
#include "runtime/sdl_scaling.h"
#include "runtime/sharp_scale.h"
#include "runtime/software_runtime.h"

namespace runtime {

constexpr int AUDIO_DEVICE_FRAMES = 1024;              // frames per callback, about 23 ms
constexpr int SILENT_FRAMES_PER_FLIP = MIX_RATE / 60;  // without a device: 1/60 s per flip

// A window shows the picture on its own surface where it can; in a browser the page's canvas is
// the renderer's, and the page scales it itself (the surface's scaling is left out of the page).
#ifdef __EMSCRIPTEN__
constexpr bool WINDOW_SURFACE_WANTED = false;
#else
constexpr bool WINDOW_SURFACE_WANTED = true;
#endif

// What the player chose beyond the rules' own window, full screen and keyboard.
struct SdlChoices {
  int scale = 1;                    // the window shows every game pixel as a scale x scale block
  bool desktop_fullscreen = false;  // full screen at the desktop's own resolution, scaled, centred
  bool gamepad = true;              // the first game controller holds keys as the keyboard does
  Scaling scaling = Scaling::AUTO;  // how the picture grows to a larger window or screen
};

// The code the game sees for an SDL event: EVENT_CLOSE_WINDOW for a request to close the
// window (or to quit), the SDL event type for anything else.
int event_code(const SDL_Event& event);

class SdlRuntime : public SoftwareRuntime {
 public:
  // paced = false: flip_buffers never waits. mute: no audio device; the music clock still runs.
  SdlRuntime(bool paced, bool mute, const SdlChoices& choices = {});
  ~SdlRuntime() override;
  SdlRuntime(const SdlRuntime&) = delete;
  SdlRuntime& operator=(const SdlRuntime&) = delete;

  // Zero when no video driver can be had (no display).
  int init_runtime() override;
  // The first game controller (unless the player said no), and the audio device (unless muted;
  // none only makes the game silent). The device opens on a thread of its own from the first
  // flip on, beside the first passes, and plays from the first flip after it is ready: finding
  // a sound output can take a sound server's or ALSA's time, which the first picture need not
  // wait for. Until then the mixer runs as without a device.
  void open_devices() override;
  // Opens the audio device now if no flip has started it, waits for it, and plays it from now
  // (unless paused).
  void finish_opening_devices();
  void shutdown_runtime() override;
  // Works before any window exists; without a display the title and text go to stderr.
  int message_box(const std::string& title, const std::string& text, int style) override;

  int open_game_window(int number, int x, int y, int w, int h, const std::string& title,
                       int style) override;
  Handle window_handle(int number) override;
  int open_windowed_screen(Handle window, int x, int y, int w, int h) override;
  int open_fullscreen(int w, int h, int depth, const std::string& title, bool vsync) override;
  void set_frame_rate(int fps) override;
  void flip_buffers() override;

  int wait_window_event(int ms) override;
  int window_event() override;

  // The play session's comforts (see runtime.h).
  void pause_audio(bool paused) override;
  void present_again() override;
  // The picture the last pass drew, on the screen now rather than at the next pass's flip (what
  // changed of it; that flip then sends nothing new): for a loop whose frame ends after its
  // passes, as the page's animation frame does, so that the browser shows it in that frame.
  void show_drawn_picture();
  void toggle_fullscreen() override;
  void set_scaling(Scaling scaling) override;
  bool has_input_focus() override;
  bool pointer_on_picture(int& x, int& y, bool& clicked) override;
  void set_pad_as_buttons(bool as_buttons) override { pad_as_buttons_ = as_buttons; }
  void set_following(bool following) override {
    SoftwareRuntime::set_following(following);
    following_ = following;
  }

  // Why init_runtime found no display (SDL's own words), for the program's message.
  const std::string& video_error() const { return video_error_; }
  // Why the display opened at start-up shows no picture (no window, renderer or texture), in
  // SDL's words; empty while it works or before one is opened.
  std::string display_fault() const override { return display_fault_; }
  // True while an audio device plays the mixer.
  bool audio_device_open() const { return audio_device_ != 0; }
  // True while that device is running, not paused.
  bool audio_device_running() const {
    return audio_device_ != 0 && SDL_GetAudioDeviceStatus(audio_device_) == SDL_AUDIO_PLAYING;
  }

 protected:
  KeySet read_keyboard() override;
  void lock_audio() override;
  void unlock_audio() override;

 private:
  static constexpr int MAX_WINDOWS = 4;

  // A window or the full-screen display, and the renderer that shows the back buffer there.
  struct GameDisplay {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Point area{};     // its size in game pixels, before any scaling
    bool scaled = false;  // the picture is scaled (SdlChoices::scaling) to fill the drawable
  };

  // What the audio opener leaves for the main thread to take up.
  struct OpenedAudio {
    bool subsystem = false;        // the audio subsystem started
    SDL_AudioDeviceID device = 0;  // opened paused: nothing mixes before it is taken up
  };

  // The sound device (sdl_audio_device.cpp).
  static void audio_callback(void* self, Uint8* stream, int bytes);
  void start_opening_audio();
  OpenedAudio open_audio_device();
  void take_up_audio_device();
  void take_up(const OpenedAudio& opened);  // on the main thread: the device plays, or none
  void advance_silent_audio();

  // The displays (sdl_display.cpp).
  bool open_display(GameDisplay& display, const std::string& title, SDL_Rect area, Uint32 flags,
                    const SDL_DisplayMode* mode, bool vsync);
  bool create_screen(GameDisplay& display, SDL_Rect area);
  void close_display(GameDisplay& display);
  bool display_failed(const char* what);

  // Presenting (sdl_present.cpp).
  enum class PresentWhen { ALWAYS, CHANGED };  // CHANGED: not when the screen shows it all
  bool screen_visible() const;
  bool blank_before_first_picture();
  void clear_around(SDL_Surface& surface, const SDL_Rect& picture);
  void finish_frame();
  void present(PresentWhen when);
  const Picture& shown_picture();
  bool present_on_surface(const Picture& buffer);
  SDL_Surface* usable_window_surface();
  bool fit_on_surface(const SDL_Surface& surface, const Picture& buffer, ScaledTarget& target);
  PixelRect copy_to_surface(const Picture& buffer, const PixelRect& part,
                            const ScaledTarget& target);
  void send_changes_to_surface(const Picture& buffer, const ScaledTarget& target);
  void present_with_renderer(const Picture& buffer);
  void upload_changes(const Picture& buffer);
  static int watch_window_events(void* self, SDL_Event* event);
  bool covers_output(const SDL_Rect& area) const;
  SDL_Rect picture_area() const;
  // The texture to draw onto `area`: crisp blocks at a fractional scale (sdl_sharp_texture.cpp).
  SDL_Texture* sharp_texture(const SDL_Rect& area);
  void drop_sharp_texture();
  PicturePlace screen_place(int out_w, int out_h) const;
  void hold_frame();

  // Events (sdl_events.cpp).
  void ignore_unused_events();
  static int take_clicks(void* self, SDL_Event* event);
  void pump_system_messages();

  bool paced_;
  bool mute_;
  SdlChoices choices_;
  std::string display_fault_;
  Gamepad gamepad_;
  bool video_ready_ = false;
  bool following_ = false;  // a run followed headless: nothing shown, paced or taken
  std::string video_error_;
  std::array<GameDisplay, MAX_WINDOWS> windows_{};  // by window number
  GameDisplay fullscreen_;
  GameDisplay* screen_ = nullptr;  // where the back buffer is shown
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* sharp_texture_ = nullptr;  // texture_ enlarged sharp_factor_ times, for a fill
  int sharp_factor_ = 0;
  SDL_Rect screen_rect_{};
  SDL_AudioDeviceID audio_device_ = 0;  // set on the main thread only, once taken up
  bool audio_to_open_ = false;          // open_devices wants a device the first flip starts opening
  std::thread audio_opener_;
  std::atomic<bool> audio_opener_done_{false};
  OpenedAudio opened_audio_;  // written by the opener before it says done
  bool audio_paused_ = false;
  bool close_requested_ = false;    // taken while full screen reads no events: Escape from now on
  Picture composed_;                // the back buffer with the overlay over it, when there is one
  bool present_whole_ = false;      // TORVANE_PRESENT=full: the whole picture every frame
  bool texture_stale_ = true;       // the texture has never held the picture
  ChangedRects changes_;            // what the next present sends
  Overlay shown_overlay_;           // the overlay in the texture
  bool use_surface_ = false;        // a window: the picture goes to its own surface when it can
  SDL_Surface* surface_ = nullptr;  // the window's surface the picture was last put on
  bool surface_stale_ = true;       // the surface or the display lost the picture
  std::array<SDL_Rect, ChangedRects::MAX_RECTS> surface_rects_{};
  SharpScaler sharp_;                       // the surface's picture at a fractional scale
  SDL_Rect windowed_bounds_{};              // where the window was before the full-screen toggle
  std::atomic<bool> click_pending_{false};  // the main button was pressed since the last look
  bool pad_as_buttons_ = false;             // the pad gives its buttons, for the player's bindings
  FramePacer pacer_;
  // TORVANE_KEY_READ=early: the frame is held right after the flip, and the keys the next pass
  // reads wait a frame for their picture, as before they were read after the hold.
  bool keys_read_early_ = false;
  bool frame_owed_ = false;  // a flip's hold still to come, before the next keys are read
  // TORVANE_FIRST_PRESENT=whole: the blank back buffer of the first flip shown, and the whole
  // surface filled before a picture is put on it, as before.
  bool first_present_whole_ = false;
  bool picture_shown_ = false;  // a drawn picture has reached the screen
};

}  // namespace runtime
