// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The module's samples, synthesised from an instrument's recipe keys: a looping detuned pad,
// a plucked string, a bell of decaying partials, or any sound-effect layer (drums).
#pragma once

#include <string>

#include "tools/music/it_module.h"
#include "tools/sounds/param_text.h"

namespace tools::music {

// Note number of a name such as "C4", "F#3" or "Bb2" (C4 = middle C = note 60, the tracker's
// C-5); -1 when the text is not a note name in octaves 0..8.
int note_number(const std::string& name);

// Frequency in Hz of a note number.
double note_frequency(int note);

// Renders the sample of `synth` ("pad", "pluck", "bell" or "effect") from the entries of
// `recipe`, a section holding only the recipe's keys. Throws sounds::ParamError with file:line.
ItSample synthesise_sample(const sounds::ParamFile& file, const sounds::ParamSection& recipe,
                           const std::string& synth, int synth_line);

}  // namespace tools::music
