/*
 * Wraps a product function in the handler JUCE calls, so that the page's call is completed with
 * either the function's result or an error object.
 */
#include "editor/NativeAnswer.h"

#include "editor/WindowPayloads.h"

#include <new>

namespace velmo
{
namespace
{
juce::var answerOf (const ProductFunction& body, const juce::Array<juce::var>& arguments)
{
    try
    {
        return body (arguments);
    }
    catch (const std::bad_alloc&)
    {
        return errorAnswer ("there was not enough memory for this action");
    }
    catch (...)
    {
        return errorAnswer ("this action failed");
    }
}
} // namespace

juce::WebBrowserComponent::NativeFunction answerAtOnce (ProductFunction body)
{
    // The handler owns body, because JUCE runs it after this function has returned.
    return [body = std::move (body)] (const juce::Array<juce::var>& arguments,
                                      juce::WebBrowserComponent::NativeFunctionCompletion completion)
    {
        completion (answerOf (body, arguments));
    };
}

juce::var errorAnswer (const juce::String& text)
{
    return window::object ({ { "error", text } });
}
} // namespace velmo
