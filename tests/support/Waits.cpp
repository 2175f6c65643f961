/*
 * Waits by running JUCE's message loop instead of blocking, so messages are still delivered.
 * pumpUntil tests done() before each 5 ms slice, so a condition that already holds returns at
 * once.
 */
#include "Waits.h"

#include <juce_events/juce_events.h>

namespace fixtures
{
bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace fixtures
