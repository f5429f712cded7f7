// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The game's audio without a device: sound effects decoded into memory, a fixed pool of
// playing instances, tracker modules rendered by libmodplug, all mixed to 44100 Hz stereo.
// The SDL backend calls mix() from its audio callback; the headless backend calls advance().
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace runtime {

constexpr int MIX_RATE = 44100;                        // output frames per second
constexpr int MIX_CHANNELS = 2;                        // interleaved left, right
constexpr int MAX_SOUND_INSTANCES = 32;                // sounds that can sound at once
constexpr uintmax_t MAX_AUDIO_FILE_BYTES = 32u << 20;  // larger sound or module files are refused
constexpr int MAX_SOUND_SECONDS = 60;                  // longer decoded sounds are refused

// Every call but mix() and advance() comes from the game thread (asset loading,
// play_sound_cues, keep_music_playing); a device backend holds its audio lock around each but
// decoded_sound.
class AudioMixer {
 public:
  AudioMixer();
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // ---- sound effects (asset loading, play_sound_cues) ----
  // Decodes an OGG Vorbis file fully, as 44100 Hz stereo; replaces any sound under id.
  // Nonzero on success; 0 for a missing, oversized, too long or undecodable file.
  int load_sound(int id, const std::string& path) { return install_sound(id, decoded_sound(path)); }
  // load_sound in its two halves, so that a device backend holds its audio lock only for the
  // second: the samples of a file (the decode started ahead, waited for, or one done now),
  // which touches nothing mix() reads; then the hand-over, which replaces any sound under id
  // (nothing: removes it) and is nonzero when there were samples.
  using Samples = std::optional<std::vector<int16_t>>;
  Samples decoded_sound(const std::string& path);
  int install_sound(int id, Samples samples);
  // Starts decoding these files on threads of their own, each once; a later load_sound of one
  // of them takes that result, waiting for it if need be, instead of decoding it again.
  void decode_ahead(const std::vector<std::string>& paths);
  // flags: SOUND_LOOP loops; SOUND_MULTIPLE adds an overlapping instance, otherwise the
  // sound's instances stop and it starts again. volume in percent, clamped to 0..100;
  // -1 keeps the sound's volume. A full pool gives the oldest instance to the new one.
  void play_sound(int id, int flags, int volume);
  int playing_instances(int id) const;  // how many instances of id are sounding
  // Decodes started ahead that no load has taken yet.
  size_t decodes_ahead() const { return ahead_.size(); }

  // ---- music (asset loading, keep_music_playing) ----
  // A tracker module through libmodplug; replaces any module under id. 0 on failure.
  int load_music(int id, const std::string& path);
  int music_loaded(int id) const;
  void set_music_volume(int id, int percent);  // clamped to 0..100
  // Plays from the current position to the song's end, once (no looping).
  void play_music(int id);
  // The pattern now playing; MUSIC_END_POSITION once the song has played past its last
  // order; 0 when not playing or no module.
  int music_position(int id) const;
  // Jumps to a time in ms (0 = the start); a song that had ended can play again.
  void seek_music(int id, int ms);

  // ---- the master level (the play session's sound keys) and a new run ----
  // Everything mixed is scaled to `percent` (clamped to 0..100) before the limiter, so the
  // music and the effects keep their balance; 0 is silence.
  void set_master_level(int percent);
  int master_level() const { return master_level_; }
  // The music's and the effects' own levels (the player's Sound menu), percent of each one's
  // part of the mix, clamped to 0..100; the master level scales both after them.
  void set_part_levels(int music_percent, int effects_percent);
  int music_level() const { return music_level_; }
  int effects_level() const { return effects_level_; }
  // Every sound instance stops and every module goes back to its start and plays, as after
  // start-up (a new run in the same window).
  void start_over();

  // No device will ever play this mixer's output (headless, muted): songs loaded from now on
  // are rendered the cheapest way, which moves them on exactly as a heard song moves.
  void play_unheard() { heard_ = false; }

  // Drops every sound and module (shutdown).
  void release();

  // ---- the audio side ----
  // Writes `frames` frames of interleaved stereo int16, mixing every instance and every
  // playing module; a mix too loud for int16 is turned down smoothly by a limiter, never
  // clipped. Never allocates.
  void mix(int16_t* out, int frames);
  // Time passing without a device (headless flips): every sound and song moves on by `frames`
  // frames exactly as mix() would move them, but nothing is mixed.
  void advance(int frames);

 private:
  struct Sound {
    std::vector<int16_t> samples;  // interleaved stereo, 44100 Hz
    int volume = 100;              // percent, for the instances it starts
  };
  struct Instance {
    const Sound* sound = nullptr;  // nullptr = free
    int id = 0;
    size_t frame = 0;  // next frame to play
    int volume = 100;  // percent
    bool loop = false;
    uint64_t started = 0;  // start order, to find the oldest
  };
  struct Music;
  struct DecodeAhead {
    std::string path;
    std::future<Samples> decoded;
  };
  static Samples decode_sound(const std::string& path);
  static std::future<Samples> start_decoding(const std::string& path);
  static constexpr int MIX_CHUNK = 1024;  // frames mixed per step

  void stop_instances(int id);
  Instance& free_instance();
  void mix_chunk(int16_t* out, int frames);
  void play_instance(Instance& instance, int frames, int32_t* to);
  void play_music_chunk(Music& m, int frames, int32_t* to);
  void limit(int16_t* out, int frames);
  Music* music(int id) const;

  std::unordered_map<int, std::unique_ptr<Sound>> sounds_;
  std::vector<DecodeAhead> ahead_;  // decodes started early and not yet taken
  std::array<Instance, MAX_SOUND_INSTANCES> instances_{};
  uint64_t start_counter_ = 0;
  std::unordered_map<int, std::unique_ptr<Music>> musics_;
  std::array<int32_t, MIX_CHUNK * MIX_CHANNELS> accumulator_{};
  bool heard_ = true;        // a device plays what mix() gives
  int master_level_ = 100;   // percent of everything mixed
  int music_level_ = 100;    // percent of every song's own volume
  int effects_level_ = 100;  // percent of every sound instance's own volume
  float limit_gain_ = 1.0f;  // the limiter's gain now, 1 when the mix is quiet
  float attack_step_;        // how far the gain moves toward a lower need per frame
  float release_step_;       // how far it moves back up per frame
};

}  // namespace runtime
