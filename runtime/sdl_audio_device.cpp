// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The SDL2 backend's sound device: its opener on a thread of its own, the callback that plays
// the shared mixer, pausing, and the silent clock while there is no device.
#include "runtime/sdl_runtime.h"

namespace runtime {

namespace {

// The sound output is sought on a thread of its own beside the first pictures; the page has
// only the one thread, and opens it there.
#ifdef __EMSCRIPTEN__
constexpr bool AUDIO_OPENER_THREAD = false;
#else
constexpr bool AUDIO_OPENER_THREAD = true;
#endif

}  // namespace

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

void SdlRuntime::pause_audio(bool paused) {
  audio_paused_ = paused;
  if (audio_device_ != 0) SDL_PauseAudioDevice(audio_device_, paused ? 1 : 0);
}

void SdlRuntime::advance_silent_audio() {
  // No device pulls the mixer, so each frame pulls 1/60 s itself: the music still reaches its
  // end and restarts exactly as it would be heard.
  mixer().advance(SILENT_FRAMES_PER_FLIP);
}

void SdlRuntime::lock_audio() {
  if (audio_device_ != 0) SDL_LockAudioDevice(audio_device_);
}

void SdlRuntime::unlock_audio() {
  if (audio_device_ != 0) SDL_UnlockAudioDevice(audio_device_);
}

}  // namespace runtime
