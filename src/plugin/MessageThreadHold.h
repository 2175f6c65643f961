#pragma once

#include <juce_events/juce_events.h>

#include <memory>

// Parks the message thread between two messages while another thread tears down what its
// callbacks use (the parameter state's timer among them): once engaged, the message thread runs
// nothing until the hold is released or destroyed.
//
// Threads: engage and release on the tearing-down thread; the message thread only runs the
// parking message that engage posts.
class MessageThreadHold
{
public:
    MessageThreadHold() = default;
    ~MessageThreadHold();

    // Waits until the message thread has finished what it is running and parks it there. Does
    // nothing on the message thread (or a thread holding its lock), when no message loop runs,
    // or when the message thread is not parked within timeoutMs: a host may hold a lock of its
    // own while it tears the plug-in down and the message thread waits for that lock, and then
    // waiting on would never end.
    void engage (double timeoutMs);

    // Lets the message thread go on; nothing when it is not held.
    void release();

private:
    struct Parking;
    std::shared_ptr<Parking> parking;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
