// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// OGG Vorbis encoding: the three header packets, then the audio in blocks, page by page.
#include "tools/sounds/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace tools::sounds {

namespace {

constexpr int FEED_FRAMES = 1024;  // samples handed to the encoder at a time

// An ogg_page only points into the stream's own buffers, so its bytes are copied out before the
// next call on that stream.
void append_page(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// libvorbis keeps its state in C structs that must be cleared in reverse order.
struct Encoder {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  // Set once dsp, block and stream are initialised, so the destructor leaves them alone when
  // encode_ogg throws before that point.
  bool analysing = false;
  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    if (analysing) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    // The info goes last because dsp keeps a pointer to it.
    vorbis_info_clear(&info);
  }
  // A copy would free the same library memory twice, and its dsp would still point at the other
  // object's info.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

// Moves every finished block through the bit-rate manager into pages.
void drain(Encoder& e, std::vector<uint8_t>& out) {
  ogg_packet packet;
  ogg_page page;
  while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
    // No packet is requested here, as the bit-rate manager hands them out below.
    vorbis_analysis(&e.block, nullptr);
    vorbis_bitrate_addblock(&e.block);
    while (vorbis_bitrate_flushpacket(&e.dsp, &packet)) {
      // Pages come out only when enough packets have gathered; the remainder waits in the stream
      // for the final flush in encode_ogg.
      ogg_stream_packetin(&e.stream, &packet);
      while (ogg_stream_pageout(&e.stream, &page)) append_page(out, page);
    }
  }
}

}  // namespace

std::vector<uint8_t> encode_ogg(const std::vector<float>& samples, int rate, double quality,
                                const std::string& title, int serial) {
  Encoder e;
  // The 1 is the channel count.
  if (vorbis_encode_init_vbr(&e.info, 1, rate, static_cast<float>(quality)) != 0)
    throw std::runtime_error("the Vorbis encoder refuses " + std::to_string(rate) +
                             " Hz at quality " + std::to_string(quality));
  // Tags must be in place before vorbis_analysis_headerout, which packs them into the comment
  // header.
  vorbis_comment_add_tag(&e.comment, "TITLE", title.c_str());
  vorbis_comment_add_tag(&e.comment, "ALBUM", "Torvane 2022");
  // The order matters: dsp reads the configured info, and block is tied to dsp.
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  ogg_stream_init(&e.stream, serial);
  e.analysing = true;

  std::vector<uint8_t> out;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
  // Decoders expect the three headers in exactly this order.
  ogg_stream_packetin(&e.stream, &header);
  ogg_stream_packetin(&e.stream, &comments);
  ogg_stream_packetin(&e.stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page)) append_page(out, page);  // audio starts a new page

  for (size_t done = 0; done < samples.size();) {
    // The last chunk may be shorter: 3000 samples go in as 1024, 1024 and 952. With no samples the
    // loop is skipped and just the headers and the end of stream are written.
    const int frames = static_cast<int>(std::min<size_t>(FEED_FRAMES, samples.size() - done));
    // The library owns this buffer; vorbis_analysis_wrote then reports how much of it was filled.
    float** buffer = vorbis_analysis_buffer(&e.dsp, frames);
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(done), frames, buffer[0]);
    vorbis_analysis_wrote(&e.dsp, frames);
    done += static_cast<size_t>(frames);
    drain(e, out);
  }
  // A count of zero lets the encoder finish its remaining blocks and mark the last packet, so
  // another drain and a flush of the partly filled page must follow.
  vorbis_analysis_wrote(&e.dsp, 0);  // end of stream
  drain(e, out);
  while (ogg_stream_flush(&e.stream, &page)) append_page(out, page);
  return out;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A failed open also shows up here, because write() leaves the stream in its failed state.
  if (!file) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace tools::sounds
