#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <set>

// The editor's web view, kept on the plug-in's own page: it loads only the page the resource
// provider serves, opens no windows and never shows an error page of its own.
//
// Threads: the message thread (JUCE calls every override there).
class PageBrowser : public juce::WebBrowserComponent
{
public:
    explicit PageBrowser (const Options& options);

    // Only the provider's root, the root plus "index.html" and "about:blank" (which JUCE loads
    // before anything else on Linux). Every allowed load first calls onPageLeaving.
    bool pageAboutToLoad (const juce::String& newURL) override;

    // Opens nothing.
    void newWindowAttemptingToLoad (const juce::String& newURL) override;

    // False: JUCE would otherwise navigate to a data: page that shows the error.
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;

    // What JUCE parses of each message from the page (readablePageMessage): too deep a message,
    // or one of a shape JUCE's handling cannot take, is dropped, and a string JUCE cannot read
    // becomes null. A native call refused here is answered at once, as JUCE answers a call, with
    // an error object.
    juce::String messageFromPage (const juce::String& json) override;

    // Calls onPageStopped.
    void webViewProcessEnded() override;

    // Whether the web view may load this address.
    static bool isAllowed (const juce::String& url);

    // Called before the current page goes (a reload, the blank page while hidden).
    std::function<void()> onPageLeaving;

    // Called once the web view's process has ended while this browser lives (the system killed
    // it, say): the page has gone for good, and nothing sent to it arrives. The browser shows no
    // window of that process any more.
    std::function<void()> onPageStopped;

private:
    // The names of the native functions the options register.
    const std::set<juce::String> functionNames;
};
