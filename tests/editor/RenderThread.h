#pragma once

#include "plugin/PluginProcessor.h"
#include "support/Waits.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace fixtures
{
// Renders 512-sample blocks at about the pace of 48 kHz while `rendering` holds, starting or
// ending the notes whenever `held` changes.
class RenderThread
{
public:
    // Runs each block's rendering on the render thread, for a test that watches it.
    using AroundBlock = std::function<void (const std::function<void()>& render)>;

    RenderThread (PluginProcessor& p, std::vector<int> notesToHold, AroundBlock around = {})
        : processor (p), notes (std::move (notesToHold)), aroundBlock (std::move (around)), thread ([this] { run(); })
    {
    }

    ~RenderThread()
    {
        done = true;
        thread.join();
    }

    std::atomic<bool> rendering { true }, held { false };

    // Stops rendering and waits until no block is being rendered any more (whatever a block sent
    // is then on its way); false after the bound for a lost event.
    bool stop()
    {
        rendering = false;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waits::eventMs;
        while (! idle)
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        bool playing = false;
        while (! done)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            idle = ! rendering;
            if (idle)
                continue;

            juce::MidiBuffer midi;
            if (const bool want = held; want != playing)
            {
                for (const int note : notes)
                    midi.addEvent (want ? juce::MidiMessage::noteOn (1, note, 1.0f) : juce::MidiMessage::noteOff (1, note), 0);
                playing = want;
            }

            const std::function<void()> render = [&] { processor.processBlock (buffer, midi); };
            if (aroundBlock)
                aroundBlock (render);
            else
                render();
        }
    }

    PluginProcessor& processor;
    const std::vector<int> notes;
    const AroundBlock aroundBlock;
    std::atomic<bool> done { false }, idle { false };
    std::thread thread;
};
} // namespace fixtures
