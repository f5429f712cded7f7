// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The music tool: the IT writer's header, patterns and samples as libmodplug reads them back,
// the song compiler's errors, and the built tune: it loads, plays at least 90 s and then ends.
#include <gtest/gtest.h>
#include <libmodplug/modplug.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/music/it_module.h"
#include "tools/music/song_source.h"
#include "tools/music/voices.h"
#include "tools/sounds/param_text.h"

namespace {

using namespace tools::music;
using tools::sounds::ParamError;
using tools::sounds::parse_param_text;

constexpr int RATE = 44100;

// Two channels, two instruments, two patterns played A B A.
const char* const TINY_SONG = R"(
[song]
title = Tiny
tempo = 125
speed = 3
rows = 32
mix_volume = 50
separation = 100

[instrument tone]
synth = pad
harmonics = 4
volume = 50
nna = fade
attack = 0.05
release = 0.1

[instrument tick]
synth = effect
wave = noise
sustain = 0.01
decay = 0.04

[channel melody]
instrument = tone
pan = 10

[channel beat]
instrument = tick
pan = 54
volume = 40

[pattern a]
melody = C4*8 E4@20*8 G4*8 ^*8
beat   = ( x*4 )x8

[pattern b]
melody = [C5]*32
tempo = 8:100

[order]
play = a b a
)";

ItModule tiny_module() { return build_song(parse_param_text(TINY_SONG, "tiny.song")); }

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Settings as the game plays music: no looping, so the song reports its end.
void use_game_settings() {
  ModPlug_Settings settings;
  ModPlug_GetSettings(&settings);
  settings.mChannels = 2;
  settings.mBits = 16;
  settings.mFrequency = RATE;
  settings.mLoopCount = 0;
  ModPlug_SetSettings(&settings);
}

using ModPtr = std::unique_ptr<ModPlugFile, decltype(&ModPlug_Unload)>;

ModPtr load(const std::vector<uint8_t>& bytes) {
  use_game_settings();
  return ModPtr(ModPlug_Load(bytes.data(), static_cast<int>(bytes.size())), &ModPlug_Unload);
}

struct Rendering {
  std::vector<int16_t> samples;  // interleaved stereo
  int last_read = -1;            // what ModPlug_Read returned once the song had ended
  double seconds() const { return samples.size() / 2.0 / RATE; }
};

// Plays the module to its end (with a safety stop far beyond any song here).
Rendering render(ModPlugFile* file) {
  Rendering r;
  std::vector<int16_t> buffer(8192);
  const size_t limit = static_cast<size_t>(RATE) * 2 * 600;
  while (r.samples.size() < limit) {
    const int bytes = ModPlug_Read(file, buffer.data(), static_cast<int>(buffer.size() * 2));
    if (bytes <= 0) {
      r.last_read = bytes;
      break;
    }
    r.samples.insert(r.samples.end(), buffer.begin(), buffer.begin() + bytes / 2);
  }
  return r;
}

double rms_db(const std::vector<int16_t>& s, size_t first, size_t last) {
  double sum = 0.0;
  for (size_t i = first; i < last; ++i) sum += static_cast<double>(s[i]) * s[i];
  return 10.0 * std::log10(sum / static_cast<double>(last - first) / (32768.0 * 32768.0) + 1e-12);
}

// ---- writer --------------------------------------------------------------------------------

TEST(ItWriter, HeaderFieldsRoundTrip) {
  const ItModule module = tiny_module();
  const ItHeader h = read_it_header(write_it(module));
  EXPECT_EQ(h.title, "Tiny");
  EXPECT_EQ(h.instrument_count, 2);
  EXPECT_EQ(h.sample_count, 2);
  EXPECT_EQ(h.pattern_count, 2);
  EXPECT_EQ(h.created_with, 0x0214);
  EXPECT_EQ(h.compatible_with, 0x0214);
  EXPECT_EQ(h.flags, 1 | 4 | 8);  // stereo, instruments, linear slides
  EXPECT_EQ(h.speed, 3);
  EXPECT_EQ(h.tempo, 125);
  EXPECT_EQ(h.global_volume, 128);
  EXPECT_EQ(h.mix_volume, 50);
  EXPECT_EQ(h.separation, 100);
  EXPECT_EQ(h.channel_pan[0], 10);
  EXPECT_EQ(h.channel_pan[1], 54);
  EXPECT_EQ(h.channel_pan[2], 32 + 128);  // unused channels are switched off
  EXPECT_EQ(h.channel_volume[0], 64);
  EXPECT_EQ(h.channel_volume[1], 40);
  // the three orders, then the end marker; padded to an even count
  EXPECT_EQ(h.orders, (std::vector<uint8_t>{0, 1, 0, ORDER_END}));
}

TEST(ItWriter, RejectsAnOrderOfAMissingPattern) {
  ItModule module = tiny_module();
  module.orders.push_back(7);
  EXPECT_THROW(write_it(module), std::invalid_argument);
}

TEST(ItWriter, ReaderRefusesWhatIsNotAModule) {
  EXPECT_THROW(read_it_header(std::vector<uint8_t>(300, 'x')), std::invalid_argument);
}

TEST(ItWriter, LibmodplugReadsCountsNamesAndCells) {
  const ItModule module = tiny_module();
  auto file = load(write_it(module));
  ASSERT_TRUE(file);
  EXPECT_STREQ(ModPlug_GetName(file.get()), "Tiny");
  const unsigned channels = ModPlug_NumChannels(file.get());
  EXPECT_EQ(channels, 4u);  // libmodplug mixes at least four channels; ours are the first two
  EXPECT_EQ(ModPlug_NumPatterns(file.get()), 3u);  // it counts the orders before the end marker
  EXPECT_EQ(ModPlug_NumInstruments(file.get()), 2u);
  EXPECT_EQ(ModPlug_NumSamples(file.get()), 2u);
  char name[40] = {};
  ModPlug_InstrumentName(file.get(), 2, name);
  EXPECT_STREQ(name, "tick");
  unsigned rows = 0;
  const ModPlugNote* cells = ModPlug_GetPattern(file.get(), 0, &rows);
  ASSERT_NE(cells, nullptr);
  ASSERT_EQ(rows, 32u);
  const auto cell = [&](unsigned row, unsigned channel) { return cells[row * channels + channel]; };
  // libmodplug counts notes from 1: C4 (60) reads back as 61
  EXPECT_EQ(cell(0, 0).Note, 61);
  EXPECT_EQ(cell(0, 0).Instrument, 1);
  EXPECT_EQ(cell(8, 0).Note, 65);  // E4, with its volume
  EXPECT_EQ(cell(8, 0).Volume, 20);
  EXPECT_EQ(cell(16, 0).Note, 68);      // G4
  EXPECT_EQ(cell(24, 0).Note, 255);     // the release
  EXPECT_EQ(cell(4, 1).Instrument, 2);  // the same mask again on the beat channel
  EXPECT_EQ(cell(5, 1).Note, 0);
}

TEST(ItWriter, TinySongPlaysItsComputedTimeThenStops) {
  const ItModule module = tiny_module();
  // a: 32 rows at speed 3, tempo 125; b: 8 rows at 125, 24 at 100; a: reset to 125 at row 0
  const double expected = 64 * 3 * 2.5 / 125 + 8 * 3 * 2.5 / 125 + 24 * 3 * 2.5 / 100;
  EXPECT_NEAR(playing_seconds(module), expected, 1e-9);
  auto file = load(write_it(module));
  ASSERT_TRUE(file);
  const Rendering r = render(file.get());
  EXPECT_NEAR(r.seconds(), expected, 0.25);  // the player fades out briefly after the last row
  EXPECT_EQ(r.last_read, 0);
  EXPECT_GT(rms_db(r.samples, 0, r.samples.size()), -50.0);  // something was heard
}

TEST(ItWriter, EightBitSamplesAreTheNearestValues) {
  const std::vector<std::pair<int16_t, int8_t>> cases = {
      {0, 0},     {127, 0},   {128, 1},     {255, 1},     {384, 2},       {-128, 0},     {-129, -1},
      {-384, -1}, {-385, -2}, {32639, 127}, {32767, 127}, {-32768, -128}, {-32640, -127}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(to_8_bit(value), expected) << value;
}

// ---- samples -------------------------------------------------------------------------------

TEST(Voices, NoteNamesFollowTheKeyboard) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"C4", 60}, {"C#4", 61}, {"Db4", 61}, {"Bb2", 46}, {"A4", 69}, {"C0", 12}, {"B8", 119},
      {"H4", -1}, {"C9", -1},  {"C", -1},   {"C#", -1},  {"c4", -1}, {"C44", -1}};
  for (const auto& [name, note] : cases) EXPECT_EQ(note_number(name), note) << name;
  EXPECT_NEAR(note_frequency(69), 440.0, 0.01);
}

TEST(Voices, PadLoopJoinsWithoutAStep) {
  const auto file = parse_param_text("[instrument p]\nharmonics = 20\n", "p.song");
  const ItSample pad = synthesise_sample(file, file.sections[1], "pad", 1);
  ASSERT_TRUE(pad.loop);
  ASSERT_EQ(pad.loop_end, pad.data.size());
  int largest_step = 0;
  for (size_t i = 1; i < pad.data.size(); ++i)
    largest_step = std::max(largest_step, std::abs(pad.data[i] - pad.data[i - 1]));
  EXPECT_LE(std::abs(pad.data.front() - pad.data.back()), largest_step);
}

TEST(Voices, OneShotsPlayTheirBaseNoteAtTheRightSpeed) {
  const auto file = parse_param_text("[instrument b]\nbase = C5\nrate = 32000\n", "b.song");
  const ItSample bell = synthesise_sample(file, file.sections[1], "bell", 1);
  EXPECT_FALSE(bell.loop);
  // C5 is an octave above the tracker's C-5: its sample plays at half speed there
  EXPECT_EQ(bell.c5_speed, 16000u);
  EXPECT_GT(*std::max_element(bell.data.begin(), bell.data.end()), 25000);
}

// ---- song source errors --------------------------------------------------------------------

struct BadSong {
  const char* lines;     // added after a valid song head
  const char* expected;  // the start of the message
};

const char* const HEAD =
    "[song]\ntempo = 125\nrows = 32\n"                               // lines 1-3
    "[instrument i]\nsynth = effect\nwave = sine\nsustain = 0.05\n"  // lines 4-7
    "[channel c]\ninstrument = i\n"                                  // lines 8-9
    "[channel chords]\ninstrument = i\nvoices = 2\n";                // lines 10-12

class SongErrors : public ::testing::TestWithParam<BadSong> {};

TEST_P(SongErrors, NameFileLineAndTheFault) {
  std::string message = "no error";
  try {
    build_song(parse_param_text(std::string(HEAD) + GetParam().lines, "s.song"));
  } catch (const ParamError& error) {
    message = error.what();
  }
  EXPECT_EQ(message.rfind(GetParam().expected, 0), 0u) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SongErrors,
    ::testing::Values(
        BadSong{"[pattern p]\nc = C4 H4 C4*30\n[order]\nplay = p\n", "s.song:14: bad step 'H4'"},
        BadSong{"[pattern p]\nc = C4*3\n[order]\nplay = p\n",
                "s.song:14: channel 'c' fills 3 of the 32"},
        BadSong{"[pattern p]\nc = C4*20\nc = C4*13\n[order]\nplay = p\n",
                "s.song:15: channel 'c' runs past"},
        BadSong{"[pattern p]\nchords = C4*32\n[order]\nplay = p\n",
                "s.song:14: channel 'chords' has 2 voice(s)"},
        BadSong{"[pattern p]\nc = [C4 E4]*32\n[order]\nplay = p\n",
                "s.song:14: channel 'c' has 1 voice(s)"},
        BadSong{"[pattern p]\nd = C4*32\n", "s.song:14: no channel named 'd'"},
        BadSong{"[pattern p]\nc = ( C4 C4\n[order]\nplay = p\n", "s.song:14: a '(' is not closed"},
        BadSong{"[pattern p]\nc = C4 C4 )x2\n[order]\nplay = p\n",
                "s.song:14: ')x2' closes no '('"},
        BadSong{"[pattern p]\nc = C4@70*32\n[order]\nplay = p\n",
                "s.song:14: 'volume' must be between"},
        BadSong{"[pattern p]\nc = -*32\n[order]\nplay = p q\n", "s.song:16: no pattern named 'q'"},
        BadSong{"[pattern p]\nlike = q\n[pattern q]\nlike = p\n[order]\nplay = p\n",
                "s.song:16: pattern 'p' is like itself"},
        BadSong{"[pattern p]\nc = -*32\n", "s.song: the song has no [order]"},
        BadSong{"[channel e]\ninstrument = nothing\n", "s.song:14: no instrument named 'nothing'"},
        BadSong{"[instrument j]\nsynth = organ\n", "s.song:14: 'synth' must be pad, pluck"},
        BadSong{"[instrument j]\nsynth = pad\nbase = C4\n",
                "s.song:15: unknown key 'base' for synth pad"},
        BadSong{"[instrument j]\nsynth = bell\nratios = 1 2\nlevels = 1\n",
                "s.song:15: 'ratios', 'levels' and 'decays'"},
        BadSong{"[instrument j]\nsynth = pluck\nnna = maybe\n", "s.song:15: 'nna' must be cut"},
        BadSong{"[pattern p]\nrows = 16\n", "s.song:14: 'rows' must be between 32 and 200"},
        BadSong{"[tune]\n", "s.song:13: unknown section [tune]"}));

// libmodplug reads a mix volume of 128 as 0: the song refuses it rather than play almost
// silently.
TEST(SongSource, MixVolumeStopsWhereLibmodplugReadsIt) {
  const std::string rest =
      "[instrument i]\nsynth = effect\nwave = sine\nsustain = 0.05\n[channel c]\ninstrument = i\n"
      "[pattern p]\nc = -*64\n[order]\nplay = p\n";
  EXPECT_EQ(build_song(parse_param_text("[song]\nmix_volume = 127\n" + rest, "s.song")).mix_volume,
            127);
  std::string message = "no error";
  try {
    build_song(parse_param_text("[song]\nmix_volume = 128\n" + rest, "s.song"));
  } catch (const ParamError& error) {
    message = error.what();
  }
  EXPECT_EQ(message.rfind("s.song:2: 'mix_volume' must be between 0 and 127", 0), 0u) << message;
}

// ---- the built tune ------------------------------------------------------------------------

class BuiltTune : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new ItModule(read_song_file(MUSIC_SOURCE));
    bytes_ = new std::vector<uint8_t>(read_bytes(BUILT_MUSIC));
    auto file = load(*bytes_);
    loaded_ = file != nullptr;
    if (!file) return;
    channels_ = static_cast<int>(ModPlug_NumChannels(file.get()));
    rendering_ = new Rendering(render(file.get()));
    end_pattern_ = ModPlug_GetCurrentPattern(file.get());
  }
  static void TearDownTestSuite() {
    delete source_;
    delete bytes_;
    delete rendering_;
  }
  static ItModule* source_;
  static std::vector<uint8_t>* bytes_;
  static Rendering* rendering_;
  static bool loaded_;
  static int channels_;
  static int end_pattern_;
};

ItModule* BuiltTune::source_ = nullptr;
std::vector<uint8_t>* BuiltTune::bytes_ = nullptr;
Rendering* BuiltTune::rendering_ = nullptr;
bool BuiltTune::loaded_ = false;
int BuiltTune::channels_ = 0;
int BuiltTune::end_pattern_ = 0;

TEST_F(BuiltTune, IsTheModuleTheSourceDescribes) {
  EXPECT_EQ(*bytes_, write_it(*source_));  // the build is reproducible
  const ItHeader h = read_it_header(*bytes_);
  EXPECT_EQ(h.title, "Lazy");
}

TEST_F(BuiltTune, LoadsInLibmodplugWithItsChannels) {
  ASSERT_TRUE(loaded_);
  EXPECT_EQ(channels_, static_cast<int>(source_->channel_pan.size()));
  EXPECT_GE(channels_, 4);
}

TEST_F(BuiltTune, EndsWithTheEndMarkerAndNoJumpBack) {
  const ItHeader h = read_it_header(*bytes_);
  ASSERT_GT(h.orders.size(), source_->orders.size());
  EXPECT_EQ(h.orders[source_->orders.size()], ORDER_END);
  constexpr int JUMP_TO_ORDER = 2, BREAK_TO_ROW = 3;  // Bxx, Cxx
  for (const auto& pattern : source_->patterns)
    for (const auto& cell : pattern.cells) {
      EXPECT_NE(cell.command, JUMP_TO_ORDER);
      EXPECT_NE(cell.command, BREAK_TO_ROW);
    }
}

TEST_F(BuiltTune, PlaysAtLeastNinetySecondsThenEnds) {
  ASSERT_TRUE(loaded_);
  EXPECT_GE(rendering_->seconds(), 90.0);
  EXPECT_LT(rendering_->seconds(), 300.0);  // it stopped by itself, long before the safety stop
  EXPECT_EQ(rendering_->last_read, 0);
  EXPECT_EQ(end_pattern_, ORDER_END);  // the position the game watches for the restart
  EXPECT_NEAR(rendering_->seconds(), playing_seconds(*source_), 0.5);
}

// The page's copy: the same song in 8-bit samples, half the size, heard the same but for a
// little hiss.
TEST_F(BuiltTune, EightBitCopyIsHalfTheSizeAndSoundsTheSame) {
  ASSERT_TRUE(loaded_);
  const std::vector<uint8_t> small = write_it(*source_, SampleDepth::bits8);
  size_t sample_frames = 0;
  for (const ItSample& sample : source_->samples) sample_frames += sample.data.size();
  EXPECT_EQ(bytes_->size() - small.size(), sample_frames);  // one byte a frame saved
  auto file = load(small);
  ASSERT_TRUE(file);
  const Rendering heard = render(file.get());
  const auto& full = rendering_->samples;
  ASSERT_NEAR(heard.seconds(), rendering_->seconds(), 0.05);
  const size_t frames = std::min(full.size(), heard.samples.size());
  std::vector<int16_t> difference(frames);
  for (size_t i = 0; i < frames; ++i) {
    difference[i] = static_cast<int16_t>(heard.samples[i] - full[i]);
  }
  // The hiss stays far below the music (8-bit rounding: about 48 dB under a full-scale sample).
  EXPECT_LT(rms_db(difference, 0, frames), rms_db(full, 0, frames) - 30.0);
}

TEST_F(BuiltTune, SoundsThroughoutWithoutClipping) {
  ASSERT_TRUE(loaded_);
  const auto& s = rendering_->samples;
  int peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_LT(peak, 32767 * 0.9);
  const size_t window = static_cast<size_t>(RATE) * 2 * 5;  // five seconds
  for (size_t at = 0; at + window <= static_cast<size_t>(RATE) * 2 * 90; at += window)
    EXPECT_GT(rms_db(s, at, at + window), -40.0) << "quiet near " << at / 2 / RATE << " s";
}

}  // namespace
