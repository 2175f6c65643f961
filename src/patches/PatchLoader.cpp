/*
 * Turns the slot and loop parameters into finished samples for the audio thread. A low-priority
 * thread repeats a short pass: it frees what came back, scans the library until that has succeeded
 * once, loads newly requested slots and rebuilds a layer whose loop points moved. loadNow() does
 * the same loading on its caller's thread; both hold loaderLock, which the methods ending in
 * Locked rely on. Samples go out through a one-place mailbox per layer and return through the
 * retired fifo, so the audio thread neither locks nor deletes.
 */
#include "patches/PatchLoader.h"

#include "engine/Resampling.h"

#include <cmath>
#include <new>

namespace velmo
{
namespace
{
constexpr int passMs = 10;
constexpr double settleMs = 150.0;
constexpr double roomWaitMs = 300.0;
constexpr int roomStepMs = 5;
constexpr int maxAttempts = 513;
constexpr int maxLiveWithoutWait = 2;

int slotFromParameter (const std::atomic<float>* value) noexcept
{
    return juce::jlimit (0, numSlots - 1, juce::roundToInt (value->load()));
}

// A null pointer gives the fallback. NaN and both infinities give 0, as negative values do, so
// positive infinity does not become 100.
double percentFrom (const std::atomic<float>* value, double fallback) noexcept
{
    const double v = value != nullptr ? (double) value->load() : fallback;
    if (! std::isfinite (v) || v < 0.0)
        return 0.0;
    return std::min (v, 100.0);
}

// Made ahead of time, so the bad_alloc handler shares this text instead of allocating one.
const juce::String outOfMemory = "there isn't enough memory to load this patch";
} // namespace

PatchLoader::PatchLoader (const Parameters& parameterValues, juce::File folder)
    : juce::Thread ("velmo24 patch loader"), params (parameterValues), library (std::move (folder))
{
    for (auto& state : slotStates)
        state.store (SlotState::noPatch);
    for (int layer = 0; layer < numLayers; ++layer)
    {
        // Parameter slots are 0 or more, so -1 makes the first pass handle them. The -2 differs
        // from the -1 of an empty layer, so a layer without a patch still gets its empty sample
        // published.
        handled[(size_t) layer] = -1;
        loadedSlot[(size_t) layer] = -2;
    }
    startThread (juce::Thread::Priority::low);
}

PatchLoader::~PatchLoader() { shutdown(); }

std::pair<int, int> PatchLoader::requestedSlots() const noexcept
{
    return { slotFromParameter (params[0]), slotFromParameter (params[1]) };
}

void PatchLoader::run()
{
    while (! threadShouldExit())
    {
        // loadNow() passes wait as false and so never drains the fifo, which leaves this thread
        // its one reader until shutdown().
        freeRetired();
        {
            const juce::ScopedLock lock (loaderLock);
            ensureScannedLocked();

            const auto [a, b] = requestedSlots();
            if (! threadShouldExit() && (a != handled[0] || b != handled[1]))
                handleControlsLocked (a, b, true);

            for (int layer = 0; layer < numLayers && ! threadShouldExit(); ++layer)
                watchLoopLocked (layer);
        }
        wait (passMs);
    }
}

// Each change of the points restarts the wait: points that move at 0 ms and again at 100 ms are
// rebuilt at about 250 ms at the earliest. Returning to the points already playing cancels it.
void PatchLoader::watchLoopLocked (int layer)
{
    auto& waiting = pending[(size_t) layer];
    if (sources[(size_t) layer] == nullptr)
    {
        waiting.valid = false;
        return;
    }

    const auto points = pointsFor (layer, sourceLength[(size_t) layer], sourceRate[(size_t) layer]);
    if (points == currentPoints[(size_t) layer].load())
    {
        waiting.valid = false;
        return;
    }

    // A loop change rebuilds only once the same new points have stood for 150 ms.
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (! waiting.valid || ! (waiting.points == points))
    {
        waiting = { points, true };
        pendingSince[(size_t) layer] = now;
    }
    else if (now - pendingSince[(size_t) layer] >= settleMs)
    {
        waiting.valid = false;
        rebuildLoopLocked (layer, points, true);
    }
}

// Skips both the settling time of a loop change and the wait for room, so the caller is held only
// by loaderLock and the work itself.
void PatchLoader::loadNow()
{
    const juce::ScopedLock lock (loaderLock);
    ensureScannedLocked();

    const auto [a, b] = requestedSlots();
    if (a != handled[0] || b != handled[1])
        handleControlsLocked (a, b, false);

    for (int layer = 0; layer < numLayers; ++layer)
    {
        if (sources[(size_t) layer] != nullptr)
        {
            const auto points = pointsFor (layer, sourceLength[(size_t) layer], sourceRate[(size_t) layer]);
            if (! (points == currentPoints[(size_t) layer].load()))
                rebuildLoopLocked (layer, points, false);
        }
        pending[(size_t) layer].valid = false;
    }
}

juce::StringArray PatchLoader::getPatchNames()
{
    // The first call may scan on the caller's thread or wait behind a load. The flag is tested
    // again under the lock, and it is set only after the names are stored, so finding it true
    // means they are there.
    if (! scanned)
    {
        const juce::ScopedLock lock (loaderLock);
        ensureScannedLocked();
    }
    const juce::SpinLock::ScopedLockType lock (namesLock);
    return names;
}

PatchLoader::Outline PatchLoader::getOutline (int layer) const
{
    const juce::ScopedLock lock (outlineLock);
    return outlines[layer > 0 ? 1 : 0];
}

void PatchLoader::ensureScannedLocked()
{
    if (scanned)
        return;

    // A scan stopped by shutdown publishes nothing and counts as not done.
    if (! library.scan ([this] { return stopping.load(); }))
        return;
    const int count = (int) library.entries.size();
    const int used = std::min (count, numSlots);

    juce::StringArray slotNames, extraNames;
    for (int i = 0; i < count; ++i)
        (i < numSlots ? slotNames : extraNames).add (library.entries[(size_t) i].name);

    for (int slot = 0; slot < numSlots; ++slot)
        slotStates[(size_t) slot].store (slot < used ? SlotState::usable : SlotState::noPatch);

    {
        const juce::SpinLock::ScopedLockType lock (namesLock);
        names = std::move (slotNames);
        overLimit = std::move (extraNames);
        for (auto& reason : reasons)
            reason = {};
    }
    scanned = true;
}

// Repeats until both layers hold what resolveSlots() chose from the current slot states. When B
// fails after A has loaded, the next round passes A at once if its slot is unchanged.
void PatchLoader::handleControlsLocked (int a, int b, bool wait)
{
    for (int attempt = 0; attempt < maxAttempts; ++attempt)
    {
        std::vector<SlotState> states (numSlots);
        for (int slot = 0; slot < numSlots; ++slot)
            states[(size_t) slot] = slotStates[(size_t) slot].load();

        const auto [slotA, slotB] = resolveSlots (a, b, states);
        if (loadLayerLocked (0, slotA, wait) && loadLayerLocked (1, slotB, wait))
            break;

        // A failed slot is now marked failed, so the next resolution moves past it.
        if (stopping)
            return;
    }
    // These are the slots asked for, not the ones resolved, so a request that ended on another
    // slot isn't worked through again in every pass.
    handled[0] = a;
    handled[1] = b;
}

bool PatchLoader::loadLayerLocked (int layer, int slot, bool wait)
{
    const auto index = (size_t) layer;
    if (slot == loadedSlot[index])
        return true;

    // No patch is also published, as a default Sample, so that new notes stop using the previous
    // one.
    if (slot < 0)
    {
        publish (layer, std::make_unique<Sample>());
        loadedSlot[index] = -1;
        currentPoints[index].store ({});
        sourceRate[index] = 0.0;
        sourceLength[index] = 0;
        sources[index].reset();
        pending[index].valid = false;
        return true;
    }

    // Waiting before the read lets old samples be freed before the new patch takes its memory.
    if (wait)
        waitForRoomLocked (layer);

    juce::String error;
    std::shared_ptr<const PatchSource> source;
    LoopPoints points;
    bool published = false;
    try
    {
        source = library.loadSource (slot, &error, [this] { return stopping.load(); });
        if (source != nullptr)
        {
            points = pointsFor (layer, source->audio.buffer.getNumSamples(), source->audio.sampleRate);
            if (auto sample = buildFor (layer, slot, *source, points, error))
            {
                publish (layer, std::move (sample));
                published = true;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // A patch too large for the memory left must not end the host: it fails like any other.
        error = outOfMemory;
    }

    // A load cut short by shutdown says nothing about the patch, so its slot isn't marked. The
    // layer's fields are untouched here and still describe the sample published before.
    if (! published)
    {
        if (! stopping)
            markFailed (slot, error);
        return false;
    }

    loadedSlot[index] = slot;
    currentPoints[index].store (points);
    sourceRate[index] = source->audio.sampleRate;
    sourceLength[index] = source->audio.buffer.getNumSamples();
    sources[index] = std::move (source);
    pending[index].valid = false;
    return true;
}

// Builds again from the decoded source kept by loadLayerLocked(), without reading the patch's
// files.
void PatchLoader::rebuildLoopLocked (int layer, const LoopPoints& points, bool wait)
{
    const auto index = (size_t) layer;
    const auto source = sources[index];
    if (wait)
        waitForRoomLocked (layer);

    juce::String error;
    bool published = false;
    try
    {
        if (auto sample = buildFor (layer, loadedSlot[index], *source, points, error))
        {
            publish (layer, std::move (sample));
            published = true;
        }
    }
    catch (const std::bad_alloc&)
    {
    }

    if (! published && stopping)
        return;
    // A failed rebuild keeps the old sample playing and is not retried for the same points.
    currentPoints[index].store (points);
}

std::unique_ptr<Sample> PatchLoader::buildFor (int layer, int slot, const PatchSource& source,
                                               const LoopPoints& points, juce::String& error)
{
    auto sample = buildSample (source.name, source.info, source.audio, points, &error, &stopping);
    if (sample == nullptr)
        return {};
    // deleteSample() later uses the layer to lower the right live count.
    sample->slot = slot;
    sample->layer = layer;
    if (const double rate = outputRate; rate > 0.0 && ! prepareStretchKernels (*sample, rate, &stopping))
    {
        error = "stopped";
        return {};
    }
    return sample;
}

void PatchLoader::markFailed (int slot, const juce::String& reason)
{
    {
        // The reason is stored first, so it is in place once the slot reads as failed.
        const juce::SpinLock::ScopedLockType lock (namesLock);
        reasons[(size_t) slot] = reason;
    }
    slotStates[(size_t) slot].store (SlotState::failed);
}

void PatchLoader::waitForRoomLocked (int layer)
{
    const auto index = (size_t) layer;
    freeRetired();
    const double start = juce::Time::getMillisecondCounterHiRes();
    while (liveCount[index] > maxLiveWithoutWait && ! threadShouldExit()
           && juce::Time::getMillisecondCounterHiRes() - start < roomWaitMs)
    {
        // Raised again at every 5 ms step because update() clears it in each block that sees it.
        // After about 300 ms the load goes ahead even if more than two samples are still live.
        cutRequest[index] = true;
        wait (roomStepMs);
        freeRetired();
    }
    // A request left standing would cut voices in a later block, when nobody waits for room.
    cutRequest[index] = false;
}

// With 100000 frames at 44100 Hz and 20, 95 and 10 percent, the loop runs from 20000 to 95000 and
// the crossfade is 75000 * 0.1 * 0.5 = 3750 frames.
LoopPoints PatchLoader::pointsFor (int layer, int64_t length, double rate) const
{
    if (length < 1)
        return {};

    const size_t first = layer > 0 ? 5 : 2;
    const double s = percentFrom (params[first], 20.0);
    const double e = percentFrom (params[first + 1], 95.0);
    const double x = percentFrom (params[first + 2], 10.0);

    const auto nearest = [] (double v) { return (int64_t) std::llround (v); };
    int64_t start = juce::jlimit<int64_t> (0, length, nearest (s / 100.0 * (double) length));
    int64_t end = juce::jlimit<int64_t> (0, length, nearest (e / 100.0 * (double) length));

    // The shortest loop is 20 ms of the patch's own audio, at least one frame.
    int64_t minLength = std::isfinite (rate) && rate > 0.0 ? nearest (0.02 * rate) : 0;
    if (minLength < 2)
        minLength = 1;
    // Also catches an end before the start. At 44100 Hz the minimum is 882 frames: 95 and 20
    // percent of 100000 give 20000 to 20882, and 100 and 100 percent give 99118 to 100000. Audio
    // shorter than the minimum is looped whole.
    if (end - start < minLength)
    {
        start = std::max<int64_t> (0, std::min (length - minLength, std::min (start, end)));
        end = std::min (start + minLength, length);
    }

    int64_t crossfade = nearest ((double) (end - start) * x / 100.0 * 0.5);
    // The crossfade never exceeds the frames before the loop or half the loop. A loop starting at
    // 0 has none, and 3 frames at 100 percent round to 2 but are held to 1.
    crossfade = std::max<int64_t> (0, std::min ({ crossfade, start, (end - start) / 2 }));
    return { start, end, crossfade };
}

void PatchLoader::publish (int layer, std::unique_ptr<Sample> sample)
{
    // The outline is copied first: when that runs out of memory, nothing has changed yet and the
    // sample is freed with the argument.
    const bool hasAudio = sample->numChannels > 0;
    Outline outline;
    outline.slot = hasAudio ? sample->slot : -1;
    outline.name = sample->name;
    outline.peaks = sample->outline;
    outline.loopStart = sample->loopStart;
    outline.loopEnd = sample->loopEnd;
    outline.crossfade = sample->crossfade;
    outline.frames = sample->length;
    outline.fileRate = sample->sampleRate;

    // Counted before the hand-over, since from the exchange on the sample may be taken, retired
    // and counted down by other threads.
    if (hasAudio)
        ++liveCount[(size_t) layer];
    {
        const juce::ScopedLock lock (outlineLock);
        outline.version = outlines[(size_t) layer].version + 1;
        outlines[(size_t) layer] = std::move (outline);
    }

    // A sample the audio thread never took is replaced, so it is deleted here.
    if (auto* older = mailbox[(size_t) layer].exchange (sample.release()))
        deleteSample (older);
}

void PatchLoader::deleteSample (Sample* sample)
{
    if (sample->numChannels > 0)
        --liveCount[sample->layer > 0 ? 1 : 0];
    delete sample;
}

// Called by the audio thread. With the fifo full it answers false and the caller keeps the sample.
// The write is completed when scope ends, after the cell is filled, so the reader never meets an
// unfilled cell.
bool PatchLoader::retire (Sample* sample) noexcept
{
    const auto scope = retiredFifo.write (1);
    if (scope.blockSize1 < 1)
        return false;
    retiredCells[(size_t) scope.startIndex1] = sample;
    return true;
}

void PatchLoader::freeRetired()
{
    // The cells are given back to the writer when scope ends, after they are emptied.
    const auto scope = retiredFifo.read (retiredFifo.getNumReady());
    scope.forEach ([this] (int index) {
        deleteSample (retiredCells[(size_t) index]);
        retiredCells[(size_t) index] = nullptr;
    });
}

void PatchLoader::shutdown()
{
    // The thread is never killed: a thread cancelled inside run() ends the whole host. Every step
    // of a pass looks at the stop request within a short stretch of work, so on a starved
    // processor too the thread ends by itself soon after this.
    stopping = true;
    // Waits without a time limit. Only then are the mailboxes emptied, as a running pass could
    // fill them again. The destructor's call after an earlier shutdown() finds nothing left to
    // free.
    stopThread (-1);

    for (auto& box : mailbox)
        if (auto* sample = box.exchange (nullptr))
            deleteSample (sample);
    freeRetired();
}
} // namespace velmo
