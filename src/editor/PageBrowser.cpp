#include "editor/PageBrowser.h"

#include "editor/PageMessage.h"

#include <dlfcn.h>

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
} // namespace

PageBrowser::PageBrowser (const Options& options)
    : juce::WebBrowserComponent (options)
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
    return velmo::readablePageMessage (json);
}
