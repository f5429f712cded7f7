// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sound effects decoded once with vorbisfile, tracker modules rendered with libmodplug, and
// the mix of both into 44100 Hz stereo int16 through a limiter. mix() allocates nothing.
#include "runtime/audio_mixer.h"

#include <libmodplug/modplug.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "runtime/numeric.h"
#include "runtime/runtime.h"
#include "runtime/working_memory.h"

namespace runtime {

namespace {

constexpr int MAX_VORBIS_RATE = 192000;  // higher rates in a header are taken as garbage
constexpr int DECODE_FRAMES = 4096;      // frames asked of vorbisfile per read
constexpr int PERCENT = 100;

// The limiter. Below LIMIT_THRESHOLD the mix passes untouched, so a single sound (30 %) over
// the music (20 %) sounds exactly as loud as before; a louder mix is turned down by a gain that
// falls within about a millisecond and recovers over a tenth of a second. While the gain is
// still falling, what would overshoot is rounded smoothly into the headroom between
// LIMIT_KNEE and LIMIT_CEILING, which lies below full scale.
constexpr float LIMIT_THRESHOLD = 20000.0f;  // the loudest a limited mix is meant to be
constexpr float LIMIT_KNEE = 24000.0f;       // above this the soft knee bends the wave
constexpr float LIMIT_CEILING = 32000.0f;    // the knee never reaches it
// A gain recovered this far is taken as 1. It must lie within the follower's reach: a float gain
// closer to 1 than about 1.3e-4 no longer moves, each release step being below its last bit.
constexpr float LIMIT_AT_REST = 0.999f;
constexpr float LIMIT_ATTACK_SECONDS = 0.001f;
constexpr float LIMIT_RELEASE_SECONDS = 0.1f;

// The share of the way to its target a one-pole follower moves per frame.
float follower_step(float seconds) {
  return 1.0f - std::exp(-1.0f / (seconds * static_cast<float>(MIX_RATE)));
}

// Rounds a value above the knee into the headroom below the ceiling, smoothly (tanh).
float soft_knee(float value) {
  const float size = std::abs(value);
  if (size <= LIMIT_KNEE) return value;
  const float room = LIMIT_CEILING - LIMIT_KNEE;
  return std::copysign(LIMIT_KNEE + room * std::tanh((size - LIMIT_KNEE) / room), value);
}

int clamp_percent(int percent) { return std::clamp(percent, 0, PERCENT); }

// The file's size when it is a readable file of at most `limit` bytes, else 0.
uintmax_t bounded_file_size(const std::string& path, uintmax_t limit) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return (error || size > limit) ? 0 : size;
}

// A decode's temporaries: a decode runs on a thread of its own, whose heap would keep them
// resident once freed under the working-memory reserve (working_memory.h).
using ScratchFloats = std::vector<float, ScratchAllocator<float>>;

// Linear interpolation from `rate` to MIX_RATE, both channels.
ScratchFloats resample(const ScratchFloats& stereo, long rate) {
  const size_t in_frames = stereo.size() / 2;
  const size_t out_frames = static_cast<size_t>(static_cast<double>(in_frames) * MIX_RATE / rate);
  ScratchFloats out(out_frames * 2);
  for (size_t i = 0; i < out_frames; ++i) {
    const double at = static_cast<double>(i) * rate / MIX_RATE;
    const size_t left = std::min(static_cast<size_t>(at), in_frames - 1);
    const size_t right = std::min(left + 1, in_frames - 1);
    const float t = static_cast<float>(at - static_cast<double>(left));
    for (int c = 0; c < 2; ++c) {
      out[i * 2 + c] = stereo[left * 2 + c] * (1.0f - t) + stereo[right * 2 + c] * t;
    }
  }
  return out;
}

// Decodes a whole OGG Vorbis file to interleaved stereo floats at MIX_RATE: mono is doubled,
// channels beyond two are dropped. False on any error or a sound longer than the limit.
bool decode_vorbis(const std::string& path, ScratchFloats& stereo) {
  if (bounded_file_size(path, MAX_AUDIO_FILE_BYTES) == 0) return false;
  OggVorbis_File vorbis;
  if (ov_fopen(path.c_str(), &vorbis) != 0) return false;
  struct Closer {
    OggVorbis_File* file;
    ~Closer() { ov_clear(file); }
  } closer{&vorbis};
  const vorbis_info* info = ov_info(&vorbis, -1);
  if (!info || info->channels <= 0 || info->rate <= 0 || info->rate > MAX_VORBIS_RATE) {
    return false;
  }
  const long rate = info->rate;
  const size_t max_frames = static_cast<size_t>(MAX_SOUND_SECONDS) * rate;
  // Room for the length the file gives, so that the buffer is not grown through its doublings.
  const ogg_int64_t length = ov_pcm_total(&vorbis, -1);
  if (length > 0) stereo.reserve(2 * std::min(static_cast<size_t>(length), max_frames));
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    const long frames = ov_read_float(&vorbis, &pcm, DECODE_FRAMES, &link);
    if (frames == 0) break;
    if (frames == OV_HOLE) continue;  // a gap in the stream: go on after it
    if (frames < 0) return false;
    const vorbis_info* link_info = ov_info(&vorbis, link);
    const int channels = link_info ? link_info->channels : 1;
    if (stereo.size() / 2 + static_cast<size_t>(frames) > max_frames) return false;
    for (long i = 0; i < frames; ++i) {
      stereo.push_back(pcm[0][i]);
      stereo.push_back(channels > 1 ? pcm[1][i] : pcm[0][i]);
    }
  }
  if (stereo.empty()) return false;
  if (rate != MIX_RATE) stereo = resample(stereo, rate);
  return !stereo.empty();  // a frame or two above 44100 Hz can resample to nothing
}

// Every module is rendered as 44100 Hz 16-bit stereo and played once, without looping. A
// song nobody hears skips the interpolation between sample points: that changes only how it
// would sound, never when its rows and patterns come.
void configure_modplug(bool heard) {
  ModPlug_Settings settings;
  ModPlug_GetSettings(&settings);
  settings.mFlags = heard ? MODPLUG_ENABLE_OVERSAMPLING : 0;
  settings.mChannels = MIX_CHANNELS;
  settings.mBits = 16;
  settings.mFrequency = MIX_RATE;
  settings.mResamplingMode = heard ? MODPLUG_RESAMPLE_LINEAR : MODPLUG_RESAMPLE_NEAREST;
  settings.mLoopCount = 0;
  ModPlug_SetSettings(&settings);
}

}  // namespace

struct AudioMixer::Music {
  ModPlugFile* file = nullptr;
  int volume = PERCENT;
  bool playing = false;
  bool ended = false;     // the song played past its last order
  bool sounding = false;  // rendered since loading or the last seek: its pattern is known
  ~Music() { ModPlug_Unload(file); }
};

AudioMixer::AudioMixer()
    : attack_step_(follower_step(LIMIT_ATTACK_SECONDS)),
      release_step_(follower_step(LIMIT_RELEASE_SECONDS)) {}
AudioMixer::~AudioMixer() = default;

// ---- sound effects ---------------------------------------------------------------------------

// The file as the mixer keeps it, 16-bit stereo; nothing for a file that cannot be used.
AudioMixer::Samples AudioMixer::decode_sound(const std::string& path) {
  ScratchFloats stereo;
  if (!decode_vorbis(path, stereo)) return std::nullopt;
  std::vector<int16_t> samples(stereo.size());
  std::transform(stereo.begin(), stereo.end(), samples.begin(), sample_from_float);
  return samples;
}

void AudioMixer::decode_ahead(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) ahead_.push_back({path, start_decoding(path)});
}

std::future<AudioMixer::Samples> AudioMixer::start_decoding(const std::string& path) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return std::async(std::launch::deferred, decode_sound, path);  // no threads: at its load
#else
  try {
    return std::async(std::launch::async, decode_sound, path);
  } catch (const std::system_error&) {  // no thread to be had: decode it when it is loaded
    return std::async(std::launch::deferred, decode_sound, path);
  }
#endif
}

AudioMixer::Samples AudioMixer::decoded_sound(const std::string& path) {
  const auto ahead = std::find_if(ahead_.begin(), ahead_.end(),
                                  [&](const DecodeAhead& a) { return a.path == path; });
  if (ahead == ahead_.end()) return decode_sound(path);
  Samples samples = ahead->decoded.get();  // waits for it when it is still being decoded
  ahead_.erase(ahead);
  return samples;
}

int AudioMixer::install_sound(int id, Samples samples) {
  stop_instances(id);  // they point into the sound being replaced
  sounds_.erase(id);
  if (!samples) return 0;
  auto sound = std::make_unique<Sound>();
  sound->samples = std::move(*samples);
  sounds_[id] = std::move(sound);
  return 1;
}

void AudioMixer::stop_instances(int id) {
  for (Instance& instance : instances_) {
    if (instance.sound && instance.id == id) instance.sound = nullptr;
  }
}

// A free instance, or else the one that has sounded longest.
AudioMixer::Instance& AudioMixer::free_instance() {
  Instance* oldest = &instances_[0];
  for (Instance& instance : instances_) {
    if (!instance.sound) return instance;
    if (instance.started < oldest->started) oldest = &instance;
  }
  return *oldest;
}

void AudioMixer::play_sound(int id, int flags, int volume) {
  const auto found = sounds_.find(id);
  if (found == sounds_.end()) return;
  Sound& sound = *found->second;
  if (volume != -1) sound.volume = clamp_percent(volume);
  if (!(flags & SOUND_MULTIPLE)) stop_instances(id);
  Instance& instance = free_instance();
  instance = Instance{&sound, id, 0, sound.volume, (flags & SOUND_LOOP) != 0, ++start_counter_};
}

int AudioMixer::playing_instances(int id) const {
  return static_cast<int>(std::count_if(instances_.begin(), instances_.end(),
                                        [id](auto& i) { return i.sound && i.id == id; }));
}

// ---- music -----------------------------------------------------------------------------------

AudioMixer::Music* AudioMixer::music(int id) const {
  const auto found = musics_.find(id);
  return found == musics_.end() ? nullptr : found->second.get();
}

int AudioMixer::load_music(int id, const std::string& path) {
  musics_.erase(id);
  const uintmax_t size = bounded_file_size(path, MAX_AUDIO_FILE_BYTES);
  if (size == 0) return 0;
  std::vector<char> bytes(size);
  std::ifstream in(path, std::ios::binary);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return 0;
  configure_modplug(heard_);  // the settings are libmodplug's own globals, read at load
  ModPlugFile* file = ModPlug_Load(bytes.data(), static_cast<int>(size));
  if (!file) return 0;
  auto loaded = std::make_unique<Music>();
  loaded->file = file;
  musics_[id] = std::move(loaded);
  return 1;
}

int AudioMixer::music_loaded(int id) const { return music(id) ? 1 : 0; }

void AudioMixer::set_music_volume(int id, int percent) {
  if (Music* m = music(id)) m->volume = clamp_percent(percent);
}

void AudioMixer::play_music(int id) {
  if (Music* m = music(id)) m->playing = true;
}

int AudioMixer::music_position(int id) const {
  const Music* m = music(id);
  if (!m || !m->playing) return 0;
  if (m->ended) return MUSIC_END_POSITION;
  // Until the first row is rendered libmodplug still reports the pattern of before the seek
  // (the end marker after a song has ended), so a song about to start reads as not playing.
  if (!m->sounding) return 0;
  return ModPlug_GetCurrentPattern(m->file);
}

void AudioMixer::seek_music(int id, int ms) {
  Music* m = music(id);
  if (!m) return;
  // ModPlug_Seek scales by the song's length in whole seconds, which is 0 for a song shorter
  // than a second; such a song can only go back to its first order.
  if (ModPlug_GetLength(m->file) > 0) {
    ModPlug_Seek(m->file, std::max(ms, 0));
  } else {
    ModPlug_SeekOrder(m->file, 0);
  }
  m->ended = false;
  m->sounding = false;
}

void AudioMixer::release() {
  ahead_.clear();  // waits for any decode still running
  for (Instance& instance : instances_) instance.sound = nullptr;
  sounds_.clear();
  musics_.clear();
}

// ---- the mix ---------------------------------------------------------------------------------

void AudioMixer::mix(int16_t* out, int frames) {
  while (frames > 0) {
    const int n = std::min(frames, MIX_CHUNK);
    mix_chunk(out, n);
    out += n * MIX_CHANNELS;
    frames -= n;
  }
}

void AudioMixer::advance(int frames) {
  while (frames > 0) {
    const int n = std::min(frames, MIX_CHUNK);
    for (Instance& instance : instances_) play_instance(instance, n, nullptr);
    for (auto& [id, m] : musics_) play_music_chunk(*m, n, nullptr);
    frames -= n;
  }
}

void AudioMixer::set_master_level(int percent) { master_level_ = std::clamp(percent, 0, PERCENT); }

void AudioMixer::set_part_levels(int music_percent, int effects_percent) {
  music_level_ = std::clamp(music_percent, 0, PERCENT);
  effects_level_ = std::clamp(effects_percent, 0, PERCENT);
}

void AudioMixer::start_over() {
  for (Instance& instance : instances_) instance = Instance{};
  for (auto& [id, m] : musics_) {
    seek_music(id, 0);
    m->playing = true;
  }
}

void AudioMixer::mix_chunk(int16_t* out, int frames) {
  const int samples = frames * MIX_CHANNELS;
  std::fill_n(accumulator_.begin(), samples, 0);
  for (Instance& instance : instances_) play_instance(instance, frames, accumulator_.data());
  for (auto& [id, m] : musics_) play_music_chunk(*m, frames, accumulator_.data());
  if (master_level_ != PERCENT) {
    for (int i = 0; i < samples; ++i) {
      accumulator_[i] = static_cast<int32_t>(int64_t{accumulator_[i]} * master_level_ / PERCENT);
    }
  }
  limit(out, frames);
}

// Moves an instance on by `frames`, adding what it plays to `to` when there is a mix to add to.
void AudioMixer::play_instance(Instance& instance, int frames, int32_t* to) {
  if (!instance.sound) return;
  const std::vector<int16_t>& source = instance.sound->samples;
  const size_t total = source.size() / MIX_CHANNELS;
  if (total == 0) {  // nothing to play, and a loop over nothing would never end
    instance.sound = nullptr;
    return;
  }
  int done = 0;
  while (done < frames && instance.sound) {
    if (instance.frame >= total) {
      if (!instance.loop) {
        instance.sound = nullptr;
        break;
      }
      instance.frame = 0;
    }
    const int n = static_cast<int>(std::min<size_t>(frames - done, total - instance.frame));
    if (to) {
      const int16_t* from = &source[instance.frame * MIX_CHANNELS];
      int32_t* into = &to[static_cast<size_t>(done) * MIX_CHANNELS];
      const int32_t gain = instance.volume * effects_level_;  // of PERCENT * PERCENT
      for (int i = 0; i < n * MIX_CHANNELS; ++i) into[i] += from[i] * gain / (PERCENT * PERCENT);
    }
    done += n;
    instance.frame += n;
  }
  if (instance.sound && !instance.loop && instance.frame >= total) instance.sound = nullptr;
}

// Renders `frames` of a playing song, the same amount whether heard or not, so that its
// pattern moves on alike; adds it to `to` when there is a mix.
void AudioMixer::play_music_chunk(Music& m, int frames, int32_t* to) {
  if (!m.playing || m.ended) return;
  const int bytes = frames * MIX_CHANNELS * static_cast<int>(sizeof(int16_t));
  int16_t rendered[MIX_CHUNK * MIX_CHANNELS];  // on the stack: the audio thread never allocates
  const int got = ModPlug_Read(m.file, rendered, bytes);
  if (got < bytes) m.ended = true;  // past the last order: the song is over
  if (got > 0) m.sounding = true;
  if (!to) return;
  const int got_samples = std::max(got, 0) / static_cast<int>(sizeof(int16_t));
  const int32_t gain = m.volume * music_level_;  // of PERCENT * PERCENT
  for (int i = 0; i < got_samples; ++i) to[i] += rendered[i] * gain / (PERCENT * PERCENT);
}

// Each frame's louder channel sets the gain it needs; the gain follows that need quickly
// downwards and slowly back up, the same for both channels so that the image stays put.
void AudioMixer::limit(int16_t* out, int frames) {
  const int samples = frames * MIX_CHANNELS;
  if (limit_gain_ == 1.0f) {  // at rest: a chunk that stays below the threshold passes as it is
    int32_t peak = 0;
    for (int i = 0; i < samples; ++i) peak = std::max(peak, std::abs(accumulator_[i]));
    if (static_cast<float>(peak) <= LIMIT_THRESHOLD) {
      for (int i = 0; i < samples; ++i) out[i] = static_cast<int16_t>(accumulator_[i]);
      return;
    }
  }
  for (int f = 0; f < frames; ++f) {
    const int32_t* frame = &accumulator_[static_cast<size_t>(f) * MIX_CHANNELS];
    int32_t peak = 0;
    for (int c = 0; c < MIX_CHANNELS; ++c) peak = std::max(peak, std::abs(frame[c]));
    const float loudness = static_cast<float>(peak);
    const float needed = loudness > LIMIT_THRESHOLD ? LIMIT_THRESHOLD / loudness : 1.0f;
    limit_gain_ += (needed - limit_gain_) * (needed < limit_gain_ ? attack_step_ : release_step_);
    if (needed == 1.0f && limit_gain_ > LIMIT_AT_REST) limit_gain_ = 1.0f;
    // At a gain of 1 (or within rounding of it) a sample below the knee comes out unchanged.
    for (int c = 0; c < MIX_CHANNELS; ++c) {
      const float value = static_cast<float>(frame[c]) * limit_gain_;
      out[f * MIX_CHANNELS + c] = static_cast<int16_t>(std::lrint(soft_knee(value)));
    }
  }
}

}  // namespace runtime
