// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// PNG files to and from pictures in memory, with libpng. Reading normalises every colour type
// and bit depth to 8-bit RGBA; libpng's errors come back through setjmp and end as `false`.
#include "runtime/png_codec.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace runtime {

namespace {

constexpr uint32_t MAX_PNG_SIDE = 16384;  // larger pictures are refused, not decoded
constexpr int PNG_SIGNATURE_BYTES = 8;

// Everything a decode touches lives here, outside the frame that calls setjmp, so a longjmp
// out of libpng leaves nothing in an indeterminate state and every destructor still runs.
struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_byte> rgba;  // the whole image, 4 bytes a pixel
  std::vector<png_bytep> rows;
  uint32_t width = 0;
  uint32_t height = 0;
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// libpng reports through these: errors jump back to decode(), warnings are dropped.
void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

// Asks libpng for 8-bit RGBA whatever the file holds (palette, grey, 16-bit, tRNS).
void request_rgba8(png_structp png, png_infop info) {
  const int colour = png_get_color_type(png, info);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// The libpng part. Its own frame holds no object of its own; false on any libpng error.
bool decode(PngReader& r) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.file);
  png_set_sig_bytes(r.png, PNG_SIGNATURE_BYTES);
  png_set_user_limits(r.png, MAX_PNG_SIDE, MAX_PNG_SIDE);
  png_read_info(r.png, r.info);
  request_rgba8(r.png, r.info);
  r.width = png_get_image_width(r.png, r.info);
  r.height = png_get_image_height(r.png, r.info);
  if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(r.width) * 4) return false;
  r.rgba.resize(static_cast<size_t>(r.width) * r.height * 4);
  r.rows.resize(r.height);
  for (uint32_t y = 0; y < r.height; ++y) r.rows[y] = &r.rgba[static_cast<size_t>(y) * r.width * 4];
  png_read_image(r.png, r.rows.data());
  return true;
}

}  // namespace

bool read_png(const std::string& path, Picture& out) {
  PngReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) return false;
  png_byte signature[PNG_SIGNATURE_BYTES];
  if (std::fread(signature, 1, PNG_SIGNATURE_BYTES, r.file) != PNG_SIGNATURE_BYTES ||
      png_sig_cmp(signature, 0, PNG_SIGNATURE_BYTES) != 0) {
    return false;  // empty, short or not a PNG at all
  }
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (!r.png) return false;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return false;
  try {
    if (!decode(r)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  Picture picture;
  picture.width = static_cast<int>(r.width);
  picture.height = static_cast<int>(r.height);
  picture.pixels.resize(static_cast<size_t>(r.width) * r.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const png_byte* p = &r.rgba[i * 4];
    picture.pixels[i] =
        (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  out = std::move(picture);
  return true;
}

bool write_png(const std::string& path, const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  std::vector<png_byte> rgba(picture.pixels.size() * 4);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint32_t c = picture.pixels[i];
    rgba[i * 4 + 0] = static_cast<png_byte>(c >> 16);
    rgba[i * 4 + 1] = static_cast<png_byte>(c >> 8);
    rgba[i * 4 + 2] = static_cast<png_byte>(c);
    rgba[i * 4 + 3] = static_cast<png_byte>(c >> 24);
  }
  // libpng's simplified writer: 8-bit RGBA, errors reported through its return value.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return written;
}

bool png_writer_present() { return true; }

}  // namespace runtime
