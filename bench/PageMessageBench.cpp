// Reading a 5 MB message from the page before JUCE parses it, on the message thread: a native
// call whose arguments are all strings JUCE cannot read ("\u0000", each read as null) against one
// of plain strings of the same size. The reading is one pass over the text and one parse of it
// by JUCE's parser, which checks the message's shape: linear in the length, both well under a
// second (each about as long as JUCE's own parse of the message that follows).
#include "editor/PageMessage.h"

#include <benchmark/benchmark.h>

namespace
{
// A call to quv_loadPreset whose arguments are 5 MB of copies of one quoted string.
juce::String callOfStrings (const char* quoted)
{
    const auto item = juce::String (quoted) + ",";
    const int count = (5 << 20) / item.length();
    auto params = juce::String::repeatedString (item, count).dropLastCharacters (1);
    return R"({"eventId":"__juce__invoke","payload":{"name":"quv_loadPreset","params":[)" + params
         + R"(],"resultId":1}})";
}

void readPageMessage (benchmark::State& state, const char* quoted)
{
    const auto message = callOfStrings (quoted);
    const std::set<juce::String> functions { "quv_loadPreset" };
    for (auto _ : state)
        benchmark::DoNotOptimize (velmo::readablePageMessage (message, functions));
    state.counters["bytes"] = (double) message.getNumBytesAsUTF8();
}
} // namespace

BENCHMARK_CAPTURE (readPageMessage, unreadableStrings, R"("\u0000")")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (readPageMessage, plainStrings, R"("abcdef")")->Unit (benchmark::kMillisecond);
