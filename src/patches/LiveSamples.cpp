#include "patches/LiveSamples.h"

#include "engine/Sample.h"

namespace velmo
{
LiveSamples::~LiveSamples() { clear(); }

void LiveSamples::take (Sample* sample) noexcept
{
    jassert (count < capacity);
    items[(size_t) count++] = sample;
    current = sample;
}

void LiveSamples::clear()
{
    for (int i = 0; i < count; ++i)
    {
        delete items[(size_t) i];
        items[(size_t) i] = nullptr;
    }
    count = 0;
    current = nullptr;
}
} // namespace velmo
