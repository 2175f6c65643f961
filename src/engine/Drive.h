#pragma once

namespace velmo
{
// One layer's saturation: a tanh clipper, anti-aliased by its first antiderivative, whose output
// is brought back to the input's loudness (200 ms mean squares), never louder than the input
// gain, so driving adds harmonics without a large jump in level. Copyable: a voice's fade tail
// takes a copy. Audio thread only.
struct Drive
{
    double previousLeft = 0.0; // driven inputs of the previous sample
    double previousRight = 0.0;
    double meanSquareIn = 0.0;
    double meanSquareOut = 0.0;
    double coefficient = 0.0; // smoothing per sample

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // In place. gain: linear input gain per sample (below 1 counts as 1); mix: wet amount 0..1.
    // When no mix value is above 0 the audio passes unchanged and only the previous inputs
    // follow it, so switching the drive on later starts without a step. Worked in float: the
    // output stays within 5e-7 of full scale of the same clipper in double.
    void process (float* left, float* right, const float* gain, const float* mix, int count) noexcept;

private:
    static constexpr int pieceLength = 64; // samples worked on the stack at a time

    // count: 1..pieceLength, at least one mix value above 0 in the span it belongs to.
    void processPiece (float* left, float* right, const float* gain, const float* mix, int count) noexcept;
};
} // namespace velmo
