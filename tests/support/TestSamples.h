#pragma once

#include "engine/Sample.h"

#include <memory>

// Playable samples made from generated audio, for tests that need a layer to sound.
namespace testing_samples
{
// A looped sine of the given frequency at the given file rate, root note 60 by default; its
// stretch kernels are made for outputRate when that is above 0.
std::unique_ptr<velmo::Sample> sine (double frequency, double fileRate, double seconds, double outputRate,
                                     int rootNote = 60, int channels = 2);
} // namespace testing_samples
