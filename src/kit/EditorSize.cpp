#include "kit/EditorSize.h"

namespace quv
{
namespace
{
// How long the editor shows before its size is set once more: long enough for a host to have
// sized its window, short enough not to be seen.
constexpr juce::uint32 settleMs = 200;
} // namespace

EditorSize::EditorSize (Kit& k, juce::AudioProcessorEditor& e)
    : kit (k), editor (e), appliedZoom (k.zoom.load())
{
    const auto size = targetSize (kit);
    width = size.x;
    height = size.y;
}

juce::Point<int> EditorSize::targetSize (const Kit& kit)
{
    return { kit.targetSize (kit.baseWidth, kit.editorWidth), kit.targetSize (kit.baseHeight, kit.editorHeight) };
}

void EditorSize::setUp()
{
    if (kit.windowMode == WindowMode::resizable)
    {
        editor.setResizable (true, false);
        editor.setResizeLimits (kit.minWidth, kit.minHeight, kit.maxWidth, kit.maxHeight);
    }
    else
    {
        editor.setResizable (false, false);
    }
    resizeTo (kit, editor, { width, height });
}

void EditorSize::poll()
{
    if (done)
    {
        followZoom();
        return;
    }

    if (! editor.isShowing() || ! isOnScreen())
        return;

    // Unsigned, so the difference holds across the counter's wrap (every 49.7 days).
    const auto now = clockMs();
    if (! seen)
    {
        firstShownMs = now;
        seen = true;
        return;
    }
    if (now - firstShownMs < settleMs)
        return;

    // The zoom is read before the size made from it: a restore in between is followed later.
    appliedZoom = kit.zoom.load();
    const auto size = kit.windowMode == WindowMode::resizable ? juce::Point<int> { width, height } : targetSize (kit);
    resizeTo (kit, editor, size);
    done = true;
    storeSize();
}

void EditorSize::storeSize()
{
    if (! done || kit.windowMode != WindowMode::resizable)
        return;
    kit.editorWidth = juce::jlimit (kit.minWidth, kit.maxWidth, editor.getWidth());
    kit.editorHeight = juce::jlimit (kit.minHeight, kit.maxHeight, editor.getHeight());
}

bool EditorSize::isOnScreen() const
{
    for (auto* component = static_cast<juce::Component*> (&editor); component != nullptr;
         component = component->getParentComponent())
    {
        if (! component->isOnDesktop())
            continue;

        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i) == component)
                return true;
        return false;
    }
    return false;
}

void EditorSize::resizeTo (const Kit& kit, juce::AudioProcessorEditor& editor, juce::Point<int> size)
{
    // JUCE constrains the editor's bounds as the limits are set: the editor takes the size here.
    if (kit.windowMode == WindowMode::zoom)
        editor.setResizeLimits (size.x, size.y, size.x, size.y);
    if (editor.getWidth() != size.x || editor.getHeight() != size.y)
        editor.setSize (size.x, size.y);
}

void EditorSize::followZoom()
{
    if (kit.windowMode != WindowMode::zoom)
        return;
    const auto percent = kit.zoom.load();
    if (percent == appliedZoom)
        return;
    appliedZoom = percent;
    resizeTo (kit, editor, targetSize (kit));
}
} // namespace quv
