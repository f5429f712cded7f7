// Writes the Impulse Tracker format (version 2.14 layout, instrument mode, uncompressed 16-bit
// or 8-bit samples) and reads its header back.
#include "tools/music/it_module.h"

#include <algorithm>
#include <stdexcept>

namespace tools::music {

namespace {

// Builds a module in one growing byte buffer and goes back to fill in the offsets that are not
// known at first. write_it writes the header, the orders and three zeroed offset tables, then the
// instruments, sample headers, patterns and sample data, patching each start position into its
// slot. Input that breaks a checked rule throws std::invalid_argument through require, so the
// caller gets no partial module. read_it_header reads only the fixed header and the order list
// back, while playing_seconds works on the module in memory and not on bytes.
constexpr size_t HEADER_SIZE = 0xC0;
constexpr int INSTRUMENT_SIZE = 554;
constexpr int SAMPLE_HEADER_SIZE = 80;
constexpr int PATTERN_HEADER_SIZE = 8;
constexpr int NAME_SIZE = 26;
constexpr int NOTE_COUNT = 120;
constexpr int MAX_ENVELOPE_NODES = 25;
constexpr uint16_t TRACKER_VERSION = 0x0214;
constexpr uint16_t FLAG_STEREO = 1;
constexpr uint16_t FLAG_INSTRUMENTS = 4;
constexpr uint16_t FLAG_LINEAR_SLIDES = 8;
constexpr uint8_t CHANNEL_DISABLED = 128;  // added to a pan: the channel is not played
constexpr uint8_t CENTRE_PAN = 32;
constexpr uint8_t PAN_UNUSED = 128;  // instrument default pan: "do not use"
constexpr uint8_t SAMPLE_HAS_DATA = 1;
constexpr uint8_t SAMPLE_16_BIT = 2;
constexpr uint8_t SAMPLE_LOOP = 16;
constexpr uint8_t CONVERT_SIGNED = 1;
constexpr uint8_t ENVELOPE_ON = 1;
constexpr uint8_t ENVELOPE_SUSTAIN = 4;
constexpr uint8_t MASK_NOTE = 1, MASK_INSTRUMENT = 2, MASK_VOLUME = 4, MASK_COMMAND = 8;
constexpr uint8_t NEW_MASK = 128;  // the channel byte is followed by a new mask
// The packed length is stored in 16 bits. This limit of 65527 keeps the pattern and its 8-byte
// header together within 65535.
constexpr int MAX_PACKED_PATTERN = 65535 - PATTERN_HEADER_SIZE;

// An append-only buffer in which an index into data is also the file offset, so data.size() is the
// position of the next part. Integers are stored low byte first, and put_u32 alone changes bytes
// already written.
class Bytes {
 public:
  std::vector<uint8_t> data;
  size_t size() const { return data.size(); }
  // Keeps the low 8 bits without a range check, so limits have to be tested before the call.
  void u8(int v) { data.push_back(static_cast<uint8_t>(v)); }
  void u16(int v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(static_cast<int>(v & 0xFFFF));
    u16(static_cast<int>(v >> 16));
  }
  // The last byte is kept for the NUL: with a width of 26 at most 25 characters are copied and the
  // rest is cut off.
  void text(const std::string& s, size_t width) {  // zero-padded, always NUL-terminated
    for (size_t i = 0; i < width; ++i) u8(i + 1 < width && i < s.size() ? s[i] : 0);
  }
  void magic(const char* four) {
    for (int i = 0; i < 4; ++i) u8(four[i]);
  }
  void zeros(size_t n) { data.insert(data.end(), n, 0); }
  // The four bytes must already exist, because this overwrites and does not grow the buffer.
  void put_u32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void append(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
  }
};

void require(bool condition, const std::string& what) {
  if (!condition) throw std::invalid_argument("module: " + what);
}

// Writes 82 bytes whatever the number of nodes: 6 of settings, 25 slots of 3 bytes and a reserved
// one. The instrument layout depends on that fixed size.
void write_envelope(Bytes& out, const ItEnvelope& envelope) {
  std::vector<ItEnvelopeNode> nodes = envelope.nodes;
  // Nodes of a disabled envelope are dropped here, so both checks below apply to these two. An
  // enabled envelope without nodes gets the same flat line and keeps its on flag.
  if (!envelope.enabled || nodes.empty()) nodes = {{64, 0}, {64, 100}};  // a flat, unused one
  require(nodes.size() <= MAX_ENVELOPE_NODES, "an envelope has more than 25 nodes");
  require(envelope.sustain_node < nodes.size(), "an envelope's sustain node does not exist");
  uint8_t flags = envelope.enabled ? ENVELOPE_ON : 0;
  if (envelope.enabled && envelope.sustain) flags |= ENVELOPE_SUSTAIN;
  out.u8(flags);
  out.u8(static_cast<int>(nodes.size()));
  out.u8(0);  // loop begin and end: no loop
  out.u8(0);
  // Sustain loop begin and end are the same node, so the envelope holds at one point until the
  // note is released.
  out.u8(envelope.sustain_node);
  out.u8(envelope.sustain_node);
  for (const auto& node : nodes) {
    out.u8(static_cast<uint8_t>(node.value));
    out.u16(node.tick);
  }
  // With 2 nodes this adds 3 * 23 + 1 = 70 bytes to the 12 already written, which makes 82.
  out.zeros(3 * (MAX_ENVELOPE_NODES - nodes.size()) + 1);  // unused nodes, reserved byte
}

void write_instrument(Bytes& out, const ItInstrument& instrument, size_t sample_count) {
  // Sample numbers start at 1 and 0 means none, so the highest valid number equals the sample
  // count.
  require(instrument.sample >= 1 && instrument.sample <= sample_count,
          "instrument '" + instrument.name + "' plays a missing sample");
  require(instrument.fadeout <= 1024, "a fade-out is above 1024");
  require(instrument.global_volume <= 128, "an instrument volume is above 128");
  // The buffer already holds earlier parts, so the final padding must be measured from here.
  const size_t start = out.size();
  out.magic("IMPI");
  out.zeros(12);  // DOS file name
  out.u8(0);
  out.u8(static_cast<int>(instrument.new_note_action));
  out.u8(0);  // duplicate check type: off
  out.u8(0);  // duplicate check action
  out.u16(instrument.fadeout);
  out.u8(0);   // pitch-pan separation
  out.u8(60);  // pitch-pan centre: C-5
  out.u8(instrument.global_volume);
  // The centre value has the "do not use" bit set, which leaves the pan of the channel in force.
  out.u8(CENTRE_PAN | PAN_UNUSED);
  out.u8(0);  // random volume variation
  out.u8(0);  // random pan variation
  out.u16(TRACKER_VERSION);
  out.u8(1);  // number of samples
  out.u8(0);
  out.text(instrument.name, NAME_SIZE);
  out.u8(0);        // initial filter cutoff: off
  out.u8(0);        // initial filter resonance: off
  out.u8(0);        // MIDI channel
  out.u8(0xFF);     // MIDI program: none
  out.u16(0xFFFF);  // MIDI bank: none
  // The keyboard table holds a note and a sample for each key. Each key plays its own note on the
  // one sample, which takes 120 * 2 = 240 bytes.
  for (int note = 0; note < NOTE_COUNT; ++note) {
    out.u8(note);
    out.u8(instrument.sample);
  }
  write_envelope(out, instrument.volume_envelope);
  write_envelope(out, ItEnvelope{});  // panning
  write_envelope(out, ItEnvelope{});  // pitch
  // The fields before the envelopes take 304 bytes and the envelopes 3 * 82 = 246, so 4 bytes are
  // left to reach 554. Writing more than 554 would make this unsigned subtraction wrap.
  out.zeros(INSTRUMENT_SIZE - (out.size() - start));
}

// The header; the sample data pointer is filled in later at `pointer_at`.
void write_sample_header(Bytes& out, const ItSample& sample, SampleDepth depth,
                         size_t& pointer_at) {
  require(sample.default_volume <= 64, "a sample volume is above 64");
  // loop_end is one past the last looped sample, so it may equal the data size. Loop points of a
  // sample that does not loop are not checked.
  require(!sample.loop ||
              (sample.loop_begin < sample.loop_end && sample.loop_end <= sample.data.size()),
          "sample '" + sample.name + "' has a loop outside its data");
  out.magic("IMPS");
  out.zeros(12);  // DOS file name
  out.u8(0);
  out.u8(64);  // global volume
  // The flags add up as bits: a looped 16-bit sample gets 1 + 2 + 16 = 19.
  uint8_t flags = depth == SampleDepth::bits16 ? SAMPLE_HAS_DATA | SAMPLE_16_BIT : SAMPLE_HAS_DATA;
  if (sample.loop) flags |= SAMPLE_LOOP;
  out.u8(flags);
  out.u8(sample.default_volume);
  out.text(sample.name, NAME_SIZE);
  out.u8(CONVERT_SIGNED);
  out.u8(CENTRE_PAN);  // default pan, bit 7 clear: not used
  // Length and loop points count samples and not bytes, so they are the same for both depths.
  out.u32(static_cast<uint32_t>(sample.data.size()));
  // Unchecked loop points of a sample that does not loop are replaced by 0 and never reach the
  // file.
  out.u32(sample.loop ? sample.loop_begin : 0);
  out.u32(sample.loop ? sample.loop_end : 0);
  out.u32(sample.c5_speed);
  out.u32(0);  // sustain loop begin
  out.u32(0);  // sustain loop end
  // The data follows all headers and patterns, so its offset is unknown here. The caller keeps
  // this position and patches the field once the data is placed.
  pointer_at = out.size();
  out.u32(0);
  out.zeros(4);  // vibrato speed, depth, rate, waveform
}

// param is not looked at, because it is only stored together with a command; a cell with nothing
// but a param is dropped.
bool is_empty(const ItCell& cell) {
  return cell.note == NO_NOTE && cell.instrument == 0 && cell.volume == NO_VOLUME &&
         cell.command == 0;
}

// Stores only the cells that hold something, each as a channel byte, a mask where it changed, and
// the fields the mask names. Rows are told apart by an end byte, not by their length.
std::vector<uint8_t> pack_pattern(const ItPattern& pattern) {
  require(pattern.rows >= MIN_ROWS && pattern.rows <= MAX_ROWS, "a pattern has not 32..200 rows");
  // Channel bytes run from 1 to 64. That leaves 0 free to end a row and bit 7 free to announce a
  // new mask.
  require(pattern.channels <= MAX_CHANNELS, "a pattern has more than 64 channels");
  // The loops below visit every row and channel, so the cell list must cover them exactly.
  require(pattern.cells.size() == static_cast<size_t>(pattern.rows * pattern.channels),
          "a pattern's cells do not match its size");
  Bytes out;
  // No real mask equals -1, so the first stored cell of a channel sends its mask.
  std::vector<int> last_mask(static_cast<size_t>(pattern.channels), -1);
  for (int row = 0; row < pattern.rows; ++row) {
    for (int channel = 0; channel < pattern.channels; ++channel) {
      const ItCell& cell = pattern.at(row, channel);
      // Skipping leaves the remembered mask alone, so a channel can reuse it after any number of
      // empty rows.
      if (is_empty(cell)) continue;
      require(cell.note == NO_NOTE || cell.note < NOTE_COUNT || cell.note == NOTE_OFF ||
                  cell.note == NOTE_CUT,
              "a note is outside C-0..B-9");
      require(cell.volume <= 64, "a volume is above 64");
      uint8_t mask = 0;
      if (cell.note != NO_NOTE) mask |= MASK_NOTE;
      if (cell.instrument != 0) mask |= MASK_INSTRUMENT;
      if (cell.volume != NO_VOLUME) mask |= MASK_VOLUME;
      if (cell.command != 0) mask |= MASK_COMMAND;
      // the mask is repeated only when it changes for this channel
      if (mask == last_mask[static_cast<size_t>(channel)]) {
        out.u8(channel + 1);
      } else {
        // A first cell with note and instrument on channel 0 is written as 0x81, 0x03, note,
        // instrument. If the next cell there has the same fields, 0x01, note, instrument is
        // enough.
        out.u8((channel + 1) | NEW_MASK);
        out.u8(mask);
        last_mask[static_cast<size_t>(channel)] = mask;
      }
      // A reader finds the fields by the mask bits alone, so this order is fixed.
      if (mask & MASK_NOTE) out.u8(cell.note);
      if (mask & MASK_INSTRUMENT) out.u8(cell.instrument);
      if (mask & MASK_VOLUME) out.u8(cell.volume);
      if (mask & MASK_COMMAND) {
        out.u8(cell.command);
        out.u8(cell.param);
      }
    }
    // Written for empty rows too: an empty pattern of 64 rows packs to 64 zero bytes.
    out.u8(0);  // end of row
  }
  // The limit can be reached: 200 rows of 64 full cells at 6 bytes each already take 76800 bytes.
  require(out.size() <= MAX_PACKED_PATTERN, "a pattern packs to more than 64 KB");
  return out.data;
}

// The caller must make sure that at + 1 is inside the data. Bytes 0x14, 0x02 give 0x0214.
uint16_t get_u16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

// Fills the grid with default cells in the number pack_pattern expects. The limits on rows and
// channels are tested there, not here.
ItPattern make_pattern(int rows, int channels) {
  ItPattern pattern;
  pattern.rows = rows;
  pattern.channels = channels;
  pattern.cells.assign(static_cast<size_t>(rows * channels), ItCell{});
  return pattern;
}

// Checks the module-wide limits before writing anything; limits of single parts are checked as
// each part is written. The order of the parts matters only through the offsets, except that the
// header, orders and tables must come first.
std::vector<uint8_t> write_it(const ItModule& m, SampleDepth depth) {
  const size_t channels = m.channel_pan.size();
  require(channels >= 1 && channels <= MAX_CHANNELS, "a module needs 1..64 channels");
  require(m.channel_volume.size() == channels, "channel pans and volumes differ in number");
  require(!m.orders.empty() && m.orders.size() < 255, "a module needs 1..254 orders");
  require(m.instruments.size() <= 99 && m.samples.size() <= 99,
          "at most 99 instruments and samples");
  require(m.patterns.size() <= 200, "at most 200 patterns");
  // With at most 200 patterns, this also turns away any order value of 200 or more.
  for (uint8_t order : m.orders)
    require(order < m.patterns.size(), "an order names a missing pattern");
  require(m.speed >= 1 && m.tempo >= 32, "speed must be at least 1 and tempo at least 32");

  // the order list ends with the end marker, padded to an even length as trackers write it
  std::vector<uint8_t> orders = m.orders;
  orders.push_back(ORDER_END);
  // Three orders become 4 entries with the marker and need no padding; four become 5 and are
  // padded to 6.
  if (orders.size() % 2) orders.push_back(ORDER_END);

  Bytes out;
  out.magic("IMPM");
  out.text(m.title, NAME_SIZE);
  out.u8(4);   // row highlight: minor (beat)
  out.u8(16);  // row highlight: major (bar)
  // Counts the end marker and padding too, so reading the header back gives more orders than the
  // module has.
  out.u16(static_cast<int>(orders.size()));
  out.u16(static_cast<int>(m.instruments.size()));
  out.u16(static_cast<int>(m.samples.size()));
  out.u16(static_cast<int>(m.patterns.size()));
  out.u16(TRACKER_VERSION);
  out.u16(TRACKER_VERSION);
  // The instruments flag makes the numbers in pattern cells name instruments instead of samples.
  out.u16(FLAG_STEREO | FLAG_INSTRUMENTS | FLAG_LINEAR_SLIDES);
  out.u16(0);  // special: no message, no embedded MIDI configuration
  out.u8(m.global_volume);
  out.u8(m.mix_volume);
  out.u8(m.speed);
  out.u8(m.tempo);
  out.u8(m.separation);
  out.u8(0);   // pitch wheel depth
  out.u16(0);  // message length
  out.u32(0);  // message offset
  out.u32(0);  // reserved
  // The format has 64 fixed slots, starting at 0x40. Channels beyond the module's own are written
  // as centre plus disabled, 32 + 128 = 160.
  for (size_t c = 0; c < MAX_CHANNELS; ++c) {
    if (c < channels) require(m.channel_pan[c] <= 64, "a channel pan is above 64");
    out.u8(c < channels ? m.channel_pan[c] : CENTRE_PAN | CHANNEL_DISABLED);
  }
  // The volumes fill 0x80 to 0xBF, so the order list starts right at HEADER_SIZE.
  for (size_t c = 0; c < MAX_CHANNELS; ++c) {
    if (c < channels) require(m.channel_volume[c] <= 64, "a channel volume is above 64");
    out.u8(c < channels ? m.channel_volume[c] : 64);
  }
  for (uint8_t order : orders) out.u8(order);
  // The three tables are reserved as zeros, since their entries are offsets of parts not yet
  // written. They must follow the orders in the sequence instruments, samples, patterns.
  const size_t instrument_table = out.size();
  out.zeros(4 * m.instruments.size());
  const size_t sample_table = out.size();
  out.zeros(4 * m.samples.size());
  const size_t pattern_table = out.size();
  out.zeros(4 * m.patterns.size());

  for (size_t i = 0; i < m.instruments.size(); ++i) {
    // The offset is taken before the instrument is written, while size() is still its first byte.
    out.put_u32(instrument_table + 4 * i, static_cast<uint32_t>(out.size()));
    write_instrument(out, m.instruments[i], m.samples.size());
  }
  // For each sample, the position of the data offset field in its header; filled in this loop and
  // used in the last one.
  std::vector<size_t> data_pointers(m.samples.size());
  for (size_t i = 0; i < m.samples.size(); ++i) {
    out.put_u32(sample_table + 4 * i, static_cast<uint32_t>(out.size()));
    write_sample_header(out, m.samples[i], depth, data_pointers[i]);
  }
  for (size_t i = 0; i < m.patterns.size(); ++i) {
    require(m.patterns[i].channels <= static_cast<int>(channels),
            "a pattern uses more channels than the module has");
    // Packed into a separate buffer first, because the length has to stand in front of the data.
    const auto packed = pack_pattern(m.patterns[i]);
    out.put_u32(pattern_table + 4 * i, static_cast<uint32_t>(out.size()));
    // The length leaves out these 8 header bytes.
    out.u16(static_cast<int>(packed.size()));
    out.u16(m.patterns[i].rows);
    out.zeros(4);
    out.append(packed);
  }
  for (size_t i = 0; i < m.samples.size(); ++i) {
    out.put_u32(data_pointers[i], static_cast<uint32_t>(out.size()));
    // The same depth went into the sample flags, so the width written here matches what the header
    // says.
    if (depth == SampleDepth::bits16) {
      for (int16_t v : m.samples[i].data) out.u16(static_cast<uint16_t>(v));
    } else {
      for (int16_t v : m.samples[i].data) out.u8(static_cast<uint8_t>(to_8_bit(v)));
    }
  }
  return out.data;
}

// Adding half a step before the shift does the rounding: 384 gives 512 >> 8 = 2, and -384 gives
// -256 >> 8 = -1.
int8_t to_8_bit(int16_t value) {
  // 256 values of 16 bits to one of 8; a half rounds up (the shift floors negatives too).
  const int nearest = (value + 128) >> 8;
  // From 32640 up the rounded value is 128, which would turn into -128 in an int8_t. The low end
  // needs no clamp, as -32768 gives -128.
  return static_cast<int8_t>(std::min(nearest, 127));
}

ItHeader read_it_header(const std::vector<uint8_t>& b) {
  // The size test comes first and covers all fixed offsets read below, up to 0xBF.
  if (b.size() < HEADER_SIZE || b[0] != 'I' || b[1] != 'M' || b[2] != 'P' || b[3] != 'M')
    throw std::invalid_argument("not an Impulse Tracker module");
  ItHeader h;
  // Stops at the first NUL, or after 26 bytes if there is none.
  for (size_t i = 4; i < 4 + NAME_SIZE && b[i] != 0; ++i) h.title += static_cast<char>(b[i]);
  h.order_count = get_u16(b, 0x20);
  h.instrument_count = get_u16(b, 0x22);
  h.sample_count = get_u16(b, 0x24);
  h.pattern_count = get_u16(b, 0x26);
  h.created_with = get_u16(b, 0x28);
  h.compatible_with = get_u16(b, 0x2A);
  h.flags = get_u16(b, 0x2C);
  h.global_volume = b[0x30];
  h.mix_volume = b[0x31];
  h.speed = b[0x32];
  h.tempo = b[0x33];
  h.separation = b[0x34];
  // Both lists get all 64 slots, including the disabled channels.
  h.channel_pan.assign(b.begin() + 0x40, b.begin() + 0x80);
  h.channel_volume.assign(b.begin() + 0x80, b.begin() + 0xC0);
  // order_count comes from the data itself, so it is tested before the orders are copied.
  if (b.size() < HEADER_SIZE + h.order_count) throw std::invalid_argument("order list cut short");
  h.orders.assign(b.begin() + HEADER_SIZE, b.begin() + HEADER_SIZE + h.order_count);
  return h;
}

// Goes through the orders once from start to end and adds up the row times. Each order must name
// an existing pattern, as write_it also demands. Speed and tempo are the only commands looked at.
double playing_seconds(const ItModule& m) {
  double seconds = 0.0;
  // Declared outside the loops, so a change stays in force across patterns until the next one.
  int speed = m.speed, tempo = m.tempo;
  for (uint8_t order : m.orders) {
    const ItPattern& pattern = m.patterns[order];
    for (int row = 0; row < pattern.rows; ++row) {
      for (int channel = 0; channel < pattern.channels; ++channel) {
        const ItCell& cell = pattern.at(row, channel);
        // All channels are scanned before the row is timed, so a change counts for its own row,
        // and the highest channel wins if several set it. A speed of 0 and a tempo below 32 are
        // ignored.
        if (cell.command == COMMAND_SET_SPEED && cell.param > 0) speed = cell.param;
        if (cell.command == COMMAND_SET_TEMPO && cell.param >= 32) tempo = cell.param;
      }
      // Speed is the number of ticks in a row: speed 6 at tempo 125 gives 6 * 2.5 / 125 = 0.12
      // seconds, or 7.68 seconds for 64 rows.
      seconds += speed * 2.5 / tempo;  // a tick lasts 2.5 / tempo seconds
    }
  }
  return seconds;
}

}  // namespace tools::music
