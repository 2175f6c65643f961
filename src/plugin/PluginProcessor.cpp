#include "plugin/PluginProcessor.h"

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", params::createLayout (makePatchText()))
{
    for (size_t i = 0; i < rawValueIds.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue (rawValueIds[i]);
}

PluginProcessor::~PluginProcessor()
{
    loaderForText.exchange (nullptr);
}

params::PatchText PluginProcessor::makePatchText()
{
    // Until the patch loader exists the texts fall back to plain slot numbers.
    params::PatchText text;
    text.toText = [this] (int, int value) -> juce::String {
        if (loaderForText.load() == nullptr)
            return juce::String (value);
        return juce::String (value);
    };
    text.fromText = [this] (const juce::String&) -> int {
        if (loaderForText.load() == nullptr)
            return -1;
        return -1;
    };
    return text;
}

const juce::String PluginProcessor::getName() const { return "velmo24"; }
bool PluginProcessor::acceptsMidi() const { return true; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }
bool PluginProcessor::hasEditor() const { return true; }
void PluginProcessor::releaseResources() {}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto main = layout.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layout.outputBuses.getReference (0);
    return main.isDisabled() || main == juce::AudioChannelSet::stereo();
}

void PluginProcessor::prepareToPlay (double sampleRate, int)
{
    prepareControls (sampleRate);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }

int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return "Init"; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
