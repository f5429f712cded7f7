// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The game's view of the platform. Every operation the rules and the shell need, under its
// own name, with who calls it and when. Two backends implement it: the SDL2 one (window,
// full screen, audio device, message boxes) and the headless one (no device at all). Both
// share the software back buffer, the sprite store and the decoders, so a headless
// screenshot is exactly what a window shows. Nothing in world/ or gameplay/ includes SDL.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/sdl_scaling.h"
#include "runtime/stop_signals.h"

namespace runtime {

struct Overlay;  // runtime/overlay.h

// ---- codes the game passes and receives ---------------------------------------------------

constexpr int SPRITE_ALPHA = 8;    // sprite mode: keep per-pixel alpha
constexpr int RESIZE_RAW = 1;      // nearest-neighbour scaling
constexpr int SOUND_LOOP = 1;      // play_sound flag: loop
constexpr int SOUND_MULTIPLE = 2;  // play_sound flag: a new overlapping instance, played once

constexpr int EVENT_CLOSE_WINDOW = 13116;  // a request to close the game window

// message_box styles and answers
constexpr int BOX_OK = 0;
constexpr int BOX_YES_NO_CANCEL = 3;
constexpr int BOX_ICON_INFORMATION = 64;
constexpr int BOX_BUTTONS_MASK = 0x0F;  // the low bits of a style choose its buttons
constexpr int BOX_ICON_MASK = 0xF0;
constexpr int ANSWER_OK = 1;
constexpr int ANSWER_CANCEL = 2;
constexpr int ANSWER_YES = 6;
constexpr int ANSWER_NO = 7;

// open_game_window style bits
constexpr int WINDOW_SYSTEM_MENU = 1;
constexpr int WINDOW_CLOSE_BOX = 2;
constexpr int WINDOW_MINIMISE_BOX = 4;

// round_float modes
constexpr int ROUND_DOWN = 0;
constexpr int ROUND_UP = 1;
constexpr int ROUND_NEAREST = 2;

// Keyboard scan codes (PC set 1).
constexpr int SCAN_ESCAPE = 1;
constexpr int SCAN_W = 17;
constexpr int SCAN_E = 18;
constexpr int SCAN_A = 30;
constexpr int SCAN_S = 31;
constexpr int SCAN_D = 32;
constexpr int SCAN_SPACE = 57;
constexpr int SCAN_CODES = 256;
// Keys the rules never read; the play session takes them (pause, play again, sound, display).
constexpr int SCAN_MINUS = 12;
constexpr int SCAN_EQUALS = 13;  // the main row's + (unshifted)
constexpr int SCAN_P = 25;
constexpr int SCAN_ENTER = 28;
constexpr int SCAN_M = 50;
constexpr int SCAN_LEFT_ALT = 56;
constexpr int SCAN_KEYPAD_MINUS = 74;
constexpr int SCAN_KEYPAD_PLUS = 78;
constexpr int SCAN_F11 = 87;
constexpr int SCAN_R = 19;  // once the ship is lost: rewind
constexpr int SCAN_T = 20;  // while a replay is watched: take it over
constexpr int SCAN_KEYPAD_ENTER = 128 + 28;
constexpr int SCAN_RIGHT_ALT = 128 + 56;
// The pad's buttons: no key of a keyboard has these codes (set 1 leaves E0 70..7F unused).
// Start is the play session's pause and play again; the others reach the rules only through
// the player's bindings (shell/bindings.h), Back as Escape.
constexpr int SCAN_PAD_A = 128 + 112;  // the south button
constexpr int SCAN_PAD_B = 128 + 113;  // east
constexpr int SCAN_PAD_X = 128 + 114;  // west
constexpr int SCAN_PAD_Y = 128 + 115;  // north
constexpr int SCAN_PAD_BACK = 128 + 116;
constexpr int SCAN_PAD_LEFT_SHOULDER = 128 + 117;
constexpr int SCAN_PAD_RIGHT_SHOULDER = 128 + 118;
constexpr int SCAN_PAD_UP = 128 + 119;  // the D-pad, or the left stick past its dead zone
constexpr int SCAN_PAD_DOWN = 128 + 120;
constexpr int SCAN_PAD_LEFT = 128 + 121;
constexpr int SCAN_PAD_RIGHT = 128 + 122;
constexpr int SCAN_PAD_START = 128 + 127;
constexpr int SCAN_PAD_FIRST = SCAN_PAD_A;  // every code from here up is a pad's
// Other keys the menu reads (it works with the arrow keys as with W and S).
constexpr int SCAN_UP = 128 + 72;
constexpr int SCAN_LEFT = 128 + 75;
constexpr int SCAN_RIGHT = 128 + 77;
constexpr int SCAN_DOWN = 128 + 80;

// The real keyboard's keys that still work while a replay is watched: P, the sound keys, F11 and
// Escape. Not Enter or the pad's Start: a watch never begins a run of the watcher's own.
constexpr int WATCHER_KEYS[] = {
    SCAN_P,           SCAN_M,   SCAN_MINUS, SCAN_EQUALS, SCAN_KEYPAD_MINUS,
    SCAN_KEYPAD_PLUS, SCAN_F11, SCAN_ESCAPE};
// The watcher's pad (its buttons) says the same with two of them: B ends the watch as Escape
// does, Start pauses it as P does (never as play again). Its Back takes the watch over.
constexpr int WATCHER_PAD_END = SCAN_PAD_B;
constexpr int WATCHER_PAD_PAUSE = SCAN_PAD_START;

constexpr int MUSIC_END_POSITION = 255;  // music_position once past the last order

// Colours as the game packs them: r + 256 g + 65536 b.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r + 256u * g + 65536u * b; }

// A window, picture or drawing target; 0 = none. 64 bits wide on every machine: a picture's
// handle lies above 2^40, and 32-bit WebAssembly must hold it as well.
using Handle = std::int64_t;

// A picture in memory: 32-bit pixels 0xAARRGGBB, row after row. The back buffer is one
// (alpha always 255), and so is every sprite and off-screen picture.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// One keyboard snapshot: bit c set while the key of scan code c is down.
using KeySet = std::bitset<SCAN_CODES>;

// What the game asked of the audio in the current pass; the harness traces it and clears it.
struct PassLog {
  static constexpr int MAX_SOUNDS = 32;
  std::array<int, MAX_SOUNDS> sounds{};  // ids given to play_sound, in order
  int sound_count = 0;
  bool music_restart = false;  // set_music_position was called
  void clear() {
    sound_count = 0;
    music_restart = false;
  }
};

class Runtime {
 public:
  virtual ~Runtime() = default;

  // ---- start and end (program entry) ----
  // Base services, sprite display, keyboard, PNG and OGG decoders (sound output: open_devices).
  // Zero when no display can be had at all (no video driver): the program then says so and ends.
  virtual int init_runtime() = 0;
  // The sound output and the game controllers, once start-up has asked its last question: both
  // run threads of their own, and on X11 a message box is drawn by a forked copy of the game,
  // which hangs if another thread held a lock it needs (the allocator's, say) at the fork.
  virtual void open_devices() {}
  // Releases music, sounds, keyboard, display, window; called once at the end.
  virtual void shutdown_runtime() = 0;
  // Modal box; returns ANSWER_YES/NO/CANCEL (Cancel also for a closed box), ANSWER_OK for BOX_OK.
  virtual int message_box(const std::string& title, const std::string& text, int style) = 0;

  // ---- display (start-up, then render_frame) ----
  // Window `number` with its outer corner at (x, y) and a w x h drawing area; nonzero on success.
  virtual int open_game_window(int number, int x, int y, int w, int h, const std::string& title,
                               int style) = 0;
  virtual Handle window_handle(int number) = 0;
  // A w x h back buffer shown unstretched at (x, y) inside the window; nonzero on success.
  virtual int open_windowed_screen(Handle window, int x, int y, int w, int h) = 0;
  // Exclusive full screen, default refresh, pointer hidden; nonzero on success.
  virtual int open_fullscreen(int w, int h, int depth, const std::string& title, bool vsync) = 0;
  virtual void set_frame_rate(int fps) = 0;
  // Shows the back buffer at the retrace, then paces to the frame rate (render_frame, first).
  virtual void flip_buffers() = 0;
  virtual void clear_screen(uint32_t colour) = 0;

  // ---- sprites and pictures (asset loading, render_frame) ----
  // PNG file to sprite id, replacing any; keeps the file's alpha; 0 on failure.
  virtual int load_sprite(int id, const std::string& path, int mode) = 0;
  // New sprite from a back-buffer rectangle, pure black transparent; id -1 asks for a fresh id,
  // which is returned. 0 and nothing made unless the rectangle lies inside the back buffer.
  virtual int grab_screen_sprite(int id, int x, int y, int w, int h, int mode) = 0;
  // Sprite dst becomes an exact copy of src; 0 and dst unchanged when src names no sprite.
  virtual int copy_sprite(int src, int dst, int mode) = 0;
  // Unscaled, top-left at (x, y), blended by per-pixel alpha, clipped; no sprite, no effect.
  virtual void draw_sprite(int id, int x, int y) = 0;
  // Off-screen picture; 0 on failure.
  virtual int load_image(int id, const std::string& path, int flags) = 0;
  virtual int resize_image(int id, int w, int h, int mode) = 0;
  virtual Handle image_handle(int id) = 0;
  virtual Handle screen_target() = 0;
  virtual int start_drawing(Handle target) = 0;
  virtual void stop_drawing() = 0;
  // Copies the picture's pixels opaquely onto the drawing target, clipped.
  virtual void draw_image(Handle picture, int x, int y) = 0;
  // One pixel of the drawing target; callers keep the point inside.
  virtual void plot(int x, int y, uint32_t colour) = 0;

  // ---- events and keyboard (top of every pass) ----
  // Takes one pending window event, waiting at most ms; its code or 0.
  virtual int wait_window_event(int ms) = 0;
  virtual int window_event() = 0;
  // The keyboard snapshot of this pass; every key_down of the pass reads it. With scripted keys
  // set (the harness's --input) the snapshot is those keys instead of the real keyboard. After a
  // stop signal Escape reads as held, whatever the keys. With bound keys set (the play
  // session's, once per loop iteration) the snapshot is those. While a replay is watched the
  // real keyboard's WATCHER_KEYS come through beside its keys.
  void poll_keyboard() {
    snapshot_ = bound_ ? bound_keys_ : player_keys();
    if (watching_) snapshot_ |= watcher_view(read_keyboard());
    if (stop_signal_received()) snapshot_.set(SCAN_ESCAPE);
  }
  // The player's keys now, before any binding: the script's while one is set, else the real
  // keyboard (and pad).
  KeySet player_keys() { return scripted_ ? scripted_keys_ : read_keyboard(); }
  // The keys every poll_keyboard reads from now on: the player's keys turned into the rules'
  // by the player's bindings (shell/bindings.h).
  void set_bound_keys(const KeySet& keys) {
    bound_ = true;
    bound_keys_ = keys;
  }
  // The keys every poll_keyboard reads are the player's (or scripted) ones again, unbound: a
  // replay watched after the player's own run in the same window.
  void unbind_keys() { bound_ = false; }
  // No bound keys from now on: a watched run's keys are the rules' as they are.
  void clear_bound_keys() { bound_ = false; }
  int key_down(int code) const { return code >= 0 && code < SCAN_CODES && snapshot_[code]; }

  // ---- audio (asset loading, play_sound_cues, keep_music_playing) ----
  virtual int load_sound(int id, const std::string& path) = 0;
  // The sounds start-up is about to load: a runtime may begin decoding them now, beside the
  // rest of start-up. Each load_sound still loads its file and gives its result.
  virtual void decode_sounds_ahead(const std::vector<std::string>& paths) { (void)paths; }
  // volume in percent, clamped to 0..100, -1 = unchanged. Logged in pass_log.
  void play_sound(int id, int flags, int volume) {
    if (pass_log.sound_count < PassLog::MAX_SOUNDS) pass_log.sounds[pass_log.sound_count++] = id;
    start_sound(id, flags, volume);
  }
  virtual int load_music(int id, const std::string& path) = 0;
  virtual void set_music_volume(int id, int percent) = 0;
  // Plays from the current position to the song's end, once.
  virtual void play_music(int id) = 0;
  // Pattern now playing; MUSIC_END_POSITION once past the last order; 0 when not playing.
  virtual int music_position(int id) = 0;
  // Jumps to a time in ms, 0 = the start. Logged in pass_log.
  void set_music_position(int id, int ms) {
    pass_log.music_restart = true;
    seek_music(id, ms);
  }
  virtual int music_loaded(int id) = 0;

  // ---- the level file (start-up) ----
  // Opens for reading; a missing file is created empty. Nonzero on success.
  virtual int open_data_file(int number, const std::string& path) = 0;
  // The next line without its line end (LF, CR or CR LF); empty text at the end of the file.
  virtual std::string read_text_line(int number) = 0;
  // parse_integer(read_text_line(number)) without ever holding the line in memory.
  virtual int64_t read_integer_line(int number) = 0;
  // The next count lines read as by read_integer_line, into values[0..count).
  virtual void read_integer_lines(int number, int64_t* values, size_t count) {
    for (size_t i = 0; i < count; ++i) values[i] = read_integer_line(number);
  }
  // True once the file has no more lines (or was never opened): every later line reads empty.
  virtual bool data_file_ended(int number) = 0;

  // ---- utilities ----
  // Uniform integer in [min, max], both included; max when min > max. One draw per call.
  virtual int random_between(int min, int max) = 0;

  // ---- the play session's comforts: pause, play again, sound level, display ----
  // None of these is ever called from a pass of the rules; shell/play_session.cpp calls each
  // between passes. The defaults do nothing, for runtimes without a device.
  // On entering (true) and leaving (false) the pause: the sound effects and the music stop
  // where they are and go on from there.
  virtual void pause_audio(bool paused) { (void)paused; }
  // When the player steps the sound level or mutes: everything heard at `percent` (0..100) of
  // its own level, the mix's balance of music and effects kept; muted hears nothing.
  virtual void set_master_volume(int percent, bool muted) { (void)percent, (void)muted; }
  // When the player sets the Sound menu's levels: the music and the effects each at `percent`
  // of their own part of the mix (0..100), under the master level.
  virtual void set_part_levels(int music_percent, int effects_percent) {
    (void)music_percent, (void)effects_percent;
  }
  // While the menu is open, once per loop iteration: where the pointer is over the picture, in
  // the picture's own pixels (the window's scaling undone), and whether its main button was
  // clicked since the last call. False when there is no pointer over the picture.
  virtual bool pointer_on_picture(int& x, int& y, bool& clicked) {
    (void)x, (void)y, (void)clicked;
    return false;
  }
  // Once, when the player's bindings take the pad: from now on the pad gives its own buttons
  // (SCAN_PAD_A...) instead of the keys of its fixed layout (W A S D Space E Escape).
  virtual void set_pad_as_buttons(bool as_buttons) { (void)as_buttons; }
  // When a new run begins: every sound stops and the music starts again from its beginning,
  // as after start-up. Nothing is logged in pass_log: no pass asked for it.
  virtual void start_audio_over() {}
  // Whenever what is shown over the picture changes: from the next presentation on, the
  // picture is shown with `overlay` over it. The back buffer itself never changes.
  virtual void set_overlay(const Overlay& overlay) { (void)overlay; }
  // Once, after start-up: the font sheet the overlay's texts are drawn in. False when it cannot
  // be read (the overlays then show without their texts).
  virtual bool load_overlay_font(const std::string& path) {
    (void)path;
    return false;
  }
  // While paused, each time the picture must be shown again (the overlay changed, the window
  // was uncovered): presents the last picture with the overlay, without pacing and without
  // moving the music on.
  virtual void present_again() {}
  // Alt+Enter or F11: the window becomes the desktop's full screen, or full screen becomes a
  // window. Only how the picture is shown changes; the game's display_mode stays.
  virtual void toggle_fullscreen() {}
  // While a run is followed headless to the pass where the player takes it over (a rewind, a
  // watch taken over, practice): each pass is drawn, but flip_buffers neither presents nor
  // paces, no sound starts and no window event is taken (they wait for the passes after).
  virtual void set_following(bool following) { (void)following; }
  // The player chose how the picture grows to a larger window or screen (the menu's Display
  // page); shown from the next present on.
  virtual void set_scaling(Scaling scaling) { (void)scaling; }
  // Milliseconds on a clock that only goes forward: how long the play session's steps last.
  virtual int64_t clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  // Once per loop iteration: true while the game's window or screen has the input focus (a
  // runtime without a window always has it). The session pauses when it is lost.
  virtual bool has_input_focus() { return true; }

  // ---- for the harness ----
  virtual const Picture& back_buffer() const = 0;
  // Why the display opened at start-up cannot show the picture; empty when it can.
  virtual std::string display_fault() const { return {}; }
  PassLog pass_log;
  // From now on every poll_keyboard takes these keys instead of the real keyboard.
  void set_scripted_keys(const KeySet& keys) {
    scripted_ = true;
    watching_ = false;
    scripted_keys_ = keys;
  }
  // The same while a replay is watched: the rules take these keys, and of the real keyboard
  // only the watcher's keys come through (pause, sound, display, Escape); none of them steers.
  void set_watched_keys(const KeySet& keys) {
    set_scripted_keys(keys);
    watching_ = true;
  }
  // The real keyboard again, after a watched run.
  void use_real_keyboard() {
    scripted_ = false;
    watching_ = false;
  }
  const KeySet& keyboard_snapshot() const { return snapshot_; }
  // The real keyboard (and pad) now, whatever keys are scripted or watched: the watcher's
  // take-over key, which never reaches the rules.
  KeySet real_keys() { return read_keyboard(); }
  // A run taken over (a watch, a followed run): from now on the real keyboard again, not the
  // scripted or watched keys.
  void use_real_keys() { scripted_ = watching_ = false; }

 protected:
  virtual void start_sound(int id, int flags, int volume) = 0;
  virtual void seek_music(int id, int ms) = 0;
  // The real keyboard now; all keys up while the game does not have the focus.
  virtual KeySet read_keyboard() = 0;

 private:
  // The watcher's keys and pad buttons as the watch reads them.
  static KeySet watcher_view(const KeySet& real) {
    KeySet keys;
    for (int code : WATCHER_KEYS)
      keys.set(static_cast<size_t>(code), real[static_cast<size_t>(code)]);
    if (real[WATCHER_PAD_END]) keys.set(SCAN_ESCAPE);
    if (real[WATCHER_PAD_PAUSE]) keys.set(SCAN_P);
    return keys;
  }

  KeySet snapshot_;
  KeySet scripted_keys_;
  bool scripted_ = false;
  bool watching_ = false;
  KeySet bound_keys_;
  bool bound_ = false;
};

}  // namespace runtime
