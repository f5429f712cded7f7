// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// PNG reading and writing: round trips, other colour types, and files that must be refused.
#include "runtime/png_codec.h"

#include <gtest/gtest.h>
#include <png.h>

#include <random>

#include "temp_dir.h"

namespace {

using runtime::Picture;
using runtime_test::read_file;
using runtime_test::TempDir;
using runtime_test::write_file;

Picture sample_picture() {
  Picture p;
  p.width = 3;
  p.height = 2;
  // The channels of 0x80123456 all differ, so a swapped order shows. White under alpha 0 and green
  // under alpha 1 would lose their colour if the codec multiplied by alpha on the way.
  p.pixels = {0xFF000000u, 0x00FFFFFFu, 0x80123456u, 0xFFFF0000u, 0x0100FF00u, 0xFE0000FFu};
  return p;
}

// Writes pixels in another layout with libpng's simplified writer.
void write_with_format(const std::string& path, uint32_t format, int w, int h, const void* data,
                       const void* colormap = nullptr, int colormap_entries = 0) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = format;
  image.colormap_entries = colormap_entries;
  // A row stride of 0 means tightly packed rows, and the 0 before the data keeps linear 16-bit
  // input at 16 bits in the file. A failed assertion leaves only this helper, and the calling test
  // goes on.
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, data, 0, colormap), 0);
}

TEST(PngCodec, RoundTripKeepsEveryChannel) {
  TempDir dir;
  ASSERT_TRUE(runtime::write_png(dir.file("a.png"), sample_picture()));
  Picture back;
  ASSERT_TRUE(runtime::read_png(dir.file("a.png"), back));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, sample_picture().pixels);
}

TEST(PngCodec, GreyBecomesOpaqueRgb) {
  TempDir dir;
  const uint8_t grey[] = {0, 0x7F, 0xFF, 0x10};
  write_with_format(dir.file("g.png"), PNG_FORMAT_GRAY, 2, 2, grey);
  Picture p;
  ASSERT_TRUE(runtime::read_png(dir.file("g.png"), p));
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFF000000u, 0xFF7F7F7Fu, 0xFFFFFFFFu, 0xFF101010u}));
}

TEST(PngCodec, GreyWithAlphaKeepsAlpha) {
  TempDir dir;
  const uint8_t grey_alpha[] = {0x20, 0x00, 0xFF, 0x80};
  write_with_format(dir.file("ga.png"), PNG_FORMAT_GA, 2, 1, grey_alpha);
  Picture p;
  ASSERT_TRUE(runtime::read_png(dir.file("ga.png"), p));
  // Grey 0xFF with alpha 0x80 spreads into all three colours; for the invisible pixel only its
  // alpha is fixed.
  EXPECT_EQ(p.pixels[1], 0x80FFFFFFu);
  EXPECT_EQ(p.pixels[0] >> 24, 0u);
}

TEST(PngCodec, PaletteBecomesRgb) {
  TempDir dir;
  // Two entries of three bytes each: index 1 is FF 00 00, which reads back as 0xFFFF0000.
  const uint8_t colormap[] = {0x10, 0x20, 0x30, 0xFF, 0x00, 0x00};
  const uint8_t indices[] = {1, 0, 0, 1};
  write_with_format(dir.file("p.png"), PNG_FORMAT_RGB_COLORMAP, 2, 2, indices, colormap, 2);
  Picture p;
  ASSERT_TRUE(runtime::read_png(dir.file("p.png"), p));
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF102030u, 0xFF102030u, 0xFFFF0000u}));
}

TEST(PngCodec, SixteenBitsAreNarrowedToEight) {
  TempDir dir;
  // Only the two ends of the range are used, as they come out as 0 and 255 whatever gamma
  // conversion lies between linear and 8-bit values.
  const uint16_t rgba16[] = {0, 0, 0, 65535, 65535, 65535, 65535, 65535};
  write_with_format(dir.file("w.png"), PNG_FORMAT_LINEAR_RGB_ALPHA, 2, 1, rgba16);
  Picture p;
  ASSERT_TRUE(runtime::read_png(dir.file("w.png"), p));
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu}));
}

// The chunk checksum: CRC-32, reflected polynomial 0xEDB88320.
uint32_t chunk_crc(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  // Read as unsigned, so that bytes from 0x80 up aren't sign-extended into the upper bits of the
  // checksum.
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial is
    // applied only when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG whose header asks for width x height (valid CRC, no image data).
std::string header_only_png(uint32_t width, uint32_t height) {
  // The checksum covers the chunk's type and data but not its length, so the length is put in
  // front only after the checksum is taken.
  std::string ihdr = "IHDR";
  for (uint32_t v : {width, height}) {
    // PNG numbers are big-endian: 16385 is written as 00 00 40 01.
    for (int shift = 24; shift >= 0; shift -= 8) ihdr += static_cast<char>(v >> shift);
  }
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  const uint32_t crc = chunk_crc(ihdr);
  std::string file = "\x89PNG\r\n\x1a\n";
  // The length 0x0d counts the data alone: 4 bytes of width, 4 of height and the 5 above. Explicit
  // string lengths are needed because the zero bytes would otherwise end the literals.
  file += std::string("\x00\x00\x00\x0d", 4) + ihdr;
  for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>(crc >> shift);
  return file;
}

TEST(PngCodec, BrokenFilesAreRefusedAndLeaveTheOutputAlone) {
  TempDir dir;
  ASSERT_TRUE(runtime::write_png(dir.file("good.png"), sample_picture()));
  const std::string good = read_file(dir.file("good.png"));
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string bad_crc = good;
  // Signature, length, type and width take 8 + 4 + 4 + 4 bytes, so byte 20 is the height's first;
  // the stored checksum no longer fits.
  bad_crc[20] ^= 0x55;  // inside the header chunk
  // The header-only files carry a correct checksum, so they have to be refused for their size or
  // their missing data.
  const std::pair<const char*, std::string> files[] = {
      {"empty", ""},
      {"signature only", good.substr(0, 8)},
      {"truncated header", good.substr(0, 20)},
      {"truncated data", good.substr(0, good.size() / 2)},
      {"random bytes", noise},
      {"signature then noise", good.substr(0, 8) + noise},
      {"text", "not a picture at all\n"},
      {"bitmap", std::string("BM\x3e\0\0\0\0\0\0\0\x3e\0\0\0", 14) + noise.substr(0, 64)},
      {"corrupt header", bad_crc},
      {"too wide", header_only_png(16385, 1)},
      {"too tall", header_only_png(1, 100000)},
      {"no image data", header_only_png(4, 4)},
  };
  for (const auto& [name, bytes] : files) {
    write_file(dir.file("bad.png"), bytes);
    // Filled anew for each file, so pixels written before a late refusal would show.
    Picture out = sample_picture();
    EXPECT_FALSE(runtime::read_png(dir.file("bad.png"), out)) << name;
    EXPECT_EQ(out.pixels, sample_picture().pixels) << name;
  }
  Picture out;
  EXPECT_FALSE(runtime::read_png(dir.file("missing.png"), out));
  EXPECT_FALSE(runtime::read_png(dir.path().string(), out));  // a folder
}

TEST(PngCodec, WriteFailsWhereNothingCanBeWritten) {
  TempDir dir;
  // Missing parent folders aren't created, and a picture without pixels is refused as well.
  EXPECT_FALSE(runtime::write_png(dir.file("no/such/folder.png"), sample_picture()));
  EXPECT_FALSE(runtime::write_png(dir.file("empty.png"), Picture{}));
}

}  // namespace
