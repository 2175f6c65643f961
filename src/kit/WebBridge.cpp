/*
 * Connects the plug-in's embedded web page to the kit. Page calls arrive as named native
 * functions, pass an argument check, run against the kit and complete with a state object, which
 * carries an "error" text when the call was refused or failed. In the other direction, poll()
 * pushes the same state object as an event whenever its JSON text has changed. Both paths build it
 * from a cached preset list, so answering or polling reads no preset folder; the list is read
 * again only on "quv_kitState", a save or a delete.
 */
#include "kit/WebBridge.h"

#include "QuvWebUi.h"
#include "kit/EditorSize.h"
#include "kit/Launcher.h"
#include "kit/NativeArguments.h"

#include <utility>

namespace quv
{
namespace
{
// Shown as the page's version; the kit's own.
const juce::String kitVersion { "1.0.0" };

// The switch leaves resizable to the final return, so a value outside the enum also gives
// "resizable" and no path ends without a text.
juce::String windowModeText (WindowMode mode)
{
    switch (mode)
    {
        case WindowMode::zoom: return "zoom";
        case WindowMode::fixed: return "fixed";
        case WindowMode::resizable: break;
    }
    return "resizable";
}
} // namespace

WebBridge::WebBridge (Kit& k, juce::AudioProcessor& p, juce::AudioProcessorEditor& e)
    : kit (k), processor (p), editor (e), presets (k.manager.list())
{
}

// Serves the one embedded page under its two paths; any other path, or a missing resource, gives
// none. The bytes are copied into the returned resource.
std::optional<juce::WebBrowserComponent::Resource> WebBridge::pageResource (const juce::String& path)
{
    if (path != "/" && path != "/index.html")
        return std::nullopt;

    int size = 0;
    const auto* bytes = QuvWebUi::getNamedResource ("index_html", size);
    if (bytes == nullptr)
        return std::nullopt;

    const auto* first = reinterpret_cast<const std::byte*> (bytes);
    return juce::WebBrowserComponent::Resource { { first, first + size }, "text/html" };
}

// Each body returns a void var to mean "answer with the current state"; save and delete build
// their own answer because it may carry an error. The lambdas capture this, so the bridge must
// outlive the browser made from these options.
juce::WebBrowserComponent::Options WebBridge::addTo (juce::WebBrowserComponent::Options options)
{
    const juce::String presetName { "This action takes one preset name." };

    options = options.withResourceProvider (&WebBridge::pageResource);
    options = action (std::move (options), "quv_kitState", noArguments ([this] {
        presets = kit.manager.list();
        return juce::var();
    }));
    options = action (std::move (options), "quv_loadPreset", oneText (presetName, [this] (const juce::String& name) {
        kit.loadPreset (name);
        return juce::var();
    }));
    options = action (std::move (options), "quv_stepPreset", wholeNumbers (1, [this] (const std::vector<int>& step) {
        stepPreset (step[0]);
        return juce::var();
    }));
    options = action (std::move (options), "quv_savePreset", oneText (presetName, [this] (const juce::String& name) {
        return refreshAfter (kit.manager.save (name));
    }));
    options = action (std::move (options), "quv_deletePreset", oneText (presetName, [this] (const juce::String& name) {
        return refreshAfter (kit.manager.deleteUserPreset (name));
    }));
    options = action (std::move (options), "quv_revealPresets", noArguments ([this] {
        const auto folder = kit.manager.userDirectory();
        // Listing presets creates no folder, so before the first save there may be none to open.
        folder.createDirectory();
        Launcher::open (folder.getFullPathName());
        return juce::var();
    }));
    options = action (std::move (options), "quv_undo", noArguments ([this] {
        kit.history.undo();
        return juce::var();
    }));
    options = action (std::move (options), "quv_redo", noArguments ([this] {
        kit.history.redo();
        return juce::var();
    }));
    options = action (std::move (options), "quv_toggleAb", noArguments ([this] {
        kit.toggleAb();
        return juce::var();
    }));
    options = action (std::move (options), "quv_copyAb", noArguments ([this] {
        kit.copyAb();
        return juce::var();
    }));
    options = action (std::move (options), "quv_resetParam",
                      oneText ("This action takes one parameter id.", [this] (const juce::String& id) {
                          resetParameter (id);
                          return juce::var();
                      }));
    options = action (std::move (options), "quv_setEditorSize", wholeNumbers (2, [this] (const std::vector<int>& size) {
        setEditorSize (size[0], size[1]);
        return juce::var();
    }));
    return action (std::move (options), "quv_setZoom", wholeNumbers (1, [this] (const std::vector<int>& percent) {
        setZoom (percent[0]);
        return juce::var();
    }));
}

juce::WebBrowserComponent::Options WebBridge::action (juce::WebBrowserComponent::Options options,
                                                      const juce::Identifier& name, Function function)
{
    return options.withNativeFunction (name, [this, function = std::move (function)] (
                                                 const juce::Array<juce::var>& args,
                                                 juce::WebBrowserComponent::NativeFunctionCompletion complete) {
        // The state is built after the function has run, so the page gets the effect of its own
        // call in the reply.
        const auto answer = function (args);
        complete (answer.isVoid() ? state() : answer);
    });
}

WebBridge::Function WebBridge::noArguments (std::function<juce::var()> body)
{
    return [this, body = std::move (body)] (const juce::Array<juce::var>& args) {
        return args.isEmpty() ? body() : stateWithError ("This action takes no arguments.");
    };
}

WebBridge::Function WebBridge::oneText (const juce::String& refusal, std::function<juce::var (const juce::String&)> body)
{
    return [this, refusal, body = std::move (body)] (const juce::Array<juce::var>& args) {
        const auto text = arguments::oneText (args);
        return text ? body (*text) : stateWithError (refusal);
    };
}

// The bodies index the vector unchecked, up to size[1] for the editor size, so count must cover
// every index a body uses.
WebBridge::Function WebBridge::wholeNumbers (int count, std::function<juce::var (const std::vector<int>&)> body)
{
    return [this, count, body = std::move (body)] (const juce::Array<juce::var>& args) {
        const auto numbers = arguments::wholeNumbers (args, count);
        return numbers ? body (*numbers) : stateWithError ("This action takes whole numbers.");
    };
}

juce::var WebBridge::state() const
{
    juce::Array<juce::var> list;
    for (const auto& info : presets)
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("name", info.name);
        entry->setProperty ("factory", info.factory);
        list.add (juce::var (entry.release()));
    }

    juce::String current;
    bool modified = false;
    {
        // The baseline is the reference of the comparison: its tolerance follows the preset's values.
        const juce::ScopedLock scope (kit.manager.lock);
        current = kit.manager.currentName;
        modified = kit.manager.loadedSnapshot.has_value()
                   && ! snapshotsMatch (*kit.manager.loadedSnapshot, captureSnapshot (processor));
    }

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("presets", list);
    object->setProperty ("current", current);
    object->setProperty ("modified", modified);
    // The remaining entries are read outside the preset lock, which guards only the current name
    // and its baseline.
    object->setProperty ("canUndo", kit.history.canUndo());
    object->setProperty ("canRedo", kit.history.canRedo());
    object->setProperty ("ab", kit.isB() ? "B" : "A");
    object->setProperty ("windowMode", windowModeText (kit.windowMode));
    object->setProperty ("zoom", kit.zoom.load());
    object->setProperty ("version", kitVersion);
    object->setProperty ("name", kit.manager.product);
    return juce::var (object.release());
}

// An empty error adds no property, so a successful result gives the plain state.
juce::var WebBridge::stateWithError (const juce::String& error) const
{
    auto answer = state();
    if (error.isNotEmpty())
        answer.getDynamicObject()->setProperty ("error", error);
    return answer;
}

juce::var WebBridge::refreshAfter (const juce::Result& result)
{
    // Read again on failure too, so the reply lists what the folder holds now.
    presets = kit.manager.list();
    return stateWithError (result.getErrorMessage());
}

void WebBridge::poll()
{
    if (browser == nullptr)
        return;

    const auto current = state();
    // The comparison is on text, since two separately built objects would not compare equal.
    // Replies to page calls do not update lastStateJson, so a change made by a call is also sent
    // by the next poll.
    auto text = juce::JSON::toString (current, true);
    if (text == lastStateJson)
        return;

    lastStateJson = std::move (text);
    browser->emitEventIfBrowserIsVisible ("quv_kitState", current);
}

void WebBridge::stepPreset (int step)
{
    // Taken before any load, so the history entry can lead back to the sound as it was.
    auto before = captureExact (processor);

    const auto list = kit.manager.list();
    const auto count = (int) list.size();
    if (count == 0)
        return;

    juce::String current;
    {
        const juce::ScopedLock scope (kit.manager.lock);
        current = kit.manager.currentName;
    }

    // The last match wins: user presets follow the factory ones in the list, and a user file is
    // also what load() prefers for a shared name. It stays -1 when no listed preset is current.
    int last = -1;
    for (int i = 0; i < count; ++i)
        if (list[(size_t) i].name == current)
            last = i;

    // 64-bit, so a step near the int limits wraps instead of overflowing.
    const auto wrap = [count] (juce::int64 index) { return (int) (((index % count) + count) % count); };
    const int direction = step < 0 ? -1 : 1;
    // With no current preset, a positive step starts at the first entry, and zero or a negative
    // one at the last.
    int candidate = last < 0 ? (step < 1 ? count - 1 : 0) : wrap ((juce::int64) last + step);

    // Back at the current preset means nothing loadable was found (or the step was a whole turn).
    for (int tries = 1; candidate != last; ++tries)
    {
        // A preset that fails to load is passed over one entry at a time in the step's direction,
        // whatever the step's size.
        if (kit.manager.load (list[(size_t) candidate].name))
        {
            kit.history.record (std::move (before), captureExact (processor));
            return;
        }
        // Without a current preset, candidate never equals -1, so this count is what ends the loop
        // when nothing loads.
        if (tries == count)
            return;
        candidate = wrap (candidate + direction);
    }
}

// An id that names no parameter changes nothing, and the page still gets the state back.
void WebBridge::resetParameter (const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->paramID != id)
            continue;

        // One gesture, so the history makes the reset one undo step.
        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (ranged->getDefaultValue());
        ranged->endChangeGesture();
    }
}

// The page may ask for any size; each side is clamped to the kit's limits on its own, and other
// window modes ignore the request.
void WebBridge::setEditorSize (int newWidth, int newHeight)
{
    if (kit.windowMode != WindowMode::resizable)
        return;
    editor.setSize (juce::jlimit (kit.minWidth, kit.maxWidth, newWidth),
                    juce::jlimit (kit.minHeight, kit.maxHeight, newHeight));
}

void WebBridge::setZoom (int percent)
{
    if (kit.windowMode != WindowMode::zoom || (percent != 100 && percent != 150 && percent != 200))
        return;
    // Stores the new zoom and fetches the old one in a single step; an unchanged zoom causes no
    // resize. The store comes first, so targetSize() is given a kit that already holds the new
    // percentage.
    if (kit.zoom.exchange (percent) == percent)
        return;
    EditorSize::resizeTo (kit, editor, EditorSize::targetSize (kit));
}
} // namespace quv
