#pragma once

#include <atomic>

namespace velmo
{
// Whether a long piece of work off the audio thread (building a sample, preparing its kernels)
// has been asked to stop. `cancel` may be null: such work is never asked.
inline bool cancelled (const std::atomic<bool>* cancel) noexcept
{
    return cancel != nullptr && cancel->load (std::memory_order_relaxed);
}
} // namespace velmo
