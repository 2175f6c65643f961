#pragma once

#include "PatchWriter.h"

// The demo patch set: one synthesised patch for every name the factory presets ask for, made
// at run time (never stored as audio) and the same on every run.
//
// Each is 4 s at 48 kHz: a gentle attack that has settled by 0.6 s, then a sound that repeats
// exactly every 3 s, so the default loop (20 to 95 percent) cycles without a seam. All its
// frequencies are whole multiples of 1/3 Hz for that; "fineTuneCents" corrects the small
// pitch offset this leaves against the root note.
namespace velmo::tools
{
struct DemoPatch
{
    PatchAudio audio;
    PatchInfo info;
};

// The 29 names, in the order the factory presets name them.
const juce::StringArray& demoPatchNames();

// The demo patch of that name; an unknown name gives an empty buffer.
DemoPatch makeDemoPatch (const juce::String& name);

// Writes every demo patch into folder/<name>, replacing the audio file and "patch.json" of an
// earlier install and touching nothing else. False as soon as one can't be written.
bool installDemoPatches (const juce::File& folder);
} // namespace velmo::tools
