#include "plugin/PluginProcessor.h"

#include "kit/ValueText.h"
#include "kit/XmlReading.h"
#include "plugin/StateBlock.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace
{
// The saved state's child that names the layers' patches, and its one property.
const juce::Identifier patchStateType { "Velmo24Patches" };
const juce::Identifier noteProperty { "note" };

// The parameter state's own names for its children.
const juce::Identifier paramType { "PARAM" };
const juce::Identifier paramId { "id" };
const juce::Identifier paramValue { "value" };

const char* const patchIds[] = { "patch_a", "patch_b" };

// What a restore makes of a block's tree before anything changes.
struct RestoredState
{
    // The tree for the parameter state: the root's type as the state has it (a root read in
    // another letter case is saved in the state's own case from then on), one "PARAM" child per
    // id, and every other child but the kit's and the patch children.
    juce::ValueTree parameters;
    juce::ValueTree kit;     // the first "QuvKit" child; invalid when there is none
    juce::String noteText;   // the first patch child's note; "" when there is none
    // Per id, the plain value of its first "PARAM" child; none when that child has no "value".
    std::map<juce::String, std::optional<float>> values;
};

// The tree of a state's XML, taking the attributes out of it. JUCE's own conversion decodes an
// attribute whose name begins with "base64:" into binary data of the size its text claims, which
// a block can set to gigabytes or to a size no allocation meets; here every attribute stays the
// text it is and is saved as it came. JUCE finds attribute i by walking the i before it, so each
// is read as the first and then removed: every attribute is visited once. The reader has already
// refused documents nested too deep or with more attributes on an element than quv::maxXmlAttributes.
juce::ValueTree treeFrom (juce::XmlElement& xml)
{
    juce::ValueTree tree (xml.getTagName());
    while (xml.getAttributeName (0).isNotEmpty())
    {
        const juce::Identifier name (xml.getAttributeName (0));
        tree.setProperty (name, xml.getAttributeValue (0), nullptr);
        xml.removeAttribute (name);
    }
    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeFrom (*child), nullptr);
    return tree;
}

// Every "value" is read by the preset files' rule, so a parameter and the host only ever see
// finite values. Of several "PARAM" children with one id, or several kit or patch children, the
// first counts and the others are dropped: kept, they would be saved again (a "PARAM" with a
// stale value, since the parameter state writes into one child per id only; a kit or patch
// child ahead of the fresh ones that every save appends) and would win at the next restore.
RestoredState splitState (juce::XmlElement& root, const juce::Identifier& stateType)
{
    auto parsed = treeFrom (root);
    RestoredState restored { juce::ValueTree (stateType), {}, {}, {} };
    restored.parameters.copyPropertiesFrom (parsed, nullptr);

    // Detached from the end, where a removal moves nothing.
    std::vector<juce::ValueTree> children;
    children.reserve ((size_t) parsed.getNumChildren());
    for (int i = parsed.getNumChildren(); --i >= 0;)
    {
        children.push_back (parsed.getChild (i));
        parsed.removeChild (i, nullptr);
    }
    std::reverse (children.begin(), children.end());

    bool patchesTaken = false;
    for (auto& child : children)
    {
        if (child.hasType (quv::ids::kit))
        {
            if (! restored.kit.isValid())
                restored.kit = child;
            continue;
        }

        if (child.hasType (patchStateType))
        {
            if (! patchesTaken)
                restored.noteText = child[noteProperty].toString();
            patchesTaken = true;
            continue;
        }

        if (child.hasType (paramType))
        {
            const auto id = child[paramId].toString();
            if (restored.values.count (id) != 0)
                continue;

            std::optional<float> value;
            if (child.hasProperty (paramValue))
            {
                value = quv::valueFromText (child[paramValue].toString());
                child.setProperty (paramValue, *value, nullptr);
            }
            restored.values.emplace (id, value);
        }

        restored.parameters.appendChild (child, nullptr);
    }

    return restored;
}

// What a state keeps of its own: the "PARAM" children of the processor's parameters with their
// "id" and "value", the patch child and the kit's child. Whatever else a restored state brought
// (attributes, children) goes.
void keepOwnParts (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    state.removeAllProperties (nullptr);
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);
        if (child.hasType (patchStateType) || child.hasType (quv::ids::kit))
            continue;

        if (! child.hasType (paramType) || parameters.getParameter (child[paramId].toString()) == nullptr)
        {
            state.removeChild (i, nullptr);
            continue;
        }

        child.removeAllChildren (nullptr);
        for (int p = child.getNumProperties(); --p >= 0;)
            if (const auto name = child.getPropertyName (p); name != paramId && name != paramValue)
                child.removeProperty (name, nullptr);
    }
}

// Brings every ranged parameter to its restored value, or to its default when the block has
// none for it; the host hears only of changes above 1e-6.
void applyValues (juce::AudioProcessor& processor, const std::map<juce::String, std::optional<float>>& values)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto found = values.find (ranged->paramID);
        const bool hasValue = found != values.end() && found->second.has_value();
        const float target = hasValue ? ranged->convertTo0to1 (*found->second) : ranged->getDefaultValue();

        if (std::abs (ranged->getValue() - target) > 1e-6f)
            ranged->setValueNotifyingHost (target);
    }
}
} // namespace

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    patchLoader.getPatchNames(); // scans the folder first when that has not happened yet
    juce::ValueTree patches (patchStateType);
    patches.setProperty (noteProperty, patchNoteFor (patchLoader, requestedSlot (0), requestedSlot (1)), nullptr);
    state.appendChild (patches, nullptr);

    kit.writeState (state);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);

    // What a restored state brought from elsewhere is saved as it came, but can come out longer
    // than it went in (letters written as references), and a restore reads no more than the
    // reader's limit: rather than a state that cannot come back, one without those parts.
    if (destData.getSize() > quv::maxXmlBytes + 9)
    {
        keepOwnParts (state, parameters);
        if (auto xml = state.createXml())
            copyXmlToBinary (*xml, destData);
    }
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto stateType = parameters.state.getType();
    const auto root = velmo::readStateBlock (data, sizeInBytes, stateType.toString());
    if (root == nullptr)
        return;

    const auto restored = splitState (*root, stateType);
    const auto note = velmo::patchNote::readNote (restored.noteText);

    parameters.replaceState (restored.parameters);
    applyValues (*this, restored.values);

    // Each layer whose note names a patch: an installed one moves the layer's patch parameter
    // to its slot, a missing one is remembered with the slot the parameter keeps. The names are
    // looked up before noticeLock and the host is told after it, since that lock is a leaf.
    const auto names = patchLoader.getPatchNames();
    const std::array<juce::String, 2> wanted { note.patchA, note.patchB };
    const std::array<int, 2> found { velmo::patchNote::findSlot (wanted[0], names),
                                     velmo::patchNote::findSlot (wanted[1], names) };
    std::array<int, 2> moves { -1, -1 };
    {
        const juce::ScopedLock lock (noticeLock);
        for (size_t layer = 0; layer < 2; ++layer)
        {
            rememberedNames[layer] = {};
            if (wanted[layer].isEmpty())
                continue;

            const int current = requestedSlot ((int) layer);
            if (found[layer] < 0)
                rememberedNames[layer] = { wanted[layer], current };
            else if (found[layer] != current)
                moves[layer] = found[layer];
        }
    }

    for (size_t layer = 0; layer < 2; ++layer)
        if (auto* parameter = parameters.getParameter (patchIds[layer]); parameter != nullptr && moves[layer] >= 0)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) moves[layer]));

    kit.restoreState (restored.kit);
    patchLoader.loadNow();
}
