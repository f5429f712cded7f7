// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The rules-only build links these in place of libpng's and the decoding mixer's: it reads no
// picture, writes none, and its mixer holds no sound and no song. The rules-only runtime asks
// them for nothing anyway (it loads nothing); they only make a program without those libraries.
#include <algorithm>

#include "runtime/audio_mixer.h"
#include "runtime/png_codec.h"

namespace runtime {

bool read_png(const std::string&, Picture&) { return false; }
bool write_png(const std::string&, const Picture&) { return false; }
bool png_writer_present() { return false; }

struct AudioMixer::Music {};

AudioMixer::AudioMixer() : attack_step_(0.0f), release_step_(0.0f) {}
AudioMixer::~AudioMixer() = default;
AudioMixer::Samples AudioMixer::decoded_sound(const std::string&) { return std::nullopt; }
int AudioMixer::install_sound(int, Samples) { return 0; }
void AudioMixer::decode_ahead(const std::vector<std::string>&) {}
void AudioMixer::play_sound(int, int, int) {}
int AudioMixer::playing_instances(int) const { return 0; }
int AudioMixer::load_music(int, const std::string&) { return 0; }
int AudioMixer::music_loaded(int) const { return 0; }
void AudioMixer::set_music_volume(int, int) {}
void AudioMixer::play_music(int) {}
int AudioMixer::music_position(int) const { return 0; }
void AudioMixer::seek_music(int, int) {}
void AudioMixer::release() {}
void AudioMixer::mix(int16_t* out, int frames) { std::fill_n(out, frames * MIX_CHANNELS, 0); }
void AudioMixer::advance(int) {}
void AudioMixer::set_master_level(int) {}
void AudioMixer::set_part_levels(int, int) {}
void AudioMixer::start_over() {}

}  // namespace runtime
