// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The game's sound rendered through runtime::AudioMixer as a device hears it (interpolated),
// levels in dBFS, the whole game run on a runtime that mixes at each flip, and a WAV writer.
#include "tests/tools/music/mix_levels.h"

#include <libmodplug/modplug.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "presentation/sound_cues.h"
#include "runtime/audio_mixer.h"
#include "runtime/software_runtime.h"
#include "shell/data_dir.h"
#include "shell/frame_loop.h"
#include "shell/replay_read.h"
#include "shell/state_digest.h"

namespace mix_levels {

namespace {

using runtime::AudioMixer;
using runtime::MIX_CHANNELS;
using runtime::MIX_RATE;

// The magnitude of the lowest 16-bit sample, so a sample of -32768 reads as exactly 0 dB and one
// of 16384 as about -6 dB.
constexpr double FULL_SCALE = 32768.0;
constexpr int FRAMES_PER_PASS = MIX_RATE / shell::FRAME_RATE;
constexpr int SOUND_CHUNK = 4096;  // frames mixed at a time for a lone sound
// An upper bound for render_sound, so that a sound that keeps playing cannot make its loop run on.
constexpr size_t MAX_SOUND_FRAMES = static_cast<size_t>(MIX_RATE) * runtime::MAX_SOUND_SECONDS;

// The logarithm of zero is minus infinity, so silence gets the finite SILENCE_DB, which can still
// be compared and sorted.
double to_db(double amplitude) {
  return amplitude > 0.0 ? 20.0 * std::log10(amplitude / FULL_SCALE) : SILENCE_DB;
}

// Rounds down to whole frames; a buffer needs MIX_CHANNELS samples for each of them.
size_t frames_of(double seconds) { return static_cast<size_t>(seconds * MIX_RATE); }

// Appends to what `out` already holds. The write position is taken from data() after the resize,
// because growing the vector may move its samples.
void mix_into(AudioMixer& mixer, Stereo& out, size_t frames) {
  const size_t at = out.size();
  out.resize(at + frames * MIX_CHANNELS);
  mixer.mix(out.data() + at, static_cast<int>(frames));
}

}  // namespace

// Measures frames from first_frame up to but not including last_frame, with all channels pooled
// into one RMS and one peak. A last_frame of 0 means the end of the sound, and a range reaching
// past the end is cut there.
Levels levels_of(const Stereo& sound, size_t first_frame, size_t last_frame) {
  const size_t first = first_frame * MIX_CHANNELS;
  const size_t last = last_frame == 0 ? sound.size() : last_frame * MIX_CHANNELS;
  double sum = 0.0;
  int peak = 0;
  for (size_t i = first; i < last && i < sound.size(); ++i) {
    // One square can reach 2^30, so an int total could overflow after two samples; the sum is kept
    // in double.
    sum += static_cast<double>(sound[i]) * sound[i];
    peak = std::max(peak, std::abs(static_cast<int>(sound[i])));
  }
  // Both ends are clamped as the loop clamps them, so the mean divides by the samples really
  // summed. A range wholly past the end counts zero and gives SILENCE_DB instead of a division by
  // zero.
  const size_t count = std::min(last, sound.size()) - std::min(first, sound.size());
  return Levels{count ? to_db(std::sqrt(sum / static_cast<double>(count))) : SILENCE_DB,
                to_db(peak)};
}

// Windows lie end to end and a last partial one is dropped: 2.5 seconds in 1-second windows gives
// two values. The window must be at least one frame long, since the loop advances by it.
std::vector<double> window_rms_db(const Stereo& sound, double seconds) {
  const size_t window = frames_of(seconds);
  std::vector<double> out;
  for (size_t at = 0; (at + window) * MIX_CHANNELS <= sound.size(); at += window)
    out.push_back(levels_of(sound, at, at + window).rms_db);
  return out;
}

// Takes its own copy because nth_element reorders the values. An even count gives the upper of the
// two middle values, not their mean: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
  if (values.empty()) return SILENCE_DB;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

double loudest_moment_db(const Stereo& sound) {
  const size_t window = frames_of(MOMENT_SECONDS);
  Stereo padded = sound;
  // A sound shorter than one window is filled up with silence so that it is measured once. The
  // silence counts in the mean: a steady tone half a window long reads about 3 dB below its own
  // level.
  if (padded.size() < window * MIX_CHANNELS) padded.resize(window * MIX_CHANNELS, 0);
  double loudest = SILENCE_DB;
  const size_t hop = window / 4;  // overlapping windows, so that no loud moment falls between
  for (size_t at = 0; (at + window) * MIX_CHANNELS <= padded.size(); at += hop)
    loudest = std::max(loudest, levels_of(padded, at, at + window).rms_db);
  return loudest;
}

Stereo render_music(const std::string& module_path, int percent, double seconds) {
  AudioMixer mixer;
  if (!mixer.load_music(presentation::MUSIC_ID, module_path))
    throw std::runtime_error(module_path + ": the mixer cannot load it");
  // Set before the first frame is mixed, so the whole rendering is at this volume.
  mixer.set_music_volume(presentation::MUSIC_ID, percent);
  mixer.play_music(presentation::MUSIC_ID);
  Stereo out;
  mix_into(mixer, out, frames_of(seconds));
  return out;
}

// Renders the song with libmodplug directly, so no mixer volume is applied and samples at the
// limits can be counted.
ModuleRendering render_module(const std::string& module_path, double seconds) {
  std::ifstream in(module_path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  // As the mixer configures a song that a device plays.
  ModPlug_Settings settings;
  // Starts from the library's current settings, so fields not assigned below keep valid values.
  ModPlug_GetSettings(&settings);
  settings.mFlags = MODPLUG_ENABLE_OVERSAMPLING;
  settings.mChannels = MIX_CHANNELS;
  settings.mBits = 16;
  settings.mFrequency = MIX_RATE;
  settings.mResamplingMode = MODPLUG_RESAMPLE_LINEAR;
  // Zero turns looping off, so a song shorter than `seconds` ends early and the buffer is trimmed
  // to what was read.
  settings.mLoopCount = 0;
  // Must come before ModPlug_Load: the rate, channels, bits and loop count apply only to songs
  // loaded afterwards. The settings are global to the library.
  ModPlug_SetSettings(&settings);
  std::unique_ptr<ModPlugFile, decltype(&ModPlug_Unload)> file(
      ModPlug_Load(bytes.data(), static_cast<int>(bytes.size())), &ModPlug_Unload);
  if (!file) throw std::runtime_error(module_path + ": libmodplug cannot load it");
  ModuleRendering r;
  r.sound.resize(frames_of(seconds) * MIX_CHANNELS);
  const int bytes_wanted = static_cast<int>(r.sound.size() * sizeof(int16_t));
  // ModPlug_Read counts in bytes, not samples. A negative result becomes 0 here, before the cast
  // to size_t could turn it into a huge length.
  const int got = std::max(ModPlug_Read(file.get(), r.sound.data(), bytes_wanted), 0);
  r.sound.resize(static_cast<size_t>(got) / sizeof(int16_t));
  // Counts samples, not frames, so a moment at the limit in two channels counts twice.
  r.clipped = static_cast<size_t>(std::count_if(
      r.sound.begin(), r.sound.end(), [](int16_t v) { return v == INT16_MAX || v == INT16_MIN; }));
  return r;
}

Stereo render_sound(const std::string& sound_path, int percent) {
  constexpr int SOUND_ID = 1;
  AudioMixer mixer;
  if (!mixer.load_sound(SOUND_ID, sound_path))
    throw std::runtime_error(sound_path + ": the mixer cannot load it");
  mixer.play_sound(SOUND_ID, 0, percent);
  Stereo out;
  // The length is checked between chunks, so the result is a whole number of chunks, may end in
  // silence, and may pass the limit by less than one chunk.
  while (mixer.playing_instances(SOUND_ID) > 0 && out.size() < MAX_SOUND_FRAMES * MIX_CHANNELS)
    mix_into(mixer, out, SOUND_CHUNK);
  return out;
}

namespace {

// The game's own runtime as a device backend would run it, without a device: every flip mixes
// one frame of a 60 Hz display into the recording, interpolated as a heard song is.
class ListeningRuntime : public runtime::SoftwareRuntime {
 public:
  // Keeps a reference to `out`, which must outlive the runtime.
  ListeningRuntime(GameMixChoice choice, Stereo& out) : choice_(choice), out_(out) {}
  int init_runtime() override { return 1; }
  void shutdown_runtime() override { release_resources(); }
  int message_box(const std::string&, const std::string&, int style) override {
    return (style & runtime::BOX_BUTTONS_MASK) == runtime::BOX_OK ? runtime::ANSWER_OK
                                                                  : runtime::ANSWER_CANCEL;
  }
  int open_game_window(int, int, int, int, int, const std::string&, int) override { return 1; }
  runtime::Handle window_handle(int number) override { return number + 1; }
  int open_windowed_screen(runtime::Handle, int, int, int w, int h) override {
    return resize_back_buffer(w, h) ? 1 : 0;
  }
  int open_fullscreen(int w, int h, int, const std::string&, bool) override {
    return resize_back_buffer(w, h) ? 1 : 0;
  }
  // Recorded time advances by flips, not by a clock, so a run can be rendered faster than it would
  // be heard.
  void flip_buffers() override { mix_into(mixer(), out_, FRAMES_PER_PASS); }
  int wait_window_event(int) override { return 0; }
  int window_event() override { return 0; }
  int load_music(int id, const std::string& path) override {
    return choice_.music ? SoftwareRuntime::load_music(id, path) : 0;
  }
  size_t sounds_started = 0;

 protected:
  runtime::KeySet read_keyboard() override { return {}; }
  // Counted before the choice is looked at, so muting the effects does not change the count.
  void start_sound(int id, int flags, int volume) override {
    ++sounds_started;
    if (choice_.effects) SoftwareRuntime::start_sound(id, flags, volume);
  }

 private:
  GameMixChoice choice_;
  Stereo& out_;
};

}  // namespace

GameMix render_game_mix(const std::string& run_folder, const std::string& replay_path,
                        double seconds, GameMixChoice choice) {
  shell::Replay replay;
  std::string error;
  if (!shell::load_replay(replay_path, replay, error)) throw std::runtime_error(error);
  // Comes after load_replay, so a relative replay_path is resolved from the caller's folder. The
  // process stays in run_folder afterwards.
  std::filesystem::current_path(run_folder);  // the game reads its files from its run folder
  if (shell::level_file_hash(shell::LEVEL_FILE) != replay.header.level_hash)
    throw std::runtime_error(replay_path + ": recorded on another level than " + run_folder);

  GameMix mix;
  ListeningRuntime rt(choice, mix.sound);
  // The seed has to be in place before start-up and the passes, so that they draw on the recorded
  // run's random numbers.
  rt.set_seed(replay.header.seed);
  rt.init_runtime();
  auto game = std::make_unique<world::Game>();  // large: the level map alone is half a megabyte
  if (!shell::start_up(*game, rt, shell::replay_display_answer(replay)))
    throw std::runtime_error(replay_path + ": start-up ended at the display question");
  // Cleared in place, since the runtime goes on appending to this same vector.
  mix.sound.clear();  // start-up's own flips come before the first pass
  // Stops at the end of the replay or of the requested time, whichever is first, with the time
  // rounded down to whole passes.
  const uint64_t passes =
      std::min<uint64_t>(replay.last_pass(), frames_of(seconds) / FRAMES_PER_PASS);
  for (uint64_t pass = 1; pass <= passes; ++pass) {
    rt.set_scripted_keys(replay.keys.keys_for(pass));
    rt.pass_log.clear();
    if (!shell::run_frame_pass(*game, rt)) break;
  }
  mix.sounds_started = rt.sounds_started;
  rt.shutdown_runtime();
  return mix;
}

bool write_wav(const std::string& path, const Stereo& sound) {
  constexpr int BYTES_PER_SAMPLE = 2;
  // "WAVE" takes 4 bytes, the format chunk 8 + 16 and the data chunk's header 8, which makes 36.
  constexpr int WAV_HEADER_REST = 36;  // the RIFF size counts what follows its own field
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Writes the low byte first, as WAV requires, whatever the byte order of the host.
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  const auto u16 = [&](uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  const auto data_bytes = static_cast<uint32_t>(sound.size() * BYTES_PER_SAMPLE);
  out.write("RIFF", 4);
  u32(WAV_HEADER_REST + data_bytes);
  out.write("WAVEfmt ", 8);
  u32(16);  // the format chunk's size
  u16(1);   // PCM
  u16(MIX_CHANNELS);
  u32(MIX_RATE);
  u32(MIX_RATE * MIX_CHANNELS * BYTES_PER_SAMPLE);
  u16(MIX_CHANNELS * BYTES_PER_SAMPLE);
  u16(16);
  out.write("data", 4);
  u32(data_bytes);
  for (int16_t v : sound) u16(static_cast<uint16_t>(v));
  // Closing flushes the last buffered bytes, so a write that fails only then still makes the
  // result false.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace mix_levels
