// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The retro sound synthesiser: renders an effect's layers into mono samples, then removes DC,
// fades both ends and normalises to the effect's peak level.
#pragma once

#include <vector>

#include "tools/sounds/effect_params.h"

namespace tools::sounds {

// One layer, raw (its own gain applied, no normalisation), `length` samples at SAMPLE_RATE.
std::vector<float> render_layer(const LayerParams& layer, int length);

// The finished effect: effect_length_samples(effect) samples in [-1, 1], peak at peak_db.
std::vector<float> render_effect(const EffectParams& effect);

// Scales `samples` so that their peak is `peak_db` below full scale (silence stays silent).
void normalise_peak(std::vector<float>& samples, double peak_db);

// Largest absolute sample value.
float peak_level(const std::vector<float>& samples);

}  // namespace tools::sounds
