// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The shared software runtime: back buffer, sprite and picture stores, level-file reader and
// random numbers. Nothing on the drawing paths allocates; every rectangle is clipped in 64 bits.
#include "runtime/software_runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>

#include "runtime/clock_seed.h"
#include "runtime/numeric.h"
#include "runtime/pixel_spans.h"
#include "runtime/png_codec.h"

namespace runtime {

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr uint32_t RGB_MASK = 0x00FFFFFFu;
constexpr size_t DATA_READ_BUFFER = size_t{1} << 20;  // the whole level in a few reads
constexpr size_t SMALLEST_DATA_READ_BUFFER = size_t{1} << 12;

// A regular file gets a buffer no larger than itself (a short level needs no megabyte); a
// pipe or device, whose size is not known, the full buffer.
size_t data_read_buffer_size(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return DATA_READ_BUFFER;
  return std::clamp(static_cast<size_t>(std::max<off_t>(status.st_size, 0)),
                    SMALLEST_DATA_READ_BUFFER, DATA_READ_BUFFER);
}

// The game packs colours as r + 256 g + 65536 b; the buffer holds 0xAARRGGBB.
uint32_t to_argb(uint32_t colour) {
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return OPAQUE | (r << 16) | (g << 8) | b;
}

// Value of c as a digit of radix, or -1 (the line grammar's digits: 0-9, then a-f or A-F).
int digit_of(char c, unsigned radix) {
  int d = -1;
  if (c >= '0' && c <= '9') {
    d = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    d = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    d = c - 'A' + 10;
  }
  return (d >= 0 && static_cast<unsigned>(d) < radix) ? d : -1;
}

// A clipped rectangle: the part of a w x h picture at (x, y) that lies on the target.
struct Clip {
  int64_t x_begin, x_end, y_begin, y_end;
  bool empty() const { return x_begin >= x_end || y_begin >= y_end; }
};

Clip clip_to(const Picture& target, int x, int y, int w, int h) {
  return {std::max<int64_t>(x, 0), std::min<int64_t>(int64_t{x} + w, target.width),
          std::max<int64_t>(y, 0), std::min<int64_t>(int64_t{y} + h, target.height)};
}

}  // namespace

// ---- the level file ------------------------------------------------------------------------

// One open level file: a descriptor and a large read buffer, scanned a buffered run at a time.
// The next LF and CR of the buffer are found with memchr and remembered, so each byte is
// searched once however long or short the lines are.
struct SoftwareRuntime::DataFile {
  static constexpr size_t UNKNOWN = SIZE_MAX;
  int fd;
  // Not zeroed: only what read() fills is looked at, so a short file touches a page or two.
  std::unique_ptr<char[]> storage;
  std::span<char> buffer;
  size_t pos = 0;
  size_t end = 0;
  size_t next_lf = UNKNOWN;
  size_t next_cr = UNKNOWN;
  bool at_end = false;  // the file has ended: every later line is empty without asking again

  DataFile(int descriptor, size_t buffer_size)
      : fd(descriptor),
        storage(new char[buffer_size]),  // not make_unique_for_overwrite: emscripten lacks it
        buffer(storage.get(), buffer_size) {}
  ~DataFile() { ::close(fd); }

  bool refill() {
    if (at_end) return false;
    ssize_t got;
    do {
      got = ::read(fd, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    pos = 0;
    end = got > 0 ? static_cast<size_t>(got) : 0;
    next_lf = next_cr = UNKNOWN;
    at_end = (end == 0);
    return !at_end;
  }

  // Index of the first c at or after pos in the buffer, or end.
  size_t next(char c, size_t& cached) {
    if (cached == UNKNOWN || cached < pos) {
      const void* found = std::memchr(buffer.data() + pos, c, end - pos);
      cached = found ? static_cast<size_t>(static_cast<const char*>(found) - buffer.data()) : end;
    }
    return cached;
  }

  // Whole lines read straight from the buffer, for the common shape: blanks, a sign, $hex,
  // %binary or decimal digits (too few to wrap), then the line end, all already buffered.
  // Reads up to count of them and returns how many; it stops before any other line (no
  // digit, text after the digits, a number that could wrap, a line end not yet read), which
  // the general parser then takes with the very same grammar.
  size_t read_plain_integers(int64_t* values, size_t count) {
    const char* const base = buffer.data();
    const char* const stop = base + end;
    const char* p = base + pos;
    size_t n = 0;
    for (; n < count; ++n) {
      if (stop - p >= 2 && p[0] == '0' && p[1] == '\n') {  // an empty cell's field, most lines
        values[n] = 0;
        p += 2;
        continue;
      }
      const char* q = p;
      while (q < stop && (*q == ' ' || *q == '\t')) ++q;
      const bool negative = q < stop && *q == '-';
      if (q < stop && (*q == '-' || *q == '+')) ++q;
      unsigned radix = 10;
      ptrdiff_t max_digits = 18;  // below 2^63 in every radix
      if (q < stop && *q == '$') {
        radix = 16;
        max_digits = 15;
        ++q;
      } else if (q < stop && *q == '%') {
        radix = 2;
        max_digits = 62;
        ++q;
      }
      const char* const digits = q;
      uint64_t v = 0;
      if (radix == 10) {  // nearly every line: the tight loop
        while (q < stop && q - digits < max_digits && static_cast<unsigned char>(*q - '0') < 10) {
          v = v * 10 + static_cast<unsigned>(*q - '0');
          ++q;
        }
      } else {
        for (int d; q < stop && q - digits < max_digits && (d = digit_of(*q, radix)) >= 0; ++q) {
          v = v * radix + static_cast<unsigned>(d);
        }
      }
      if (q == digits || q >= stop) break;
      if (*q == '\n') {
        ++q;
      } else if (*q == '\r' && q + 1 < stop) {
        q += (q[1] == '\n') ? 2 : 1;
      } else {
        break;
      }
      values[n] = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
      p = q;
    }
    pos = static_cast<size_t>(p - base);
    return n;
  }

  // Hands each buffered run of the next line to consume(const char*, size_t), then eats the
  // line end: LF, CR, or CR LF as one.
  template <typename Consume>
  void read_line(Consume consume) {
    for (;;) {
      if (pos == end && !refill()) return;  // end of file ends the line
      const size_t line_end = std::min(next('\n', next_lf), next('\r', next_cr));
      consume(buffer.data() + pos, line_end - pos);
      pos = line_end;
      if (line_end < end) {
        const bool carriage_return = buffer[pos++] == '\r';
        if (carriage_return && (pos < end || refill()) && buffer[pos] == '\n') ++pos;
        return;
      }
    }
  }
};

SoftwareRuntime::SoftwareRuntime()
    : spans_(fastest_pixel_spans()), dense_sprites_(DENSE_SPRITES), random_(clock_seed()) {
  resize_back_buffer(DEFAULT_SCREEN_WIDTH, DEFAULT_SCREEN_HEIGHT);
}

SoftwareRuntime::~SoftwareRuntime() = default;

// Opens for reading only, so a level in a read-only place still loads. A missing file is
// created empty when its folder exists; a folder or an uncreatable file fails.
int SoftwareRuntime::open_data_file(int number, const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  struct stat status;
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return 0;
  }
  // Closes an earlier file of that number.
  data_files_[number] = std::make_unique<DataFile>(fd, data_read_buffer_size(status));
  return 1;
}

SoftwareRuntime::DataFile* SoftwareRuntime::data_file(int number) {
  const auto found = data_files_.find(number);
  return found == data_files_.end() ? nullptr : found->second.get();
}

std::string SoftwareRuntime::read_text_line(int number) {
  std::string line;
  if (DataFile* file = data_file(number)) {
    file->read_line([&](const char* run, size_t n) { line.append(run, n); });
  }
  return line;
}

// The line streams through the parser; once the number has ended the rest is only skipped.
int64_t SoftwareRuntime::read_integer_line(int number) {
  IntegerParser parser;
  if (DataFile* file = data_file(number)) {
    file->read_line([&](const char* run, size_t n) {
      for (size_t i = 0; i < n && !parser.done(); ++i) parser.feed(run[i]);
    });
  }
  return parser.value();
}

// Nearly every line of a level is a plain number: those are parsed where they lie in the buffer.
void SoftwareRuntime::read_integer_lines(int number, int64_t* values, size_t count) {
  DataFile* file = data_file(number);
  size_t done = 0;
  while (done < count) {
    if (file) done += file->read_plain_integers(values + done, count - done);
    if (done < count) values[done++] = read_integer_line(number);
  }
}

bool SoftwareRuntime::data_file_ended(int number) {
  DataFile* file = data_file(number);
  return !file || (file->pos == file->end && !file->refill());
}

// ---- random numbers ------------------------------------------------------------------------

// One draw per call, even when min > max, so a seeded run replays exactly.
int SoftwareRuntime::random_between(int min, int max) {
  const uint32_t draw = random_();
  if (min > max) return max;
  const int64_t span = int64_t{max} - min + 1;
  return static_cast<int>(min + static_cast<int64_t>(draw % static_cast<uint64_t>(span)));
}

// ---- back buffer and 2-D drawing -------------------------------------------------------------

bool SoftwareRuntime::resize_back_buffer(int w, int h) {
  if (w <= 0 || h <= 0 || w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE) return false;
  screen_.width = w;
  screen_.height = h;
  screen_.pixels.assign(static_cast<size_t>(w) * h, OPAQUE);
  dirty_.resize(w, h);
  return true;
}

// Every frame starts here; only the tiles drawn on since the last clear need filling again.
void SoftwareRuntime::clear_screen(uint32_t colour) {
  if (undrawn_) return;
  dirty_.clear(screen_, to_argb(colour), spans_.fill);
}

int SoftwareRuntime::start_drawing(Handle target) {
  drawing_ = (target == SCREEN_HANDLE);  // the back buffer is the only drawing target
  return drawing_ ? 1 : 0;
}

void SoftwareRuntime::plot(int x, int y, uint32_t colour) {
  // The game keeps its points inside; a stray one is dropped rather than written out of bounds.
  if (!drawing_ || undrawn_ || x < 0 || y < 0 || x >= screen_.width || y >= screen_.height) return;
  screen_.pixels[static_cast<size_t>(y) * screen_.width + x] = to_argb(colour);
  dirty_.mark(x, y, x + 1, y + 1);
}

void SoftwareRuntime::draw_image(Handle handle, int x, int y) {
  const Picture* picture = picture_of(handle);
  if (!drawing_ || undrawn_ || !picture) return;
  const Clip c = clip_to(screen_, x, y, picture->width, picture->height);
  if (c.empty()) return;
  dirty_.mark(c.x_begin, c.y_begin, c.x_end, c.y_end);
  for (int64_t row = c.y_begin; row < c.y_end; ++row) {
    const uint32_t* src = &picture->pixels[(row - y) * picture->width + (c.x_begin - x)];
    uint32_t* dst = &screen_.pixels[row * screen_.width + c.x_begin];
    spans_.opaque(dst, src, static_cast<size_t>(c.x_end - c.x_begin));
  }
}

// ---- sprites -------------------------------------------------------------------------------

const SoftwareRuntime::Sprite* SoftwareRuntime::find_sprite(int id) const {
  if (id >= 0 && id < DENSE_SPRITES) {
    return dense_sprites_[id].present ? &dense_sprites_[id] : nullptr;
  }
  const auto found = other_sprites_.find(id);
  return found == other_sprites_.end() ? nullptr : &found->second;
}

const Picture* SoftwareRuntime::sprite(int id) const {
  const Sprite* found = find_sprite(id);
  return found ? &found->picture : nullptr;
}

int SoftwareRuntime::fresh_sprite_id() {
  while (find_sprite(next_fresh_sprite_)) ++next_fresh_sprite_;
  return next_fresh_sprite_++;
}

void SoftwareRuntime::remove_sprite(int id) {
  if (id >= 0 && id < DENSE_SPRITES) {
    dense_sprites_[id] = Sprite{};
  } else {
    other_sprites_.erase(id);
  }
}

void SoftwareRuntime::store_sprite(int id, Picture picture) {
  Sprite& slot = (id >= 0 && id < DENSE_SPRITES) ? dense_sprites_[id] : other_sprites_[id];
  slot.picture = std::move(picture);
  slot.present = true;
}

// A failed load leaves the id empty. Id -1 asks for a fresh id, which is returned.
int SoftwareRuntime::load_sprite(int id, const std::string& path, int) {
  Picture picture;
  if (!read_png(path, picture)) {
    if (id != -1) remove_sprite(id);
    return 0;
  }
  const int stored = (id == -1) ? fresh_sprite_id() : id;
  store_sprite(stored, std::move(picture));
  return id == -1 ? stored : 1;
}

// Cuts a back-buffer rectangle; pure black becomes transparent, every other pixel opaque.
int SoftwareRuntime::grab_screen_sprite(int id, int x, int y, int w, int h, int) {
  if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t{x} + w > screen_.width ||
      int64_t{y} + h > screen_.height) {
    return 0;
  }
  Picture picture;
  picture.width = w;
  picture.height = h;
  picture.pixels.resize(static_cast<size_t>(w) * h);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const uint32_t c = screen_.at(x + column, y + row) & RGB_MASK;
      picture.pixels[static_cast<size_t>(row) * w + column] = (c == 0) ? 0 : (c | OPAQUE);
    }
  }
  const int stored = (id == -1) ? fresh_sprite_id() : id;
  store_sprite(stored, std::move(picture));
  return id == -1 ? stored : 1;
}

int SoftwareRuntime::copy_sprite(int src, int dst, int) {
  const Sprite* source = find_sprite(src);
  if (!source) return 0;
  const int stored = (dst == -1) ? fresh_sprite_id() : dst;
  if (stored != src) store_sprite(stored, source->picture);  // map nodes never move
  return dst == -1 ? stored : 1;
}

void SoftwareRuntime::draw_sprite(int id, int x, int y) {
  const Sprite* sprite = find_sprite(id);
  if (!sprite || undrawn_) return;
  const Picture& p = sprite->picture;
  const Clip c = clip_to(screen_, x, y, p.width, p.height);
  if (c.empty()) return;
  dirty_.mark(c.x_begin, c.y_begin, c.x_end, c.y_end);
  for (int64_t row = c.y_begin; row < c.y_end; ++row) {
    const uint32_t* src = &p.pixels[(row - y) * p.width + (c.x_begin - x)];
    uint32_t* dst = &screen_.pixels[row * screen_.width + c.x_begin];
    spans_.blend(dst, src, static_cast<size_t>(c.x_end - c.x_begin));
  }
}

// ---- off-screen pictures -------------------------------------------------------------------

// A failed load leaves the id without a picture, so nothing is drawn through it afterwards.
int SoftwareRuntime::load_image(int id, const std::string& path, int) {
  Picture picture;
  if (!read_png(path, picture)) {
    pictures_.erase(id);
    return 0;
  }
  pictures_[id] = std::move(picture);
  return 1;
}

// Nearest neighbour (RESIZE_RAW; the only scaling the game asks for).
int SoftwareRuntime::resize_image(int id, int w, int h, int) {
  const auto found = pictures_.find(id);
  if (found == pictures_.end() || w <= 0 || h <= 0 || w > MAX_PICTURE_SIDE ||
      h > MAX_PICTURE_SIDE) {
    return 0;
  }
  const Picture& source = found->second;
  Picture scaled;
  scaled.width = w;
  scaled.height = h;
  scaled.pixels.resize(static_cast<size_t>(w) * h);
  std::vector<int> source_columns(static_cast<size_t>(w));  // the same for every row
  for (int x = 0; x < w; ++x) {
    source_columns[x] = static_cast<int>(int64_t{x} * source.width / w);
  }
  for (int y = 0; y < h; ++y) {
    const int sy = static_cast<int>(int64_t{y} * source.height / h);
    const uint32_t* from = &source.pixels[static_cast<size_t>(sy) * source.width];
    uint32_t* to = &scaled.pixels[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; ++x) to[x] = from[source_columns[x]];
  }
  found->second = std::move(scaled);
  return 1;
}

Handle SoftwareRuntime::image_handle(int id) {
  return pictures_.count(id) ? PICTURE_HANDLE_BASE + id : 0;
}

const Picture* SoftwareRuntime::picture_of(Handle handle) const {
  const Handle id = handle - PICTURE_HANDLE_BASE;
  if (id < INT32_MIN || id > INT32_MAX) return nullptr;
  const auto found = pictures_.find(static_cast<int>(id));
  return found == pictures_.end() ? nullptr : &found->second;
}

// ---- audio: every call from the game reaches the mixer under the audio lock ----

// Holds the backend's audio lock for one call into the mixer.
class SoftwareRuntime::AudioLock {
 public:
  explicit AudioLock(SoftwareRuntime& rt) : rt_(rt) { rt_.lock_audio(); }
  ~AudioLock() { rt_.unlock_audio(); }

 private:
  SoftwareRuntime& rt_;
};

void SoftwareRuntime::set_master_volume(int percent, bool muted) {
  AudioLock lock(*this);
  mixer_.set_master_level(muted ? 0 : percent);
}

void SoftwareRuntime::set_part_levels(int music_percent, int effects_percent) {
  AudioLock lock(*this);
  mixer_.set_part_levels(music_percent, effects_percent);
}

void SoftwareRuntime::start_audio_over() {
  AudioLock lock(*this);
  mixer_.start_over();
}

bool SoftwareRuntime::load_overlay_font(const std::string& path) {
  return read_png(path, overlay_font_);
}

int SoftwareRuntime::load_sound(int id, const std::string& path) {
  // The wait for the decode (or the decode itself) comes first, without the lock, so that the
  // device goes on playing meanwhile; the lock is held only to hand the sound over.
  AudioMixer::Samples samples = mixer_.decoded_sound(path);
  AudioLock lock(*this);
  return mixer_.install_sound(id, std::move(samples));
}

// The decoding threads touch nothing the audio device reads, so no lock is needed here.
void SoftwareRuntime::decode_sounds_ahead(const std::vector<std::string>& paths) {
  mixer_.decode_ahead(paths);
}

void SoftwareRuntime::start_sound(int id, int flags, int volume) {
  if (following_) return;  // a burst of every sound of the passes skipped over
  AudioLock lock(*this);
  mixer_.play_sound(id, flags, volume);
}

int SoftwareRuntime::load_music(int id, const std::string& path) {
  AudioLock lock(*this);
  return mixer_.load_music(id, path);
}

void SoftwareRuntime::set_music_volume(int id, int percent) {
  AudioLock lock(*this);
  mixer_.set_music_volume(id, percent);
}

void SoftwareRuntime::play_music(int id) {
  AudioLock lock(*this);
  mixer_.play_music(id);
}

int SoftwareRuntime::music_position(int id) {
  AudioLock lock(*this);
  return mixer_.music_position(id);
}

int SoftwareRuntime::music_loaded(int id) {
  AudioLock lock(*this);
  return mixer_.music_loaded(id);
}

void SoftwareRuntime::seek_music(int id, int ms) {
  AudioLock lock(*this);
  mixer_.seek_music(id, ms);
}

void SoftwareRuntime::release_resources() {
  data_files_.clear();
  AudioLock lock(*this);
  mixer_.release();
}

}  // namespace runtime
