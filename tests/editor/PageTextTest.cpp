#include "EditorWindow.h"

#include <QuvWebUi.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Texts on their way into the built page and out of it, in the real web view. JUCE writes an
// event's JSON into a script and the page's calls into messages; no character may be lost or
// altered on either road. The built page is served by a web view of the test's own, so that a
// native function can give back what it was given.
namespace
{
const juce::String tricky = juce::CharPointer_UTF8 ("a \"quote\", a 'quote', a backslash \\, </script>, "
                                                    "a line\xe2\x80\xa8separator, \xc3\xa4\xc3\xb6\xc3\xbc \xc3\x9f \xc3\xa9 "
                                                    "\xe6\x97\xa5\xe6\x9c\xac");

// The text's code points as a JSON array: how texts cross in this test where it isn't the road
// under test.
juce::String codePoints (const juce::String& text)
{
    juce::StringArray codes;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        codes.add (juce::String ((int) *p));
    return "[" + codes.joinIntoString (",") + "]";
}

// A web view of the test's own on the built page, with one native function that answers what it
// was given; one for the suite.
class PageTextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The page marks itself ready once the plug-in has answered its start-up questions; here
        // each answers nothing, as a plug-in that knows nothing yet.
        auto options = juce::WebBrowserComponent::Options {};
        for (const auto* question : { "velmo_get_patches", "velmo_get_outline", "velmo_get_messages" })
            options = options.withNativeFunction (question, [] (const juce::Array<juce::var>&, auto complete) { complete (juce::var()); });
        browser = std::make_unique<juce::WebBrowserComponent> (
            options
                .withNativeIntegrationEnabled()
                .withResourceProvider ([] (const juce::String& path) -> std::optional<juce::WebBrowserComponent::Resource> {
                    int size = 0;
                    const auto* page = QuvWebUi::getNamedResource ("index_html", size);
                    if (path != "/" || page == nullptr)
                        return std::nullopt;
                    const auto* bytes = reinterpret_cast<const std::byte*> (page);
                    return juce::WebBrowserComponent::Resource { { bytes, bytes + size }, "text/html" };
                })
                .withNativeFunction ("probe_echo", [] (const juce::Array<juce::var>& arguments, auto complete) {
                    echoed = arguments[0];
                    complete (echoed);
                }));
        browser->setSize (936, 560);
        browser->addToDesktop (0);
        browser->setVisible (true);
        browser->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
        ready = fixtures::waitForPageReady (*browser);
    }

    // A web view whose owner dies keeps spinning: the test closes it.
    static void TearDownTestSuite() { browser.reset(); }

    void SetUp() override { ASSERT_TRUE (ready) << "the page never marked itself ready"; }

    static juce::var evaluate (const juce::String& script) { return fixtures::evaluateIn (*browser, script); }

    // What the page holds in a global, as code points.
    static juce::String codePointsOf (const juce::String& global)
    {
        return evaluate ("JSON.stringify (Array.from (" + global + ", (c) => c.codePointAt (0)))").toString();
    }

    static inline juce::var echoed;
    static inline std::unique_ptr<juce::WebBrowserComponent> browser;
    static inline bool ready = false;
};

TEST_F (PageTextTest, AnEventsTextReachesItsListenerUnchanged)
{
    evaluate ("window.__got = []; window.__JUCE__.backend.addEventListener ('probe_text', (text) => window.__got.push (text)); 0");
    browser->emitEventIfBrowserIsVisible ("probe_text", tricky);
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return evaluate ("window.__got.length").toString() == "1"; }));
    EXPECT_EQ (codePointsOf ("window.__got[0]"), codePoints (tricky));
}

TEST_F (PageTextTest, ATextGoesToANativeFunctionAndComesBackUnchanged)
{
    evaluate ("window.__sent = String.fromCodePoint (..." + codePoints (tricky) + ");"
              "Juce.getNativeFunction ('probe_echo') (window.__sent).then ((answer) => window.__back = answer); 0");
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return evaluate ("typeof window.__back").toString() == "string"; }));
    EXPECT_EQ (echoed.toString(), tricky);
    EXPECT_EQ (codePointsOf ("window.__back"), codePoints (tricky));
}
} // namespace
