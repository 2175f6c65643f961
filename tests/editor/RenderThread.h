#pragma once

#include "plugin/PluginProcessor.h"
#include "support/AllocationGuard.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace fixtures
{
// Renders 512-sample blocks at about the pace of 48 kHz while `rendering` holds, starting or
// ending the notes whenever `held` changes, and counts what the blocks allocated.
class RenderThread
{
public:
    RenderThread (PluginProcessor& p, std::vector<int> notesToHold)
        : processor (p), notes (std::move (notesToHold)), thread ([this] { run(); })
    {
    }

    ~RenderThread()
    {
        done = true;
        thread.join();
    }

    std::atomic<bool> rendering { true }, held { false };
    std::atomic<size_t> allocations { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        bool playing = false;
        while (! done)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            if (! rendering)
                continue;

            juce::MidiBuffer midi;
            if (const bool want = held; want != playing)
            {
                for (const int note : notes)
                    midi.addEvent (want ? juce::MidiMessage::noteOn (1, note, 1.0f) : juce::MidiMessage::noteOff (1, note), 0);
                playing = want;
            }

            const AllocationGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.allocations() + guard.frees();
        }
    }

    PluginProcessor& processor;
    const std::vector<int> notes;
    std::atomic<bool> done { false };
    std::thread thread;
};
} // namespace fixtures
