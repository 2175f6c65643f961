#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace velmo
{
// One of the product's native functions: the page's arguments in, the answer out.
using ProductFunction = std::function<juce::var (const juce::Array<juce::var>&)>;

// The handler JUCE calls for a product function: it completes the page's call at once, on the
// message thread, with what body answers. No exception crosses into JUCE: a throw (running out of
// memory included) answers an error object instead.
juce::WebBrowserComponent::NativeFunction answerAtOnce (ProductFunction body);

// The answer to a call that failed: an object whose one property "error" holds text.
juce::var errorAnswer (const juce::String& text);
} // namespace velmo
