// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// An Impulse Tracker module in memory and its writer: header, order list, instruments with
// volume envelopes, 16-bit samples and packed patterns, laid out as trackers expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::music {

constexpr int MAX_CHANNELS = 64;
constexpr int MIN_ROWS = 32;  // pattern lengths every tracker accepts
constexpr int MAX_ROWS = 200;
constexpr int NO_NOTE = -1;    // a cell without a note
constexpr int NO_VOLUME = -1;  // a cell without a volume-column value
constexpr int NOTE_OFF = 255;  // releases the note (envelope past sustain, fade-out)
constexpr int NOTE_CUT = 254;
constexpr int ORDER_END = 255;            // end of song: the player stops here
constexpr int COMMAND_SET_SPEED = 1;      // Axx
constexpr int COMMAND_SET_TEMPO = 20;     // Txx
constexpr double MIDDLE_C_HZ = 261.6256;  // the pitch of note C-5 (60) at a sample's C5 speed

enum class NewNoteAction : uint8_t { cut = 0, carry_on = 1, note_off = 2, fade = 3 };

struct ItSample {
  std::string name;
  uint8_t default_volume = 64;  // 0..64
  uint32_t c5_speed = 44100;    // sample frames per second when playing C-5
  bool loop = false;
  uint32_t loop_begin = 0;
  uint32_t loop_end = 0;      // the frame after the loop's last one
  std::vector<int16_t> data;  // mono, signed 16-bit
};

struct ItEnvelopeNode {
  int8_t value;   // 0..64 for volume
  uint16_t tick;  // ticks from the note's start
};

struct ItEnvelope {
  bool enabled = false;
  bool sustain = false;  // hold at the sustain node until the note is released
  uint8_t sustain_node = 0;
  std::vector<ItEnvelopeNode> nodes;  // at most 25
};

struct ItInstrument {
  std::string name;
  NewNoteAction new_note_action = NewNoteAction::cut;
  uint16_t fadeout = 0;         // 0..128 per tick out of 1024; 0 = no fade
  uint8_t global_volume = 128;  // 0..128
  uint8_t sample = 1;           // 1-based sample played for every note
  ItEnvelope volume_envelope;
};

struct ItCell {
  int note = NO_NOTE;      // 0..119 (C-0..B-9), NOTE_OFF, NOTE_CUT
  uint8_t instrument = 0;  // 1-based, 0 = none
  int volume = NO_VOLUME;  // 0..64
  uint8_t command = 0;     // 0 = none, 1 = A, 2 = B, ...
  uint8_t param = 0;
};

struct ItPattern {
  int rows = 64;
  int channels = 0;
  std::vector<ItCell> cells;  // row-major: cells[row * channels + channel]
  ItCell& at(int row, int channel) { return cells[static_cast<size_t>(row * channels + channel)]; }
  const ItCell& at(int row, int channel) const {
    return cells[static_cast<size_t>(row * channels + channel)];
  }
};

ItPattern make_pattern(int rows, int channels);

struct ItModule {
  std::string title;
  uint8_t speed = 6;                    // ticks per row
  uint8_t tempo = 125;                  // ticks per second = tempo * 2 / 5
  uint8_t global_volume = 128;          // 0..128
  uint8_t mix_volume = 48;              // 0..128; libmodplug reads 128 as 0
  uint8_t separation = 128;             // stereo separation 0..128
  std::vector<uint8_t> channel_pan;     // 0..64 per used channel
  std::vector<uint8_t> channel_volume;  // 0..64 per used channel
  std::vector<uint8_t> orders;          // pattern numbers; the writer appends ORDER_END
  std::vector<ItInstrument> instruments;
  std::vector<ItSample> samples;
  std::vector<ItPattern> patterns;
};

// How the samples are stored: 16-bit as made, or rounded to 8 bits, which halves the file for
// the web page (its download counts; the game's own module stays 16-bit).
enum class SampleDepth { bits16, bits8 };

// The 8-bit value nearest a 16-bit one.
int8_t to_8_bit(int16_t value);

// The module as an .it file. Throws std::invalid_argument when a field is out of range.
std::vector<uint8_t> write_it(const ItModule& module, SampleDepth depth = SampleDepth::bits16);

// The header fields as a file holds them, read back for checks and reports.
struct ItHeader {
  std::string title;
  uint16_t order_count = 0, instrument_count = 0, sample_count = 0, pattern_count = 0;
  uint16_t created_with = 0, compatible_with = 0, flags = 0;
  uint8_t global_volume = 0, mix_volume = 0, speed = 0, tempo = 0, separation = 0;
  std::vector<uint8_t> channel_pan, channel_volume;  // all 64
  std::vector<uint8_t> orders;
};

// Throws std::invalid_argument when the bytes are not an IT module.
ItHeader read_it_header(const std::vector<uint8_t>& bytes);

// Playing time of the module from its rows, speed and tempo (following Axx / Txx effects).
double playing_seconds(const ItModule& module);

}  // namespace tools::music
