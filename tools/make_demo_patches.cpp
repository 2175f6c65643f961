// Installs the demo patch set: one synthesised patch for every name the factory presets use.
//
//   velmo_make_patches [folder]
//
// The folder defaults to the patch folder. Running it again rewrites the same files; other
// folders and files are left alone.
#include "DemoPatches.h"
#include "patches/PatchLibrary.h"

#include <iostream>

int main (int argc, char** argv)
{
    const juce::String argument = argc > 1 ? juce::String::fromUTF8 (argv[1]) : juce::String();

    if (argc > 2 || argument == "-h" || argument == "--help")
    {
        std::cout << "usage: velmo_make_patches [folder]   (default: " << velmo::patchFolder().getFullPathName() << ")\n";
        return argc > 2 ? 2 : 0;
    }

    const auto folder = argument.isEmpty() ? velmo::patchFolder()
                                           : juce::File::getCurrentWorkingDirectory().getChildFile (argument);

    if (! velmo::tools::installDemoPatches (folder))
    {
        std::cerr << "couldn't write the demo patches into " << folder.getFullPathName() << "\n";
        return 1;
    }

    std::cout << velmo::tools::demoPatchNames().size() << " demo patches in " << folder.getFullPathName() << "\n";
    return 0;
}
