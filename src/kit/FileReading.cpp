#include "kit/FileReading.h"

#include <filesystem>
#include <system_error>

namespace quv
{
bool isRegularFile (const juce::File& file)
{
    std::error_code ignored;
    const std::filesystem::path path (reinterpret_cast<const char8_t*> (file.getFullPathName().toRawUTF8()));
    return std::filesystem::is_regular_file (path, ignored);
}

bool readAtMost (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data,
                 const std::function<bool()>& stopRequested)
{
    constexpr juce::int64 pieceBytes = 1 << 20;

    data.reset();

    if (! isRegularFile (file))
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    juce::MemoryOutputStream out (data, false);

    for (juce::int64 left = maxBytes; left > 0;)
    {
        if (stopRequested && stopRequested())
            return false;

        const auto wanted = std::min (left, pieceBytes);
        const auto copied = out.writeFromInputStream (in, wanted);

        if (copied <= 0)
            break;

        left -= copied;
    }

    out.flush();
    return true;
}
} // namespace quv
