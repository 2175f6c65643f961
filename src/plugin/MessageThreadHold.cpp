#include "plugin/MessageThreadHold.h"

#include <utility>

// Shared with the parking message, which may run after the hold gave up waiting for it.
struct MessageThreadHold::Parking
{
    juce::WaitableEvent parked, released;
};

MessageThreadHold::~MessageThreadHold() { release(); }

void MessageThreadHold::engage (double timeoutMs)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (parking != nullptr || messages == nullptr || messages->currentThreadHasLockedMessageManager())
        return;

    auto shared = std::make_shared<Parking>();
    if (! juce::MessageManager::callAsync ([shared] {
            shared->parked.signal();
            shared->released.wait();
        }))
        return;

    if (shared->parked.wait (timeoutMs))
        parking = std::move (shared);
    else
        shared->released.signal(); // should the message still come, it passes straight through
}

void MessageThreadHold::release()
{
    if (const auto held = std::exchange (parking, nullptr))
        held->released.signal();
}
