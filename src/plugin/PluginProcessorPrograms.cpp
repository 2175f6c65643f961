// The host's programs: the kit's factory presets in list order, so program 0 is "Init". User
// presets are never programs, and the host cannot rename one. The factory list is complete when
// the constructor returns (the LV2 manifest is written from a freshly built instance) and never
// changes, so it is read without a lock; the names hold no quotation mark or backslash, because
// the LV2 manifest carries them unescaped.

#include "plugin/PluginProcessor.h"

#include <algorithm>

int PluginProcessor::getNumPrograms()
{
    return std::max (1, (int) kit.manager.factoryInfos.size());
}

// The first factory preset named exactly (letter case counts) like the current preset, else 0.
// A sound restored with a project names its preset, so a VST3 host, which changes the program
// only when the index it sends differs from this one, does not load a factory preset over it.
int PluginProcessor::getCurrentProgram()
{
    juce::String current;
    {
        const juce::ScopedLock scope (kit.manager.lock);
        current = kit.manager.currentName;
    }

    const auto& infos = kit.manager.factoryInfos;
    const auto found = std::find_if (infos.begin(), infos.end(), [&] (const auto& info) { return info.name == current; });
    return found != infos.end() ? (int) (found - infos.begin()) : 0;
}

// The manager looks the name up as always: a readable user preset of that name comes first. The
// undo history is kept on the message thread only, so a change arriving on any other thread
// (JUCE's Linux wrappers run their message thread apart until the host attaches its run loop)
// loads without an undo step.
void PluginProcessor::setCurrentProgram (int index)
{
    const auto& infos = kit.manager.factoryInfos;
    if (! juce::isPositiveAndBelow (index, infos.size()))
        return;

    const auto name = infos[(size_t) index].name;
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
        kit.loadPreset (name);
    else
        kit.manager.load (name);
}

const juce::String PluginProcessor::getProgramName (int index)
{
    const auto& infos = kit.manager.factoryInfos;
    return juce::isPositiveAndBelow (index, infos.size()) ? infos[(size_t) index].name : juce::String ("Init");
}

void PluginProcessor::changeProgramName (int, const juce::String&) {}
