// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Writes a copy of an Ogg Vorbis file whose identification header asks for long blocks of 4096
// samples (its first page's checksum made again), for the page's libraries to refuse.
// usage: node long_blocks_ogg.mjs FROM.ogg TO.ogg
import { readFileSync, writeFileSync } from 'node:fs';

const LONG_BLOCK_EXPONENT = 12;       // 2^12 = 4096 samples
const BLOCKSIZES_AT = 28;             // from the start of the identification packet
const CRC_AT = 22;                    // the page header's checksum field
const SEGMENTS_AT = 26;               // its count of lacing values, which follow it
const CRC_POLYNOMIAL = 0x04c11db7;    // Ogg's: not reflected, starting from 0

const [from, to] = process.argv.slice(2);
if (!from || !to) {
  console.error('usage: node long_blocks_ogg.mjs FROM.ogg TO.ogg');
  process.exit(2);
}
const bytes = Buffer.from(readFileSync(from));
const packet = bytes.indexOf(Buffer.from('\x01vorbis', 'latin1'));
if (packet < 0) {
  console.error(`${from}: no vorbis identification header`);
  process.exit(1);
}
bytes[packet + BLOCKSIZES_AT] = (bytes[packet + BLOCKSIZES_AT] & 0x0f) | (LONG_BLOCK_EXPONENT << 4);

const segments = bytes[SEGMENTS_AT];
let pageLength = SEGMENTS_AT + 1 + segments;
for (let i = 0; i < segments; ++i) pageLength += bytes[SEGMENTS_AT + 1 + i];
bytes.writeUInt32LE(0, CRC_AT);
let crc = 0;
for (let i = 0; i < pageLength; ++i) {
  crc = (crc ^ (bytes[i] << 24)) >>> 0;
  for (let bit = 0; bit < 8; ++bit) {
    crc = (crc & 0x80000000 ? (crc << 1) ^ CRC_POLYNOMIAL : crc << 1) >>> 0;
  }
}
bytes.writeUInt32LE(crc, CRC_AT);
writeFileSync(to, bytes);
