// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Song compiler. Sections: [song] (title, tempo, speed, rows, volumes), [instrument NAME]
// (synth recipe, envelope), [channel NAME] (instrument, voices, pan, volume), [pattern NAME]
// (one line of steps per channel, lines adding up), [order] (play = pattern names).
#include "tools/music/song_source.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tools/music/voices.h"

namespace tools::music {

namespace {

using sounds::ParamEntry;
using sounds::ParamError;
using sounds::ParamFile;
using sounds::ParamSection;
using sounds::where;

constexpr int MAX_VOICES = 8;
constexpr int ENVELOPE_FULL = 64;
constexpr int FADE_COUNT = 1024;  // the fade-out counter a note starts with
constexpr int MAX_FADEOUT = 128;
constexpr double TICK_TEMPO_SECONDS = 2.5;  // a tick lasts 2.5 / tempo seconds
// The format allows a mix volume of 128, but libmodplug keeps only its low seven bits, and 128
// would play as 0, the quietest of all.
constexpr int MAX_MIX_VOLUME = 127;

// The line travels with the text because a channel's steps can come from several source lines, or
// from another pattern through `like`, and an error must name the line the step was written on.
struct Token {
  std::string text;
  int line;
};

// A named channel owns the block of module channels first .. first + voices - 1, one per voice of
// its chords. With three voices and first = 4 it fills module channels 4, 5 and 6.
struct ChannelDef {
  std::string name;
  int instrument = 0;  // 1-based
  int voices = 1;
  int first = 0;  // first module channel
  int note = 60;  // the note of an `x` step
};

// A pattern as written, before `like` is followed; resolve() turns it into the form that
// compile_pattern() takes.
struct PatternDef {
  std::string name;
  int line = 0;
  int rows = 0;
  // Empty when the pattern stands alone. The name is looked up when the order is read, so it may
  // refer to a pattern defined further down.
  std::string like;
  int like_line = 0;
  std::map<std::string, std::vector<Token>> steps;  // per channel, in source order
  std::vector<std::pair<int, int>> tempo_marks;     // row, tempo
};

// What the section readers share. Each reader appends to the module and records names here for
// later sections to look up. The parsed file is held by reference and must outlive the context.
struct Context {
  const ParamFile& file;
  ItModule module;
  std::map<std::string, int> instruments;  // name -> 1-based number
  std::vector<ChannelDef> channels;
  std::map<std::string, PatternDef> patterns;
  std::vector<std::string> pattern_order;  // definition order
  int default_rows = 64;
};

// Being noreturn lets callers go on as if the check had passed, such as using a found iterator or
// pointer without a branch of their own.
[[noreturn]] void fail(const Context& c, int line, const std::string& message) {
  throw ParamError(where(c.file, line, message));
}

// Returns null when the key is absent, and the last match when it is repeated; read_channel runs
// reject_unknown first, so there at most one entry can match.
const ParamEntry* find_entry(const ParamSection& section, const std::string& key) {
  const ParamEntry* found = nullptr;
  for (const auto& entry : section.entries)
    if (entry.key == key) found = &entry;
  return found;
}

// Refuses a key outside the allowed set and a second use of the same key. Instruments and patterns
// do their own checking, since they accept keys that no fixed list could hold.
void reject_unknown(const Context& c, const ParamSection& section,
                    const std::set<std::string>& allowed) {
  std::set<std::string> seen;
  for (const auto& entry : section.entries) {
    if (!allowed.count(entry.key))
      fail(c, entry.line, "unknown key '" + entry.key + "' in [" + section.kind + "]");
    if (!seen.insert(entry.key).second) fail(c, entry.line, "'" + entry.key + "' is given twice");
  }
}

// ---- [song] --------------------------------------------------------------------------------

void read_song(Context& c, const ParamSection& s) {
  reject_unknown(c, s,
                 {"title", "tempo", "speed", "rows", "global_volume", "mix_volume", "separation"});
  // The tempo stored here is used by read_instrument to turn seconds into ticks, and the row count
  // is copied into patterns as they are read, so both have to be set before those sections.
  ItModule& m = c.module;
  for (const auto& e : s.entries) {
    if (e.key == "title") m.title = e.value;
    if (e.key == "tempo") m.tempo = static_cast<uint8_t>(sounds::read_integer(c.file, e, 32, 255));
    if (e.key == "speed") m.speed = static_cast<uint8_t>(sounds::read_integer(c.file, e, 1, 31));
    if (e.key == "rows") c.default_rows = sounds::read_integer(c.file, e, MIN_ROWS, MAX_ROWS);
    if (e.key == "global_volume")
      m.global_volume = static_cast<uint8_t>(sounds::read_integer(c.file, e, 0, 128));
    if (e.key == "mix_volume")
      m.mix_volume = static_cast<uint8_t>(sounds::read_integer(c.file, e, 0, MAX_MIX_VOLUME));
    if (e.key == "separation")
      m.separation = static_cast<uint8_t>(sounds::read_integer(c.file, e, 0, 128));
  }
}

// ---- [instrument NAME] ---------------------------------------------------------------------

NewNoteAction read_action(const Context& c, const ParamEntry& e) {
  static const std::map<std::string, NewNoteAction> actions = {
      {"cut", NewNoteAction::cut},
      {"continue", NewNoteAction::carry_on},
      {"off", NewNoteAction::note_off},
      {"fade", NewNoteAction::fade}};
  // A lookup with find leaves the shared table unchanged, and the failure names the accepted
  // words.
  const auto found = actions.find(e.value);
  if (found == actions.end())
    fail(c, e.line, "'nna' must be cut, continue, off or fade, found '" + e.value + "'");
  return found->second;
}

// Builds one sample and one instrument from the section. Keys it knows set the mixing and envelope
// values; the rest are gathered as the recipe and handed to the named synth.
void read_instrument(Context& c, const ParamSection& s) {
  if (s.name.empty()) fail(c, s.line, "an instrument needs a name: [instrument NAME]");
  if (c.instruments.count(s.name)) fail(c, s.line, "instrument '" + s.name + "' is defined twice");
  // Seconds per tick at the song's opening tempo: 2.5 / 125 = 0.02 s. Tempo marks inside patterns
  // change the real tick length, but fade and attack keep the tick counts worked out from this
  // value.
  const double tick = TICK_TEMPO_SECONDS / c.module.tempo;
  ItInstrument instrument;
  instrument.name = s.name;
  ItSample sample;
  // Both are in seconds. At tempo 125 the default release gives 1024 * 0.02 / 0.2 = 102.4, rounded
  // up to a fade-out of 103 per tick. The cap of 128 means that a release shorter than 0.16 s at
  // that tempo still takes 0.16 s.
  double attack = 0.0, release = 0.2;
  int volume = 64;
  std::string synth;
  // Points at the `synth` entry once that is read, so that trouble with the synth can be reported
  // at its own line.
  int synth_line = s.line;
  ParamSection recipe;
  std::set<std::string> seen;
  for (const auto& e : s.entries) {
    // Covers the synth's own keys too, as the check comes before the keys are sorted out.
    if (!seen.insert(e.key).second) fail(c, e.line, "'" + e.key + "' is given twice");
    if (e.key == "synth") {
      synth = e.value;
      synth_line = e.line;
    } else if (e.key == "volume") {
      volume = sounds::read_integer(c.file, e, 0, 64);
    } else if (e.key == "global_volume") {
      instrument.global_volume = static_cast<uint8_t>(sounds::read_integer(c.file, e, 0, 128));
    } else if (e.key == "nna") {
      instrument.new_note_action = read_action(c, e);
    } else if (e.key == "attack") {
      attack = sounds::read_number(c.file, e, 0.0, 4.0);
    } else if (e.key == "release") {
      release = sounds::read_number(c.file, e, 0.01, 8.0);
    } else {
      // Unknown names are not refused here, because which keys are valid depends on the synth, and
      // `synth` may come after them in the section.
      recipe.entries.push_back(e);  // the synth's own keys
    }
  }
  if (synth.empty()) fail(c, s.line, "instrument '" + s.name + "' needs 'synth'");
  // This assignment replaces the whole sample, so the name and default volume have to be set after
  // it.
  sample = synthesise_sample(c.file, recipe, synth, synth_line);
  sample.name = s.name;
  sample.default_volume = static_cast<uint8_t>(volume);
  // a released note fades from 1024 by `fadeout` per tick
  instrument.fadeout = static_cast<uint16_t>(
      std::clamp(static_cast<int>(std::ceil(FADE_COUNT * tick / release)), 1, MAX_FADEOUT));
  if (attack > 0.0) {  // swell to full, hold there until the note is released
    // An attack of 0.1 s at tempo 125 becomes 5 ticks. At least one tick is kept, so the
    // full-volume node lies after the silent one at tick 0. The sustain node is index 1, the
    // full-volume one.
    const auto ticks = static_cast<uint16_t>(std::max(1L, std::lround(attack / tick)));
    instrument.volume_envelope = ItEnvelope{true, true, 1, {{0, 0}, {ENVELOPE_FULL, ticks}}};
  }
  // Pushing first makes the new size the 1-based number that the format uses. One sample and one
  // instrument are added per section, so the two numbers match.
  c.module.samples.push_back(sample);
  instrument.sample = static_cast<uint8_t>(c.module.samples.size());
  c.module.instruments.push_back(instrument);
  c.instruments[s.name] = static_cast<int>(c.module.instruments.size());
}

// ---- [channel NAME] ------------------------------------------------------------------------

void read_channel(Context& c, const ParamSection& s) {
  if (s.name.empty()) fail(c, s.line, "a channel needs a name: [channel NAME]");
  for (const auto& other : c.channels)
    if (other.name == s.name) fail(c, s.line, "channel '" + s.name + "' is defined twice");
  reject_unknown(c, s, {"instrument", "voices", "pan", "volume", "note"});
  ChannelDef channel;
  channel.name = s.name;
  const ParamEntry* instrument = find_entry(s, "instrument");
  if (!instrument) fail(c, s.line, "channel '" + s.name + "' needs an 'instrument'");
  if (!c.instruments.count(instrument->value))
    fail(c, instrument->line, "no instrument named '" + instrument->value + "'");
  // The subscript would insert a missing name as 0, which means no instrument; the check above
  // rules that out.
  channel.instrument = c.instruments[instrument->value];
  if (const auto* e = find_entry(s, "voices"))
    channel.voices = sounds::read_integer(c.file, *e, 1, MAX_VOICES);
  if (const auto* e = find_entry(s, "note")) {
    // A negative result marks text that is not a note, here and in the steps.
    channel.note = note_number(e->value);
    if (channel.note < 0) fail(c, e->line, "'note' needs a note such as C4");
  }
  // 32 is the centre of the 0..64 range.
  std::vector<double> pans = {32.0};
  if (const auto* e = find_entry(s, "pan")) pans = sounds::read_number_list(c.file, *e, 0, 64);
  // The default list has one value, so a failure here means that a `pan` entry exists and its line
  // can be read.
  if (pans.size() != 1 && pans.size() != static_cast<size_t>(channel.voices))
    fail(c, find_entry(s, "pan")->line, "'pan' needs one value or one per voice");
  int volume = 64;
  if (const auto* e = find_entry(s, "volume")) volume = sounds::read_integer(c.file, *e, 0, 64);
  // The channels reserved so far are counted by the pan list. After channels of 3 and 2 voices,
  // the next one starts at 5.
  channel.first = static_cast<int>(c.module.channel_pan.size());
  if (channel.first + channel.voices > MAX_CHANNELS) fail(c, s.line, "more than 64 channels");
  for (int v = 0; v < channel.voices; ++v) {
    // One pan value serves the whole chord, otherwise voice v takes value v; a fraction is cut
    // off, so 32.7 becomes 32. Pan and volume are pushed together, which keeps the two lists the
    // same length.
    c.module.channel_pan.push_back(static_cast<uint8_t>(pans[pans.size() == 1 ? 0 : v]));
    c.module.channel_volume.push_back(static_cast<uint8_t>(volume));
  }
  c.channels.push_back(channel);
}

// ---- [pattern NAME] ------------------------------------------------------------------------

// Splits a line of steps; a chord in brackets stays one token with its modifiers.
std::vector<Token> tokenize(const Context& c, const ParamEntry& e) {
  std::vector<Token> tokens;
  const std::string& v = e.value;
  size_t i = 0;
  while (i < v.size()) {
    if (v[i] == ' ' || v[i] == '\t') {
      ++i;
      continue;
    }
    size_t end = i;
    // Jumping to the bracket's end keeps the spaces inside a chord from splitting it. The loop
    // below then takes in the modifiers, so `[C4 E4 G4]@40*8` is one token. parse_step relies on a
    // token that starts with '[' also having a ']'.
    if (v[i] == '[') {
      end = v.find(']', i);
      if (end == std::string::npos) fail(c, e.line, "a chord's '[' has no ']'");
    }
    while (end < v.size() && v[end] != ' ' && v[end] != '\t') ++end;
    tokens.push_back(Token{v.substr(i, end - i), e.line});
    i = end;
  }
  return tokens;
}

// Stores the pattern without compiling it. Step syntax and row totals are checked when the order
// plays it, but channel names are checked here, so channels must come before the patterns that use
// them.
void read_pattern(Context& c, const ParamSection& s) {
  if (s.name.empty()) fail(c, s.line, "a pattern needs a name: [pattern NAME]");
  if (c.patterns.count(s.name)) fail(c, s.line, "pattern '" + s.name + "' is defined twice");
  PatternDef p;
  p.name = s.name;
  p.line = s.line;
  p.rows = c.default_rows;
  std::set<std::string> seen;
  for (const auto& e : s.entries) {
    // These settings may appear once; channel keys are left out because a long part may be spread
    // over several lines.
    if (e.key == "rows" || e.key == "like" || e.key == "tempo") {
      if (!seen.insert(e.key).second) fail(c, e.line, "'" + e.key + "' is given twice");
    }
    if (e.key == "rows") {
      p.rows = sounds::read_integer(c.file, e, MIN_ROWS, MAX_ROWS);
    } else if (e.key == "like") {
      p.like = e.value;
      p.like_line = e.line;
    } else if (e.key == "tempo") {
      for (const auto& mark : sounds::split_words(e.value)) {  // ROW:TEMPO
        const auto colon = mark.find(':');
        if (colon == std::string::npos) fail(c, e.line, "'tempo' needs ROW:TEMPO marks");
        // The two halves are wrapped as entries so that they pass through the usual integer check
        // with the line of the mark. The row is held only to the longest possible pattern here,
        // since `rows` may follow later in the section; compile_pattern checks it against the real
        // length.
        const ParamEntry row{"tempo row", mark.substr(0, colon), e.line};
        const ParamEntry tempo{"tempo", mark.substr(colon + 1), e.line};
        p.tempo_marks.emplace_back(sounds::read_integer(c.file, row, 0, MAX_ROWS - 1),
                                   sounds::read_integer(c.file, tempo, 32, 255));
      }
    } else {
      const bool known = std::any_of(c.channels.begin(), c.channels.end(),
                                     [&](const ChannelDef& ch) { return ch.name == e.key; });
      if (!known) fail(c, e.line, "no channel named '" + e.key + "'");
      auto tokens = tokenize(c, e);
      auto& steps = p.steps[e.key];
      steps.insert(steps.end(), tokens.begin(), tokens.end());  // lines of a channel add up
    }
  }
  c.patterns[s.name] = p;
  c.pattern_order.push_back(s.name);
}

// The channel lines a pattern plays: those of the pattern it is `like`, then its own.
PatternDef resolve(const Context& c, const std::string& name, int line,
                   std::set<std::string> seen) {
  const auto found = c.patterns.find(name);
  if (found == c.patterns.end()) fail(c, line, "no pattern named '" + name + "'");
  // The set is passed by value and grows along one chain of `like` names, so a loop such as A like
  // B like A fails when A comes up again instead of recursing without end.
  if (!seen.insert(name).second) fail(c, line, "pattern '" + name + "' is like itself");
  PatternDef p = found->second;
  if (p.like.empty()) return p;
  PatternDef base = resolve(c, p.like, p.like_line, seen);
  // A channel given here replaces the inherited one as a whole; steps are not merged. Channels not
  // mentioned keep those of the base.
  for (auto& [channel, steps] : p.steps) base.steps[channel] = steps;
  // Tempo marks are also taken over as a set: one mark of its own drops all the inherited ones.
  if (!p.tempo_marks.empty()) base.tempo_marks = p.tempo_marks;
  base.name = p.name;
  base.line = p.line;
  // The length is not inherited. A pattern of 64 rows that is like one of 128 must supply 64-row
  // steps for its channels, or place_steps refuses the inherited ones as too long.
  base.rows = p.rows;
  return base;
}

// ---- steps ---------------------------------------------------------------------------------

struct Step {
  enum Kind { rest, off, play } kind = rest;
  std::vector<int> notes;
  int volume = NO_VOLUME;
  int rows = 1;
};

// Expands ( ... )xN groups into a flat list of step tokens.
void flatten(const Context& c, const std::vector<Token>& tokens, size_t& at, bool in_group,
             std::vector<Token>& out) {
  while (at < tokens.size()) {
    // The position is shared with the nested calls, so an inner group moves the outer scan past
    // its closing token. `( ( C4 )x2 E4 )x3` comes out as C4 C4 E4 three times, nine tokens.
    const Token& t = tokens[at++];
    if (t.text == "(") {
      std::vector<Token> group;
      const size_t open = at - 1;
      flatten(c, tokens, at, true, group);
      // The nested call returns only after consuming a token that starts with `)x`, and throws
      // otherwise, so the token just before the position is this group's closer and the count
      // starts at its third character.
      const std::string& close = tokens[at - 1].text;
      const ParamEntry count{"repeat", close.substr(2), tokens[open].line};
      const int times = sounds::read_integer(c.file, count, 1, 256);
      for (int i = 0; i < times; ++i) out.insert(out.end(), group.begin(), group.end());
    } else if (t.text.rfind(")x", 0) == 0) {
      // The closing token is left for the caller to read the count from; at the top level there is
      // no such caller, so it is an error.
      if (!in_group) fail(c, t.line, "')" + t.text.substr(1) + "' closes no '('");
      return;
    } else if (t.text.find_first_of("()") != std::string::npos) {
      fail(c, t.line, "write groups as '( steps )xN' with spaces, found '" + t.text + "'");
    } else {
      out.push_back(t);
    }
  }
  // Reaching the end inside a group means that its closer is missing. Without this the caller
  // would read a repeat count from an ordinary step.
  if (in_group) fail(c, tokens.back().line, "a '(' is not closed with ')xN'");
}

Step parse_step(const Context& c, const Token& t, const ChannelDef& channel) {
  Step step;
  std::string body = t.text;
  // A chord ends after its ']', any other step at the first modifier. `C4@40*8` splits into the
  // body `C4` and the rest `@40*8`.
  size_t mods = body[0] == '[' ? body.find(']') + 1 : body.find_first_of("@*");
  if (mods == std::string::npos) mods = body.size();
  std::string rest = body.substr(mods);
  body = body.substr(0, mods);
  while (!rest.empty()) {  // modifiers: @VOLUME and *ROWS
    const char kind = rest[0];
    // Modifiers are peeled off from the front, in either order: `@40*8` gives volume 40 and leaves
    // `*8`, which gives 8 rows. When no further modifier follows, the substring simply runs to the
    // end of the text. A repeated modifier overrides the earlier one.
    const size_t next = rest.find_first_of("@*", 1);
    const ParamEntry value{kind == '@' ? "volume" : "rows", rest.substr(1, next - 1), t.line};
    if (kind == '@')
      step.volume = sounds::read_integer(c.file, value, 0, 64);
    else if (kind == '*')
      step.rows = sounds::read_integer(c.file, value, 1, MAX_ROWS);
    else
      fail(c, t.line, "bad step '" + t.text + "'");
    rest = next == std::string::npos ? "" : rest.substr(next);
  }
  // A rest and a note-off return before the note count is checked, since they apply to the whole
  // channel whatever its number of voices.
  if (body == "-") return step;
  if (body == "^") {
    step.kind = Step::off;
    return step;
  }
  step.kind = Step::play;
  if (body == "x") {
    // An `x` plays the channel's own note on each of its voices, which suits drums that have no
    // pitch to write.
    step.notes.assign(static_cast<size_t>(channel.voices), channel.note);
  } else if (body.size() > 2 && body.front() == '[') {
    for (const auto& name : sounds::split_words(body.substr(1, body.size() - 2))) {
      const int note = note_number(name);
      if (note < 0) fail(c, t.line, "bad note '" + name + "' in chord '" + body + "'");
      step.notes.push_back(note);
    }
  } else {
    const int note = note_number(body);
    if (note < 0) fail(c, t.line, "bad step '" + t.text + "' (a note is like C4, F#3, Bb2)");
    step.notes.push_back(note);
  }
  // place_steps takes one note per voice by index, so a short chord would read past the list. A
  // three-voice channel therefore needs three notes or an `x`.
  if (step.notes.size() != static_cast<size_t>(channel.voices))
    fail(c, t.line,
         "channel '" + channel.name + "' has " + std::to_string(channel.voices) + " voice(s): '" +
             t.text + "' gives " + std::to_string(step.notes.size()) + " note(s)");
  return step;
}

// Writes one channel's steps into its block of module channels. The steps must fill the pattern
// exactly, which catches a miscounted line at compile time instead of letting the parts drift.
void place_steps(const Context& c, const PatternDef& p, const ChannelDef& channel,
                 const std::vector<Token>& tokens, ItPattern& pattern) {
  std::vector<Token> flat;
  size_t at = 0;
  flatten(c, tokens, at, false, flat);
  int row = 0;
  for (const auto& token : flat) {
    const Step step = parse_step(c, token, channel);
    // Checked before writing, because the cell lookup has no bounds check. A step lasts at least
    // one row, so passing this also means that its first row lies inside the pattern.
    if (row + step.rows > p.rows)
      fail(c, token.line,
           "channel '" + channel.name + "' runs past the " + std::to_string(p.rows) +
               " rows of pattern '" + p.name + "'");
    for (int v = 0; v < channel.voices && step.kind != Step::rest; ++v) {
      ItCell& cell = pattern.at(row, channel.first + v);
      if (step.kind == Step::off) {
        cell.note = NOTE_OFF;
        continue;
      }
      cell.note = step.notes[static_cast<size_t>(v)];
      cell.instrument = static_cast<uint8_t>(channel.instrument);
      // Without a volume modifier this stays NO_VOLUME, and the note sounds at the sample's
      // default volume.
      cell.volume = step.volume;
    }
    // Only the first row of a step is written. A note of 4 rows leaves the next three blank and
    // rings on through them.
    row += step.rows;
  }
  // A channel line without any steps has no token to point at, so the error then uses the
  // pattern's own line.
  if (row != p.rows)
    fail(c, flat.empty() ? p.line : flat.back().line,
         "channel '" + channel.name + "' fills " + std::to_string(row) + " of the " +
             std::to_string(p.rows) + " rows of pattern '" + p.name + "'");
}

// Expects a resolved pattern. The grid spans every module channel, and a channel that the pattern
// does not mention stays silent in it, with blank cells.
ItPattern compile_pattern(const Context& c, const PatternDef& p) {
  ItPattern pattern = make_pattern(p.rows, static_cast<int>(c.module.channel_pan.size()));
  for (const auto& channel : c.channels) {
    const auto steps = p.steps.find(channel.name);
    if (steps != p.steps.end()) place_steps(c, p, channel, steps->second, pattern);
  }
  for (const auto& [row, tempo] : p.tempo_marks) {
    if (row >= p.rows) fail(c, p.line, "a tempo mark lies past the pattern's last row");
    // Tempo marks use the command fields of the first module channel, which steps do not touch, so
    // a note on the same row is kept. Of two marks on one row the later wins.
    pattern.at(row, 0).command = COMMAND_SET_TEMPO;
    pattern.at(row, 0).param = static_cast<uint8_t>(tempo);
  }
  return pattern;
}

// ---- [order] -------------------------------------------------------------------------------

void read_order(Context& c, const ParamSection& s) {
  if (!c.module.orders.empty()) fail(c, s.line, "[order] is given twice");
  std::map<std::string, uint8_t> numbers;
  for (const auto& e : s.entries) {
    if (e.key != "play") fail(c, e.line, "[order] has only 'play = PATTERN ...' lines");
    for (const auto& name : sounds::split_words(e.value)) {
      // A pattern is compiled at its first mention and reused by number after that: `play = A A B
      // A` stores two patterns and the orders 0 0 1 0. Patterns that are not played, directly or
      // through `like`, are not checked for step errors.
      if (!numbers.count(name)) {
        const PatternDef p = resolve(c, name, e.line, {});
        numbers[name] = static_cast<uint8_t>(c.module.patterns.size());
        c.module.patterns.push_back(compile_pattern(c, p));
      }
      c.module.orders.push_back(numbers[name]);
    }
  }
  if (c.module.orders.empty()) fail(c, s.line, "[order] plays no pattern");
  // ORDER_END is appended by the writer and needs room too. As a pattern is added only together
  // with an order, this limit also keeps the pattern numbers within 8 bits.
  if (c.module.orders.size() > 254) fail(c, s.line, "more than 254 orders");
}

// When tempo marks slow the song down, its first row sets the opening tempo again, so a
// player that starts the song over does not keep the slower one.
void reset_tempo_at_start(ItModule& m) {
  bool marked = false;
  for (const auto& pattern : m.patterns)
    for (const auto& cell : pattern.cells) marked |= cell.command == COMMAND_SET_TEMPO;
  ItCell& first = m.patterns[m.orders.front()].at(0, 0);
  // A tempo mark already on the first row stays as written. The cell belongs to the pattern, not
  // to the order, so the tempo is also reset wherever that pattern is played again.
  if (marked && first.command == 0) {
    first.command = COMMAND_SET_TEMPO;
    first.param = m.tempo;
  }
}

}  // namespace

// Reads the sections in file order, since each kind looks up names from those before it, and
// leaves the order for last. Errors are thrown, so a module is returned only when the whole build
// succeeds.
ItModule build_song(const ParamFile& file) {
  Context c{file, {}, {}, {}, {}, {}, 64};
  const ParamSection* order = nullptr;
  for (const auto& s : file.sections) {
    if (s.kind.empty()) {
      if (!s.entries.empty()) fail(c, s.entries.front().line, "keys before the first [section]");
    } else if (s.kind == "song") {
      if (!c.channels.empty() || !c.instruments.empty())
        fail(c, s.line, "[song] comes before instruments and channels");
      read_song(c, s);
    } else if (s.kind == "instrument") {
      read_instrument(c, s);
    } else if (s.kind == "channel") {
      read_channel(c, s);
    } else if (s.kind == "pattern") {
      read_pattern(c, s);
    } else if (s.kind == "order") {
      // Only remembered here and read after the loop, so [order] may stand above the patterns it
      // plays and `like` may point forwards.
      order = &s;
    } else {
      fail(c, s.line, "unknown section [" + s.kind + "]");
    }
  }
  if (c.channels.empty()) throw ParamError(file.path + ": the song has no [channel]");
  if (!order) throw ParamError(file.path + ": the song has no [order]");
  read_order(c, *order);
  reset_tempo_at_start(c.module);
  return c.module;
}

ItModule read_song_file(const std::string& path) {
  return build_song(sounds::read_param_file(path));
}

}  // namespace tools::music
