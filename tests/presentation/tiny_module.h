// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A tiny Impulse Tracker module written byte by byte for the music tests: one 8-bit sample,
// one note, a few empty rows, so the song ends after a fraction of a second.
#pragma once

#include <cstdint>
#include <string>

namespace fixtures {

struct TinyModule {
  int rows = 32;     // 32..200
  int speed = 1;     // ticks per row
  int tempo = 250;   // a tick lasts 2.5 / tempo seconds
  int patterns = 1;  // played one after another, orders 0..patterns - 1
};

// The song lasts rows x speed x patterns x 2.5 / tempo seconds: 0.32 s by default.
inline std::string tiny_module(const TinyModule& m = {}) {
  std::string out;
  auto u8 = [&](int v) { out.push_back(static_cast<char>(v & 0xFF)); };
  auto u16 = [&](int v) {
    u8(v);
    u8(v >> 8);
  };
  auto u32 = [&](uint32_t v) {
    u16(static_cast<int>(v & 0xFFFF));
    u16(static_cast<int>(v >> 16));
  };
  auto text = [&](const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) u8(i < s.size() ? s[i] : 0);
  };
  auto put32_at = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };

  constexpr int SAMPLE_LENGTH = 256;
  const int orders = m.patterns + 1;  // the last order is the end marker
  // ---- song header ----
  text("IMPM", 4);
  text("tiny", 26);
  u16(0x1004);  // row highlight
  u16(orders);
  u16(0);  // instruments: none, the sample plays directly
  u16(1);  // samples
  u16(m.patterns);
  u16(0x0214);  // made with / compatible with 2.14
  u16(0x0214);
  u16(0x01 | 0x08);  // stereo, linear slides
  u16(0);
  u8(128);
  u8(48);
  u8(m.speed);
  u8(m.tempo);
  u8(128);
  u8(0);
  u16(0);
  u32(0);
  u32(0);                                                   // no message
  for (int c = 0; c < 64; ++c) u8(c == 0 ? 32 : 32 + 128);  // only channel 1 enabled
  for (int c = 0; c < 64; ++c) u8(64);
  for (int p = 0; p < m.patterns; ++p) u8(p);
  u8(255);  // end of song
  const size_t sample_pointer_at = out.size();
  u32(0);
  const size_t pattern_pointers_at = out.size();
  for (int p = 0; p < m.patterns; ++p) u32(0);

  // ---- the sample: a square wave ----
  put32_at(sample_pointer_at, static_cast<uint32_t>(out.size()));
  text("IMPS", 4);
  text("square.raw", 12);
  u8(0);
  u8(64);
  u8(0x01 | 0x10);
  u8(64);  // global volume, flags: has data, loops; volume
  text("square", 26);
  u8(0x01);
  u8(32);  // signed samples; pan
  u32(SAMPLE_LENGTH);
  u32(0);
  u32(SAMPLE_LENGTH);
  u32(8363);
  u32(0);
  u32(0);
  const size_t data_pointer_at = out.size();
  u32(0);
  u8(0);
  u8(0);
  u8(0);
  u8(0);

  // ---- patterns: a note on row 0, then empty rows ----
  for (int p = 0; p < m.patterns; ++p) {
    put32_at(pattern_pointers_at + 4 * p, static_cast<uint32_t>(out.size()));
    const int packed = 5 + (m.rows - 1);  // mask byte, mask, note, sample, row end; then ends
    u16(packed);
    u16(m.rows);
    u32(0);
    u8(0x81);
    u8(0x03);
    u8(60);
    u8(1);
    u8(0);
    for (int r = 1; r < m.rows; ++r) u8(0);
  }

  put32_at(data_pointer_at, static_cast<uint32_t>(out.size()));
  for (int i = 0; i < SAMPLE_LENGTH; ++i) u8((i / 16) % 2 ? 0x40 : 0xC0);
  return out;
}

}  // namespace fixtures
