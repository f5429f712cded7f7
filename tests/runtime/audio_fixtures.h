// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Audio files made in the tests: OGG Vorbis sounds encoded with vorbisenc, and a tiny
// Impulse Tracker module with one looping sample and a few short patterns.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace runtime_test {

// Encodes interleaved float samples (-1..1) as an OGG Vorbis file.
inline bool write_ogg(const std::string& path, int channels, long rate,
                      const std::vector<float>& interleaved) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.5f) != 0) return false;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::ofstream out(path, std::ios::binary);
  ogg_page page;
  auto write_page = [&] {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
  };
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  while (ogg_stream_flush(&stream, &page)) write_page();

  const int frames = static_cast<int>(interleaved.size() / channels);
  float** buffer = vorbis_analysis_buffer(&dsp, frames);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[i * channels + c];
  }
  vorbis_analysis_wrote(&dsp, frames);
  vorbis_analysis_wrote(&dsp, 0);
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page)) write_page();
    }
  }
  while (ogg_stream_flush(&stream, &page)) write_page();
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return static_cast<bool>(out);
}

// A sine tone of `frames` frames, the same in every channel.
inline std::vector<float> tone(int channels, long rate, int frames, float amplitude,
                               float hertz = 440.0f) {
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i) {
    const float v = amplitude * std::sin(6.2831853f * hertz * static_cast<float>(i) / rate);
    for (int c = 0; c < channels; ++c) samples.push_back(v);
  }
  return samples;
}

// ---- Impulse Tracker ----

inline void put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A module in sample mode: `orders` lists the patterns played (then the end marker), every
// pattern has `rows` rows and starts a looping square-wave sample on row 0 of channel 1.
// Speed 6, tempo 125: a row lasts 6 ticks of 20 ms.
inline std::string impulse_module(const std::vector<uint8_t>& orders, int patterns, int rows) {
  constexpr size_t HEADER = 0xC0;
  constexpr size_t SAMPLE_HEADER = 0x50;
  constexpr uint32_t SAMPLE_LENGTH = 256;
  const size_t order_count = orders.size() + 1;  // with the end-of-song marker
  const size_t offsets = HEADER + order_count;
  const size_t sample_header_at = offsets + 4 + 4 * patterns;
  const size_t sample_data_at = sample_header_at + SAMPLE_HEADER;
  const size_t first_pattern_at = sample_data_at + SAMPLE_LENGTH;

  // Row 0: channel 1 with a mask byte; note C-5 and sample 1. Every other row is empty.
  std::string packed = {char(0x81), char(0x03), char(60), char(1), char(0)};
  packed += std::string(rows - 1, '\0');
  const size_t pattern_size = 8 + packed.size();

  std::string it(first_pattern_at + pattern_size * patterns, '\0');
  it.replace(0, 4, "IMPM");
  it.replace(4, 9, "test song");
  put16(it, 0x20, static_cast<uint16_t>(order_count));
  put16(it, 0x22, 0);  // no instruments: sample mode
  put16(it, 0x24, 1);  // one sample
  put16(it, 0x26, static_cast<uint16_t>(patterns));
  put16(it, 0x28, 0x0214);  // created with
  put16(it, 0x2A, 0x0200);  // compatible with
  put16(it, 0x2C, 0x0009);  // stereo, linear slides
  it[0x30] = char(128);     // global volume
  it[0x31] = char(48);      // mixing volume
  it[0x32] = char(6);       // initial speed
  it[0x33] = char(125);     // initial tempo
  it[0x34] = char(128);     // stereo separation
  for (int c = 0; c < 64; ++c) {
    it[0x40 + c] = char(32);  // centre
    it[0x80 + c] = char(64);  // full channel volume
  }
  for (size_t i = 0; i < orders.size(); ++i) it[HEADER + i] = static_cast<char>(orders[i]);
  it[HEADER + orders.size()] = char(255);
  put32(it, offsets, static_cast<uint32_t>(sample_header_at));
  for (int p = 0; p < patterns; ++p) {
    put32(it, offsets + 4 + 4 * p, static_cast<uint32_t>(first_pattern_at + pattern_size * p));
  }

  const size_t s = sample_header_at;
  it.replace(s, 4, "IMPS");
  it[s + 0x11] = char(64);    // global volume
  it[s + 0x12] = char(0x11);  // sample present, looping, 8-bit mono
  it[s + 0x13] = char(64);    // default volume
  it[s + 0x2E] = char(0x01);  // signed samples
  it[s + 0x2F] = char(32);
  put32(it, s + 0x30, SAMPLE_LENGTH);
  put32(it, s + 0x34, 0);
  put32(it, s + 0x38, SAMPLE_LENGTH);
  put32(it, s + 0x3C, 8363);
  put32(it, s + 0x48, static_cast<uint32_t>(sample_data_at));
  for (uint32_t i = 0; i < SAMPLE_LENGTH; ++i) {
    it[sample_data_at + i] = static_cast<char>((i / 16) % 2 ? 100 : -100);
  }

  for (int p = 0; p < patterns; ++p) {
    const size_t at = first_pattern_at + pattern_size * p;
    put16(it, at, static_cast<uint16_t>(packed.size()));
    put16(it, at + 2, static_cast<uint16_t>(rows));
    it.replace(at + 8, packed.size(), packed);
  }
  return it;
}

}  // namespace runtime_test
