// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The sound tool: parameter text and its errors, the synthesiser's shaping, the Vorbis round
// trip, and the seven effects the build wrote (decoded as the game will decode them).
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sounds/effect_params.h"
#include "tools/sounds/ogg_writer.h"
#include "tools/sounds/param_text.h"
#include "tools/sounds/synth.h"

namespace {

using namespace tools::sounds;

// Sends short parameter texts through parse_effect into EffectParams, renders them with
// render_effect and measures the floats that come out. Pitch and brightness are judged by counting
// upward zero crossings, loudness by peak_level. For the Vorbis side, decode turns an opened
// stream back into floats; decode_bytes feeds it encoded memory, and the BuiltEffect tests feed it
// files from disk. The order matters there: decode clears the OggVorbis_File before it returns, so
// anything asked of the stream must be asked first. Error tests go through error_of, which turns a
// thrown ParamError into its message.
struct Decoded {
  int channels = 0;
  long rate = 0;
  std::vector<float> samples;  // first channel
};

// Memory reader for ov_open_callbacks.
struct MemoryStream {
  // Borrowed: the vector must outlive the stream. The read position `at` stays between 0 and the
  // vector's size, because memory_read advances it by no more than what is left.
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

// Follows the fread contract vorbisfile expects: the result counts whole items, not bytes, and 0
// means the end of the data. With 10 bytes left and a request for 1 x 4096, it copies 10 and
// returns 10; the next call copies nothing and returns 0.
size_t memory_read(void* out, size_t size, size_t count, void* source) {
  auto* s = static_cast<MemoryStream*>(source);
  const size_t n = std::min(size * count, s->bytes->size() - s->at);
  std::memcpy(out, s->bytes->data() + s->at, n);
  s->at += n;
  return size ? n / size : 0;
}

// Decodes with vorbisfile, the library the game loads its effects with.
Decoded decode(OggVorbis_File& vf) {
  Decoded d;
  // The info belongs to vf, so its values are copied out here, before ov_clear frees it.
  const vorbis_info* info = ov_info(&vf, -1);
  d.channels = info->channels;
  d.rate = info->rate;
  int section = 0;
  float** pcm = nullptr;
  long got = 0;
  // The result is the number of samples per channel; 0 is the end and a negative value an error,
  // and both stop the loop. A broken stream therefore shows up as too few samples in the length
  // checks. The pcm buffers belong to the decoder and are reused by the next call, hence the copy
  // on each pass.
  while ((got = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
    d.samples.insert(d.samples.end(), pcm[0], pcm[0] + got);
  ov_clear(&vf);
  return d;
}

Decoded decode_bytes(const std::vector<uint8_t>& bytes) {
  MemoryStream stream{&bytes};
  // Without a seek callback vorbisfile treats the data as a plain forward stream, and without a
  // close callback ov_clear leaves the source alone, which suits a vector owned by the caller.
  ov_callbacks callbacks{memory_read, nullptr, nullptr, nullptr};
  OggVorbis_File vf;
  EXPECT_EQ(ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks), 0);
  return decode(vf);
}

// Number of sign changes from negative to positive in [first, last).
int upward_crossings(const std::vector<float>& s, size_t first, size_t last) {
  int count = 0;
  for (size_t i = first + 1; i < last; ++i)
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++count;
  return count;
}

EffectParams parse_effect(const std::string& text) {
  return effect_from_params(parse_param_text(text, "test.sfx"), "test");
}

// Only ParamError is caught; another exception type escapes and fails the test. The text "no
// error" matches none of the expected messages, so input that is wrongly accepted fails too.
std::string error_of(const std::string& text) {
  try {
    parse_effect(text);
  } catch (const ParamError& error) {
    return error.what();
  }
  return "no error";
}

// ---- parameter text ------------------------------------------------------------------------

TEST(ParamText, ReadsSectionsKeysValuesAndLinesWithoutComments) {
  const auto file = parse_param_text(
      "# heading\n"
      "peak_db = -3   # trailing note\n"
      "\n"
      "[layer thump]\n"
      "  wave =sine\n"
      "arpeggio = 0 4 7\n",
      "x.sfx");
  ASSERT_EQ(file.sections.size(), 2u);
  // Entries before the first header land in section 0, which exists without being declared; the
  // [layer] section is therefore number 1.
  ASSERT_EQ(file.sections[0].entries.size(), 1u);
  EXPECT_EQ(file.sections[0].entries[0].key, "peak_db");
  EXPECT_EQ(file.sections[0].entries[0].value, "-3");
  EXPECT_EQ(file.sections[0].entries[0].line, 2);
  EXPECT_EQ(file.sections[1].kind, "layer");
  EXPECT_EQ(file.sections[1].name, "thump");
  EXPECT_EQ(file.sections[1].line, 4);
  EXPECT_EQ(file.sections[1].entries[0].value, "sine");
  EXPECT_EQ(file.sections[1].entries[1].value, "0 4 7");
  EXPECT_EQ(file.sections[1].entries[1].line, 6);
}

TEST(ParamText, AHashInsideAWordIsNotAComment) {
  const auto file = parse_param_text("chord = C#4 F#4 # a sharp, then a note\n", "x.song");
  // The '#' in C#4 follows a letter and stays in the value; the one after a space starts the
  // comment, and the space before it is trimmed.
  EXPECT_EQ(file.sections[0].entries[0].value, "C#4 F#4");
}

struct BadSource {
  const char* text;
  const char* expected;  // the start of the message: file, line and what
};

class EffectErrors : public ::testing::TestWithParam<BadSource> {};

TEST_P(EffectErrors, NameFileLineAndTheFault) {
  const std::string message = error_of(GetParam().text);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // and the rest of the message may be worded freely.
  EXPECT_EQ(message.rfind(GetParam().expected, 0), 0u) << message;
}

// Most faults carry the line of the offending entry; for a repeated key that is the second one.
// The last two rows have no line number because the fault lies in the effect as a whole: a sustain
// and a decay of 1.0 are each accepted but add up to too long a sound, and a peak_db alone
// describes nothing to play.
INSTANTIATE_TEST_SUITE_P(
    Table, EffectErrors,
    ::testing::Values(
        BadSource{"wave = sine\nfrequency 440\n", "test.sfx:2: expected 'key = value'"},
        BadSource{"wave = sine\n[layer\n", "test.sfx:2: section header must end"},
        BadSource{"[layer a b c]\n", "test.sfx:1: section header must be"},
        BadSource{"wave = sine\nfrequency = loud\n", "test.sfx:2: 'frequency' needs a number"},
        BadSource{"wave = sine\n\nfrequency = 30000\n", "test.sfx:3: 'frequency' must be between"},
        BadSource{"wave = sine\nfrequncy = 440\n", "test.sfx:2: unknown key 'frequncy'"},
        BadSource{"wave = sine\nwave = saw\n", "test.sfx:2: 'wave' is given twice"},
        BadSource{"wave = organ\n", "test.sfx:1: 'wave' must be square, saw"},
        BadSource{"[layer a]\npeak_db = -3\n", "test.sfx:2: unknown key 'peak_db'"},
        BadSource{"wave = sine\n[voice a]\n", "test.sfx:2: unknown section [voice]"},
        BadSource{"wave = sine\nbit_depth = 4.5\n", "test.sfx:2: 'bit_depth' needs a whole"},
        BadSource{"wave = sine\narpeggio = 0 x 7\n", "test.sfx:2: 'arpeggio' needs a number"},
        BadSource{"wave = sine\nsustain = 1.0\ndecay = 1.0\n", "test.sfx: the effect lasts"},
        BadSource{"peak_db = -3\n", "test.sfx: no sound"}));

TEST(EffectParams, GlobalsAndLayersGoWhereTheyBelong) {
  const auto effect = parse_effect(
      "peak_db = -6\nfade_out = 0.02\nwave = saw\nfrequency = 220\n"
      "[layer b]\nwave = noise\ndelay = 0.1\nsustain = 0.2\ndecay = 0.3\n");
  EXPECT_DOUBLE_EQ(effect.peak_db, -6.0);
  EXPECT_DOUBLE_EQ(effect.fade_out, 0.02);
  // The keys ahead of [layer b] form a layer of their own, so there are two layers although the
  // text has one header.
  ASSERT_EQ(effect.layers.size(), 2u);
  EXPECT_EQ(effect.layers[0].wave, Wave::saw);
  EXPECT_DOUBLE_EQ(effect.layers[0].frequency, 220.0);
  EXPECT_EQ(effect.layers[1].name, "b");
  EXPECT_EQ(effect.layers[1].wave, Wave::noise);
  // the longest layer sets the length: 0.1 + 0.003 + 0.2 + 0.3 seconds
  EXPECT_EQ(effect_length_samples(effect), static_cast<int>(std::lround(0.603 * SAMPLE_RATE)));
}

// ---- synthesis -----------------------------------------------------------------------------

TEST(Synth, ArpeggioStepsThePitchUpAnOctave) {
  const auto effect = parse_effect(
      "wave = sine\nfrequency = 440\narpeggio = 0 12\narpeggio_step = 0.1\n"
      "attack = 0\nsustain = 0.2\ndecay = 0\n");
  const auto s = render_effect(effect);
  const size_t tenth = SAMPLE_RATE / 10;
  // A tenth of a second at 440 Hz holds 44 cycles. Step 12 is twelve semitones, which doubles the
  // pitch to 880 Hz and gives 88 in the next tenth.
  EXPECT_NEAR(upward_crossings(s, 0, tenth), 44, 1);
  EXPECT_NEAR(upward_crossings(s, tenth, 2 * tenth), 88, 1);
}

TEST(Synth, DownwardSlideLowersThePitch) {
  const auto effect =
      parse_effect("wave = square\nfrequency = 1000\nslide = -2\nsustain = 0.5\ndecay = 0\n");
  const auto s = render_effect(effect);
  const size_t tenth = SAMPLE_RATE / 10;
  // f(t) = 1000 * 2^(-2t); cycles in [a, b] = 1000 (2^(-2a) - 2^(-2b)) / (2 ln 2)
  EXPECT_NEAR(upward_crossings(s, 0, tenth), 93, 2);
  // For 0.4 to 0.5 s the powers are 0.574 and 0.5, giving about 53.6 cycles; for the first tenth
  // they are 1 and 0.871, giving about 93.4.
  EXPECT_NEAR(upward_crossings(s, 4 * tenth, 5 * tenth), 53, 2);
}

TEST(Synth, LowpassTakesTheFizzOutOfNoise) {
  const std::string noise = "wave = noise\nfrequency = 4000\nsustain = 0.3\ndecay = 0\n";
  const auto bright = render_effect(parse_effect(noise));
  const auto dull = render_effect(parse_effect(noise + "lowpass = 400\n"));
  // Fast wiggles cross zero more often, so the count stands in for high-frequency content. Both
  // texts leave the seed at its default, so the filter is the only difference between the renders.
  EXPECT_GT(upward_crossings(bright, 0, bright.size()), 4 * upward_crossings(dull, 0, dull.size()));
}

TEST(Synth, NormalisesToThePeakAndStartsAndEndsInSilence) {
  const auto s = render_effect(parse_effect("peak_db = -6\nwave = square\nsustain = 0.2\n"));
  // -6 dB is 10^(-0.3), about 0.501 of full scale.
  EXPECT_NEAR(peak_level(s), std::pow(10.0, -6.0 / 20.0), 1e-4);
  // A square wave has no quiet start of its own, so an exact zero here must come from the
  // envelope.
  EXPECT_EQ(s.front(), 0.0f);
  EXPECT_LT(std::abs(s.back()), 1e-3f);
}

TEST(Synth, NoiseIsSeededSoBuildsRepeat) {
  const std::string noise = "wave = noise\nsustain = 0.1\n";
  EXPECT_EQ(render_effect(parse_effect(noise)), render_effect(parse_effect(noise)));
  EXPECT_NE(render_effect(parse_effect(noise)), render_effect(parse_effect(noise + "seed = 2\n")));
}

TEST(Synth, BitCrushLeavesFewLevels) {
  LayerParams layer;
  layer.wave = Wave::sine;
  layer.bit_depth = 3;
  layer.attack = 0.0;
  layer.decay = 0.0;
  layer.sustain = 0.05;
  // Calls render_layer directly, because the peak scaling seen in render_effect would move the
  // samples off their quantised levels. A twentieth of a second matches the 0.05 s sustain.
  const auto s = render_layer(layer, SAMPLE_RATE / 20);
  // Three bits put the samples on multiples of 1/4: 0.75 * 4 is 3 and passes, while 0.6 * 4 is 2.4
  // and fails.
  for (float v : s) EXPECT_FLOAT_EQ(v * 4.0f, std::round(v * 4.0f));
}

// ---- encoding ------------------------------------------------------------------------------

TEST(OggWriter, DecodesToTheSameLengthAndShape) {
  std::vector<float> tone(SAMPLE_RATE / 4);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265 * 440.0 * i / SAMPLE_RATE));
  const auto bytes = encode_ogg(tone, SAMPLE_RATE, 0.4, "tone", 99);
  EXPECT_EQ(bytes, encode_ogg(tone, SAMPLE_RATE, 0.4, "tone", 99));  // reproducible
  const Decoded d = decode_bytes(bytes);
  EXPECT_EQ(d.channels, 1);
  EXPECT_EQ(d.rate, SAMPLE_RATE);
  // Vorbis codes in blocks, so the exact length holds only if the end of the stream is marked to
  // the sample.
  ASSERT_EQ(d.samples.size(), tone.size());
  // The codec is lossy, so the peak may drift by a tenth of its value; the cycle count below must
  // still match exactly.
  EXPECT_NEAR(peak_level(d.samples), 0.5f, 0.05f);
  EXPECT_EQ(upward_crossings(d.samples, 0, d.samples.size()),
            upward_crossings(tone, 0, tone.size()));
}

// ---- the built effects ---------------------------------------------------------------------

class BuiltEffect : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltEffect, DecodesToItsLengthBelowFullScaleAndQuietAtTheEnds) {
  const std::string name = GetParam();
  const auto effect = read_effect_file(std::string(SOUND_SOURCE_DIR) + "/" + name + ".sfx");
  const std::string path = std::string(BUILT_SOUND_DIR) + "/" + name + ".ogg";
  OggVorbis_File vf;
  ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0) << path;
  // Must come before decode, which clears vf. The expected length is computed from the .sfx
  // source, so an .ogg that no longer matches its source fails here.
  EXPECT_EQ(ov_pcm_total(&vf, -1), effect_length_samples(effect));
  const Decoded d = decode(vf);
  EXPECT_EQ(d.rate, SAMPLE_RATE);
  ASSERT_EQ(static_cast<int>(d.samples.size()), effect_length_samples(effect));
  const double seconds = d.samples.size() / static_cast<double>(SAMPLE_RATE);
  EXPECT_GE(seconds, MIN_LENGTH_SECONDS);
  EXPECT_LE(seconds, MAX_LENGTH_SECONDS);
  // Stops at the first NaN or infinity, before the level checks that such a value would make
  // meaningless.
  for (float v : d.samples) ASSERT_TRUE(std::isfinite(v));
  EXPECT_LT(peak_level(d.samples), 0.9f);         // headroom: no clipping after decoding
  EXPECT_GT(peak_level(d.samples), 0.3f);         // and not a near-silent file
  EXPECT_LT(std::abs(d.samples.front()), 0.05f);  // faded in: no click at the start
  EXPECT_LT(std::abs(d.samples.back()), 0.05f);   // faded out: none at the end
}

// Each name must exist both as an .sfx source and as a built .ogg; an effect is checked only if it
// is listed here.
INSTANTIATE_TEST_SUITE_P(All, BuiltEffect,
                         ::testing::Values("Explosion1", "Laser_Shoot", "Explosion4",
                                           "Laser_Shoot19", "bonus", "bonus_up", "bomb"));

}  // namespace
