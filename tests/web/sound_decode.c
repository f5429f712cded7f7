// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Decodes each sound file given with the page's own vorbisfile, libvorbis and libogg (built for
// the page with the parts it never uses left out): every file must open and decode to the end,
// as many frames as its last page says it holds; every file after --refused must be refused
// as no vorbis stream it can play. Exit status 1 when one does not.
// usage: node sound_decode.js FILE... [--refused FILE...]
#include <stdio.h>
#include <string.h>
#include <vorbis/vorbisfile.h>

enum { BUFFER_BYTES = 4096, SAMPLE_BYTES = 2 };

// 1 when the file at `path` decodes whole, else 0; a line either way.
static int decodes_whole(const char* path) {
  OggVorbis_File file;
  if (ov_fopen(path, &file) != 0) {
    printf("FAIL %s: not opened as a vorbis stream\n", path);
    return 0;
  }
  const ogg_int64_t expected = ov_pcm_total(&file, -1);
  const int channels = ov_info(&file, -1)->channels;
  char buffer[BUFFER_BYTES];
  int section = 0;
  long got = 0;
  ogg_int64_t frames = 0;
  while ((got = ov_read(&file, buffer, BUFFER_BYTES, 0, SAMPLE_BYTES, 1, &section)) > 0) {
    frames += got / (SAMPLE_BYTES * channels);
  }
  ov_clear(&file);
  const int whole = got == 0 && expected > 0 && frames == expected;
  printf("%s %s: %lld of %lld frames%s\n", whole ? "ok  " : "FAIL", path, (long long)frames,
         (long long)expected, got < 0 ? ", stopped by an error" : "");
  return whole;
}

// 1 when the file at `path` is refused at its opening; a line either way.
static int refused(const char* path) {
  OggVorbis_File file;
  const int opened = ov_fopen(path, &file) == 0;
  if (opened) ov_clear(&file);
  printf("%s %s: %s\n", opened ? "FAIL" : "ok  ", path, opened ? "opened" : "refused");
  return !opened;
}

int main(int argc, char** argv) {
  int all = argc > 1;
  int refusing = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--refused") == 0) {
      refusing = 1;
      continue;
    }
    all &= refusing ? refused(argv[i]) : decodes_whole(argv[i]);
  }
  return all ? 0 : 1;
}
