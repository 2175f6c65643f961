#include "kit/FileReading.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
using fixtures::TempFolder;

TEST (FileReading, ReadsWholeFilesUpToTheLimitAndRefusesAllButRegularFiles)
{
    TempFolder folder;
    const auto file = folder / "data";
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    ASSERT_TRUE (fixtures::makeFifo (folder / "fifo"));
    ASSERT_TRUE (fixtures::makeLink (file, folder / "link"));

    struct Case { const char* name; juce::int64 limit; bool read; const char* bytes; };
    for (const auto& c : { Case { "data", 100, true, "0123456789" }, Case { "data", 10, true, "0123456789" },
                           Case { "data", 4, true, "0123" }, Case { "link", 100, true, "0123456789" },
                           Case { "fifo", 100, false, "" }, Case { "missing", 100, false, "" }, Case { ".", 100, false, "" } })
    {
        SCOPED_TRACE (testing::Message() << c.name << " at most " << c.limit);
        juce::MemoryBlock data ("left over", 9);
        EXPECT_EQ (fixtures::runBesideFifo ([&] { return quv::readAtMost (folder / c.name, c.limit, data); }, folder / "fifo"),
                   c.read);
        EXPECT_EQ (data.toString(), c.bytes);
    }

    // A stop asked for before the first piece ends the read as a failure.
    juce::MemoryBlock data;
    EXPECT_FALSE (quv::readAtMost (file, 100, data, [] { return true; }));
    EXPECT_EQ (data.getSize(), 0u);

    // A file that holds more than its size said when it was opened, as those of /proc do (size 0).
    const juce::File grown ("/proc/self/mountinfo");
    ASSERT_EQ (grown.getSize(), 0);
    ASSERT_TRUE (quv::readAtMost (grown, 1 << 20, data));
    EXPECT_GT (data.getSize(), 0u);
    EXPECT_TRUE (data.toString().startsWith (grown.loadFileAsString().upToFirstOccurrenceOf ("\n", true, false)));
}

// A file swapped for a FIFO after the reader looked at it must not make the reader wait for a
// writer: the path keeps trading places with a FIFO while the reader reads it again and again.
TEST (FileReading, AFileSwappedForAFifoNeverMakesTheReaderWait)
{
    TempFolder folder;
    const auto path = folder / "patch.json", other = folder / "other";
    ASSERT_TRUE (path.replaceWithText ("{}"));
    ASSERT_TRUE (fixtures::makeFifo (other));

    std::atomic<bool> stop { false };
    std::thread swapper ([&] {
        while (! stop)
            renameat2 (AT_FDCWD, path.getFullPathName().toRawUTF8(), AT_FDCWD, other.getFullPathName().toRawUTF8(),
                       RENAME_EXCHANGE);
    });

    struct Counts { int read = 0, refused = 0; };
    auto reads = std::async (std::launch::async, [&] {
        Counts counts;
        for (int i = 0; i < 200000; ++i)
        {
            juce::MemoryBlock data;
            ++(quv::readAtMost (path, 100, data) ? counts.read : counts.refused);
        }
        return counts;
    });

    // Only a reader stuck on the FIFO takes this long; a writer opened on both names frees it.
    const bool blocked = reads.wait_for (std::chrono::seconds (120)) == std::future_status::timeout;
    stop = true;
    swapper.join();
    if (blocked)
    {
        ADD_FAILURE() << "a read waited on the FIFO";
        for (const auto& name : { path, other })
            if (const int fd = open (name.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                close (fd);
    }

    const auto counts = reads.get();
    EXPECT_GT (counts.read, 0);
    EXPECT_GT (counts.refused, 0); // the swap did happen between reads
}
} // namespace
