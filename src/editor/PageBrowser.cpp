#include "editor/PageBrowser.h"

#include "editor/NativeAnswer.h"
#include "editor/PageMessage.h"

#include <dlfcn.h>

#include <memory>

namespace
{
// JUCE loads the web-view libraries into this process when the first browser is made and closes
// them when its last user goes. A thread the JavaScript engine started here can still be running
// then, and crashes once its code is unmapped (seen at exit, in about one run in four). Marked as
// never to be unloaded, they stay mapped until the process ends; libraries JUCE didn't load are
// left alone.
void keepWebViewLibrariesLoaded()
{
    for (const auto* name : { "libwebkit2gtk-4.1.so", "libjavascriptcoregtk-4.1.so", "libsoup-3.0.so",
                              "libwebkit2gtk-4.0.so", "libjavascriptcoregtk-4.0.so", "libsoup-2.4.so",
                              "libgtk-3.so", "libglib-2.0.so" })
        dlopen (name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

std::set<juce::String> namesOf (const juce::WebBrowserComponent::Options& options)
{
    std::set<juce::String> names;
    for (const auto& function : options.getNativeFunctions())
        names.insert (function.first.toString());
    return names;
}
} // namespace

PageBrowser::PageBrowser (const Options& options)
    : juce::WebBrowserComponent (options), functionNames (namesOf (options))
{
    keepWebViewLibrariesLoaded();
}

bool PageBrowser::isAllowed (const juce::String& url)
{
    const auto& root = getResourceProviderRoot();
    return url == root || url == root + "index.html" || url == "about:blank";
}

bool PageBrowser::pageAboutToLoad (const juce::String& newURL)
{
    if (! isAllowed (newURL))
        return false;

    if (onPageLeaving)
        onPageLeaving();

    return true;
}

void PageBrowser::newWindowAttemptingToLoad (const juce::String&)
{
}

bool PageBrowser::pageLoadHadNetworkError (const juce::String&)
{
    return false;
}

void PageBrowser::webViewProcessEnded()
{
    if (onPageStopped)
        onPageStopped();
}

juce::String PageBrowser::messageFromPage (const juce::String& json)
{
    auto message = velmo::readablePageMessage (json, functionNames);
    if (message.refusedCall)
    {
        // The completion JUCE sends for a call its function has answered.
        auto completion = std::make_unique<juce::DynamicObject>();
        completion->setProperty ("promiseId", *message.refusedCall);
        completion->setProperty ("result", velmo::errorAnswer ("the editor has no such action, or it was not given a list of arguments"));
        emitEventIfBrowserIsVisible ("__juce__complete", juce::var (completion.release()));
    }
    return message.json;
}
