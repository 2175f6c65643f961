#include "kit/Kit.h"

#include "kit/PresetExtras.h"

namespace quv
{
Kit::Kit (juce::AudioProcessor& p, const Identity& identity)
    : manager (p, identity.maker, identity.product, identity.pluginId, {}),
      history (p),
      processor (p)
{
    processor.addListener (&history);

    // A stored default the range would not hold exactly lands on the value the range gives it,
    // as it would after any load, so the factory matching compares like with like. The host
    // hears nothing of it: the instance is still being built.
    for (auto* parameter : processor.getParameters())
        if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
            parameter->setValue (parameter->getValue());

    manager.matchFactoryPreset();
}

Kit::~Kit() = default;

void Kit::loadPreset (const juce::String& name)
{
    auto before = captureExact (processor);
    if (! manager.load (name))
        return;
    history.record (std::move (before), captureExact (processor));
}

void Kit::toggleAb()
{
    const auto current = captureExact (processor);
    ExactValues next;
    {
        const juce::ScopedLock scope (abLock);
        slots[(size_t) activeSlot] = current;
        activeSlot = 1 - activeSlot;
        auto& now = slots[(size_t) activeSlot];
        if (! now.has_value())
            now = current;
        next = *now;
    }
    applyExact (processor, next);
}

void Kit::copyAb()
{
    auto current = captureExact (processor);
    const juce::ScopedLock scope (abLock);
    slots[(size_t) (1 - activeSlot)] = std::move (current);
}

bool Kit::isB() const
{
    const juce::ScopedLock scope (abLock);
    return activeSlot == 1;
}

int Kit::targetSize (int base, const std::atomic<int>& stored) const
{
    switch (windowMode)
    {
        case WindowMode::fixed: return base;
        case WindowMode::zoom: return zoom.load() * base / 100;
        case WindowMode::resizable: break;
    }
    return stored.load();
}

void Kit::writeState (juce::ValueTree& stateTree) const
{
    juce::String presetName;
    {
        const juce::ScopedLock scope (manager.lock);
        presetName = manager.currentName;
    }

    juce::ValueTree child (ids::kit);
    child.setProperty (ids::preset, presetName, nullptr);
    child.setProperty (ids::editorWidth, targetSize (baseWidth, editorWidth), nullptr);
    child.setProperty (ids::editorHeight, targetSize (baseHeight, editorHeight), nullptr);
    if (windowMode == WindowMode::zoom)
        child.setProperty (ids::zoom, zoom.load(), nullptr);

    {
        const juce::ScopedLock scope (abLock);
        child.setProperty (ids::activeSlot, activeSlot, nullptr);
        if (slots[0])
            child.appendChild (exactToTree (*slots[0], ids::slotA), nullptr);
        if (slots[1])
            child.appendChild (exactToTree (*slots[1], ids::slotB), nullptr);
    }

    stateTree.appendChild (child, nullptr);
}

void Kit::restoreState (const juce::ValueTree& kitTree)
{
    if (! kitTree.isValid())
    {
        history.clear();
        manager.matchFactoryPreset();
        return;
    }

    if (windowMode == WindowMode::resizable)
    {
        editorWidth = juce::jlimit (minWidth, maxWidth, (int) kitTree.getProperty (ids::editorWidth, baseWidth));
        editorHeight = juce::jlimit (minHeight, maxHeight, (int) kitTree.getProperty (ids::editorHeight, baseHeight));
    }

    if (windowMode == WindowMode::zoom)
    {
        const int stored = kitTree.getProperty (ids::zoom, 100);
        zoom = (stored == 150 || stored == 200) ? stored : 100;
    }

    // Read before taking the lock: the tree reading works on the parameters' ranges only.
    const auto slotFrom = [this, &kitTree] (const juce::Identifier& type) -> std::optional<ExactValues> {
        const auto slotTree = kitTree.getChildWithName (type);
        if (! slotTree.isValid())
            return std::nullopt;
        return exactFromTree (processor, slotTree);
    };
    auto a = slotFrom (ids::slotA);
    auto b = slotFrom (ids::slotB);
    {
        const juce::ScopedLock scope (abLock);
        activeSlot = (int) kitTree.getProperty (ids::activeSlot, 0) > 0 ? 1 : 0;
        slots = { std::move (a), std::move (b) };
    }

    history.clear();
    restorePreset (kitTree.getProperty (ids::preset).toString());
}

void Kit::restorePreset (const juce::String& name)
{
    std::optional<Snapshot> baseline;
    if (name.isNotEmpty())
    {
        if (auto preset = manager.readPreset (name))
        {
            if (auto* extras = dynamic_cast<PresetExtras*> (&processor))
                extras->adjustPresetValues (preset->extras, preset->values);
            baseline = manager.asLoaded (preset->values);
        }
    }

    // Under the name the preset list shows: a state's name may carry blanks and characters that
    // finding the file ignores, which would be written out again, at more bytes, by every save.
    const juce::ScopedLock scope (manager.lock);
    manager.currentName = baseline ? PresetManager::cleanName (name) : juce::String();
    manager.loadedSnapshot = std::move (baseline);
}
} // namespace quv
