// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The part of the runtime both backends share: the software back buffer and its drawing, the
// sprite and picture stores, the level-file reader, the random numbers and the audio mixer.
// A backend adds only its window, presentation, pacing, events, keyboard and audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/audio_mixer.h"
#include "runtime/dirty_tiles.h"
#include "runtime/overlay.h"
#include "runtime/pixel_spans.h"
#include "runtime/runtime.h"

namespace runtime {

constexpr int DEFAULT_SCREEN_WIDTH = 800;
constexpr int DEFAULT_SCREEN_HEIGHT = 576;
constexpr int MAX_PICTURE_SIDE = 16384;     // larger back buffers and resizes are refused
constexpr int FIRST_FRESH_SPRITE = 100000;  // grab_screen_sprite(-1, ...) ids start here

class SoftwareRuntime : public Runtime {
 public:
  SoftwareRuntime();
  ~SoftwareRuntime() override;

  // ---- display (render_frame) ----
  void set_frame_rate(int fps) override { frame_rate_ = fps; }
  void clear_screen(uint32_t colour) override;

  // ---- sprites and pictures (asset loading, render_frame) ----
  int load_sprite(int id, const std::string& path, int mode) override;
  int grab_screen_sprite(int id, int x, int y, int w, int h, int mode) override;
  int copy_sprite(int src, int dst, int mode) override;
  void draw_sprite(int id, int x, int y) override;
  int load_image(int id, const std::string& path, int flags) override;
  int resize_image(int id, int w, int h, int mode) override;
  Handle image_handle(int id) override;
  Handle screen_target() override { return SCREEN_HANDLE; }
  int start_drawing(Handle target) override;
  void stop_drawing() override { drawing_ = false; }
  void draw_image(Handle picture, int x, int y) override;
  void plot(int x, int y, uint32_t colour) override;

  // ---- audio: decoded and mixed by mixer(); a device backend locks around each change ----
  int load_sound(int id, const std::string& path) override;
  void decode_sounds_ahead(const std::vector<std::string>& paths) override;
  int load_music(int id, const std::string& path) override;
  void set_music_volume(int id, int percent) override;
  void play_music(int id) override;
  int music_position(int id) override;
  int music_loaded(int id) override;

  // ---- the play session's comforts (see runtime.h); both backends share these ----
  void set_master_volume(int percent, bool muted) override;
  void set_part_levels(int music_percent, int effects_percent) override;
  void start_audio_over() override;
  void set_overlay(const Overlay& overlay) override { overlay_ = overlay; }
  void set_following(bool following) override { following_ = following; }
  // While a run is followed, the passes before the one taken over need not be drawn: a pass's
  // picture is drawn afresh from the state alone, which no drawing changes. Nothing reaches the
  // back buffer while `drawn` is false.
  void set_drawn(bool drawn) { undrawn_ = !drawn; }
  bool load_overlay_font(const std::string& path) override;
  // What is shown over the picture now, and the font it is drawn in (tests look at them).
  const Overlay& overlay() const { return overlay_; }
  const Picture& overlay_font() const { return overlay_font_; }

  // ---- the level file (start-up) ----
  int open_data_file(int number, const std::string& path) override;
  std::string read_text_line(int number) override;
  int64_t read_integer_line(int number) override;
  void read_integer_lines(int number, int64_t* values, size_t count) override;
  bool data_file_ended(int number) override;

  // ---- utilities ----
  int random_between(int min, int max) override;
  // The harness's --seed; without it the generator is seeded from the clock.
  void set_seed(uint32_t seed) { random_.seed(seed); }

  const Picture& back_buffer() const override { return screen_; }
  // The sprite under id, or nullptr (tests and the harness look at sprites through this).
  const Picture* sprite(int id) const;
  // The mixer both backends feed: the SDL audio callback calls mixer().mix() under the device
  // lock; the headless flip_buffers calls mixer().advance().
  AudioMixer& mixer() { return mixer_; }

 protected:
  void start_sound(int id, int flags, int volume) override;
  void seek_music(int id, int ms) override;

  // open_windowed_screen / open_fullscreen: a fresh black w x h back buffer; false when absurd.
  bool resize_back_buffer(int w, int h);
  // What changed in the back buffer since the last call (all of it the first time).
  void take_back_buffer_changes(ChangedRects& out) { dirty_.take_changes(out); }
  // shutdown_runtime: closes every level file and releases sounds and music.
  void release_resources();
  // A device backend takes its audio lock around every call into the mixer from the game.
  virtual void lock_audio() {}
  virtual void unlock_audio() {}

  int frame_rate_ = 60;

 private:
  static constexpr Handle SCREEN_HANDLE = 1;
  static constexpr Handle PICTURE_HANDLE_BASE = Handle{1} << 40;  // image_handle(id) = base + id
  static constexpr int DENSE_SPRITES = 4096;  // ids 0..4095 in a flat table, others in a map

  struct Sprite {
    bool present = false;
    Picture picture;
  };
  struct DataFile;
  class AudioLock;

  const Sprite* find_sprite(int id) const;
  void store_sprite(int id, Picture picture);  // replaces any sprite under id
  void remove_sprite(int id);
  int fresh_sprite_id();
  const Picture* picture_of(Handle handle) const;
  DataFile* data_file(int number);

  PixelSpans spans_;  // the widest span loops this processor runs, chosen once
  Picture screen_;
  DirtyTiles dirty_;  // what the next clear has to fill
  bool drawing_ = false;
  std::vector<Sprite> dense_sprites_;
  std::unordered_map<int, Sprite> other_sprites_;
  int next_fresh_sprite_ = FIRST_FRESH_SPRITE;
  std::unordered_map<int, Picture> pictures_;
  std::unordered_map<int, std::unique_ptr<DataFile>> data_files_;
  std::mt19937 random_;
  AudioMixer mixer_;
  Overlay overlay_;
  Picture overlay_font_;
  bool following_ = false;  // a run followed headless: no sound starts
  bool undrawn_ = false;    // ... and its passes before the last are not drawn
};

}  // namespace runtime
