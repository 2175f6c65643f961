#pragma once

#include "engine/Sample.h"
#include "patches/PatchLibrary.h"
#include "patches/SlotRule.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace velmo
{
// The patch library at run time: a thread that watches the two patch parameters and the six
// loop parameters, loads the slot each layer should play, rebuilds a layer's sample once its
// loop points have settled, and hands every new sample to the audio thread without locks.
//
// Threads: its own thread runs a pass every 10 ms; prepareToPlay and state restores call
// loadNow; the message thread and host threads read names, states and outlines; the audio
// thread uses only the hand-off (mailbox, liveCount, cutRequest, retire), see LiveSamples.
//
// Hand-off of one sample: publish() moves it into the layer's mailbox (an atomic pointer,
// exchanged on both sides); the audio thread takes it into its LiveSamples list; once no voice
// reads it the audio thread pushes it into the retired queue (single producer); freeRetired()
// on this thread deletes it (single consumer). liveCount counts the samples with audio that
// exist per layer; while a layer has more than 2, a load waits up to 300 ms and raises
// cutRequest, which makes the audio thread fade out the voices on the layer's oldest sample.
class PatchLoader : public juce::Thread
{
public:
    // Raw values of "patch_a", "patch_b", "loop_start_a", "loop_end_a", "xfade_a",
    // "loop_start_b", "loop_end_b", "xfade_b"; the six loop pointers may be null.
    using Parameters = std::array<std::atomic<float>*, 8>;

    // One layer's display record; its field names are the keys of the editor's payload.
    struct Outline
    {
        int slot = -1;
        juce::String name;
        std::vector<float> peaks; // 1024 (minimum, maximum) pairs; empty for the empty sample
        int64_t loopStart = 0, loopEnd = 0, crossfade = 0, frames = 0;
        double fileRate = 0.0;
        int version = 0; // grows with every sample published to the layer
    };

    static constexpr int retiredCapacity = 256;

    // Starts the thread at low priority as the last step.
    explicit PatchLoader (const Parameters& parameterValues, juce::File folder = patchFolder());
    ~PatchLoader() override;

    void run() override;

    // One pass on the caller's thread, without waiting for room: loads what the parameters
    // select and rebuilds changed loops at once.
    void loadNow();

    // The slot names, scanning the folder first if that has not happened yet.
    juce::StringArray getPatchNames();

    // A copy of layer B's outline when layer > 0, else layer A's.
    Outline getOutline (int layer) const;

    // Stops the thread, waiting for it to end however long that takes, and deletes the samples
    // the loader still holds.
    void shutdown();

    // Audio thread: hands a sample no voice reads back for deletion; false when the queue is
    // full (the caller keeps it and tries again later). Never allocates or waits.
    bool retire (Sample* sample) noexcept;

private:
    static constexpr int numLayers = 2;

    struct Pending
    {
        LoopPoints points;
        bool valid = false;
    };

    struct AtomicPoints
    {
        std::atomic<int64_t> start { 0 }, end { 0 }, crossfade { 0 };

        LoopPoints load() const noexcept { return { start.load(), end.load(), crossfade.load() }; }
        void store (const LoopPoints& p) noexcept
        {
            start = p.start;
            end = p.end;
            crossfade = p.crossfade;
        }
    };

    void ensureScannedLocked();
    void handleControlsLocked (int a, int b, bool wait);
    bool loadLayerLocked (int layer, int slot, bool wait);
    void rebuildLoopLocked (int layer, const LoopPoints& points, bool wait);
    void waitForRoomLocked (int layer);
    void watchLoopLocked (int layer);
    LoopPoints pointsFor (int layer, int64_t length, double rate) const;
    void publish (int layer, std::unique_ptr<Sample> sample);
    void freeRetired();
    void deleteSample (Sample* sample);
    std::unique_ptr<Sample> buildFor (int layer, int slot, const PatchSource& source, const LoopPoints& points,
                                      juce::String& error);
    void markFailed (int slot, const juce::String& reason);
    std::pair<int, int> requestedSlots() const noexcept;

    Parameters params;
    std::array<std::shared_ptr<const PatchSource>, numLayers> sources;
    std::array<std::atomic<int64_t>, numLayers> sourceLength {};
    std::array<std::atomic<double>, numLayers> sourceRate {};
    std::array<AtomicPoints, numLayers> currentPoints;
    std::array<Pending, numLayers> pending;
    std::array<double, numLayers> pendingSince {};
    juce::CriticalSection loaderLock;
    PatchLibrary library;

public:
    // Guarded by namesLock: slot names (at most 256), names past slot 255, a reason per slot.
    juce::SpinLock namesLock;
    juce::StringArray names;
    juce::StringArray overLimit;
    std::array<juce::String, numSlots> reasons;
    std::atomic<bool> scanned { false }; // stored last by the scan
    std::array<std::atomic<SlotState>, numSlots> slotStates;

private:
    std::array<std::atomic<int>, numLayers> handled;
    std::array<std::atomic<int>, numLayers> loadedSlot;

public:
    std::array<std::atomic<int>, numLayers> liveCount {};
    std::array<std::atomic<bool>, numLayers> cutRequest {};
    std::atomic<bool> stopping { false }; // also the cancel flag of sample builds
    std::atomic<double> outputRate { 0.0 }; // the playback rate; 0 until known
    std::array<std::atomic<Sample*>, numLayers> mailbox {};

private:
    juce::CriticalSection outlineLock;
    std::array<Outline, numLayers> outlines;
    juce::AbstractFifo retiredFifo { retiredCapacity };
    std::array<Sample*, retiredCapacity> retiredCells {};

    JUCE_DECLARE_NON_COPYABLE (PatchLoader)
};
} // namespace velmo
