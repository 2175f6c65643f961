#include "editor/PageBrowser.h"

PageBrowser::PageBrowser (const Options& options)
    : juce::WebBrowserComponent (options)
{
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
