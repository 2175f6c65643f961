#include "EditorFixtures.h"

#include <memory>
#include <vector>

namespace
{
using editortest::TestEditor;

// A test editor in a window of its own on the (Xvfb) desktop, polled on a clock the test sets.
// The clock starts just before the 32-bit counter wraps, so every wait here crosses the wrap.
struct EditorSizeTest : editortest::ProcessorFixture
{
    void open()
    {
        editor = std::make_unique<TestEditor> (processor);
        editor->size.clockMs = [this] { return now; };
    }

    void show()
    {
        editor->setVisible (true);
        editor->addToDesktop (0);
    }

    void pollAt (juce::uint32 ms)
    {
        now = start + ms;
        editor->size.poll();
    }

    // Zooms as the page does, through the kit's native function.
    void zoomTo (int percent)
    {
        quv::WebBridge bridge (kit, processor, *editor);
        const auto functions = bridge.addTo ({}).getNativeFunctions();
        functions.at ("quv_setZoom") ({ percent }, [] (juce::var) {});
    }

    const juce::uint32 start = 0xffffff80u;
    juce::uint32 now = start;
    std::unique_ptr<TestEditor> editor;
};

TEST_F (EditorSizeTest, ZoomOpensAtItsSizeAndSetsAnEarlyHostResizeBackOnce)
{
    kit.zoom = 150;
    open();
    EXPECT_EQ (editor->extent(), juce::Point (1404, 840));
    EXPECT_FALSE (editor->isResizable());

    show();
    ASSERT_TRUE (editor->isShowing());
    pollAt (0);
    editor->setSize (1000, 700);
    pollAt (199);
    EXPECT_EQ (editor->extent(), juce::Point (1000, 700));
    EXPECT_FALSE (editor->size.isDone());

    pollAt (200);
    EXPECT_EQ (editor->extent(), juce::Point (1404, 840));
    EXPECT_TRUE (editor->size.isDone());

    editor->setSize (1200, 800);
    pollAt (300);
    pollAt (5000);
    EXPECT_EQ (editor->extent(), juce::Point (1200, 800));
}

// A plug-in wrapper's window in a host that sizes it as it likes, JUCE's LV2 wrapper's way: each
// new size of the editor is asked of the host and taken by the window, and every size the window
// is given is handed to the editor through its constrainer.
struct HostWindow : juce::Component, juce::ComponentListener
{
    explicit HostWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        editor.addComponentListener (this);
    }

    ~HostWindow() override
    {
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (! wasResized || answering)
            return;
        asked.push_back ({ editor.getWidth(), editor.getHeight() });
        setSize (editor.getWidth(), editor.getHeight());
    }

    void resized() override
    {
        const juce::ScopedValueSetter<bool> scope (answering, true);
        editor.setBoundsConstrained (getLocalBounds());
    }

    juce::AudioProcessorEditor& editor;
    std::vector<juce::Point<int>> asked;
    bool answering = false;
};

// jalv keeps its window at the larger size after a zoom out; other hosts may give any size.
TEST_F (EditorSizeTest, ZoomAsksTheHostForItsSizeAndKeepsItWhateverSizeTheHostGives)
{
    open();
    HostWindow window (*editor);
    const struct
    {
        int percent;
        juce::Point<int> hostSize;
    } steps[] = {
        { 150, { 1404, 840 } }, { 100, { 1404, 840 } }, { 200, { 1000, 700 } }, { 150, { 700, 400 } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.percent);
        const juce::Point size { 936 * step.percent / 100, 560 * step.percent / 100 };
        window.asked.clear();
        zoomTo (step.percent);
        EXPECT_EQ (window.asked, std::vector { size });

        window.setSize (step.hostSize.x, step.hostSize.y);
        EXPECT_EQ (editor->extent(), size);
        EXPECT_FALSE (editor->isResizable());
    }
}

TEST_F (EditorSizeTest, NeverShownNeverReapplies)
{
    const struct
    {
        const char* what;
        bool visible, onDesktop;
    } cases[] = { { "hidden, no window", false, false }, { "visible, no window", true, false }, { "hidden window", false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        open();
        editor->setVisible (c.visible);
        if (c.onDesktop)
            editor->addToDesktop (0);
        editor->setSize (1000, 700);
        for (const juce::uint32 ms : { 0u, 300u, 10000u })
            pollAt (ms);
        EXPECT_EQ (editor->extent(), juce::Point (1000, 700));
        EXPECT_FALSE (editor->size.isDone());
    }
}

TEST_F (EditorSizeTest, ResizableOpensAtTheStoredSizeAndStoresHostResizesOnlyAfterward)
{
    kit.windowMode = quv::WindowMode::resizable;
    kit.editorWidth = 700;
    kit.editorHeight = 400;
    open();
    EXPECT_EQ (editor->extent(), juce::Point (700, 400));
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (editor->resizableCorner, nullptr);
    ASSERT_NE (editor->getConstrainer(), nullptr);
    EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 520);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 340);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 1600);
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 1000);

    show();
    pollAt (0);
    editor->setSize (900, 600);
    pollAt (100);
    EXPECT_EQ (kit.editorWidth.load(), 700);
    EXPECT_EQ (kit.editorHeight.load(), 400);

    pollAt (250);
    EXPECT_EQ (editor->extent(), juce::Point (700, 400));

    const struct
    {
        juce::Point<int> hostSize, stored;
    } resizes[] = { { { 2000, 300 }, { 1600, 340 } }, { { 800, 500 }, { 800, 500 } }, { { 100, 1200 }, { 520, 1000 } } };
    for (const auto& r : resizes)
    {
        editor->setSize (r.hostSize.x, r.hostSize.y);
        EXPECT_EQ (juce::Point (kit.editorWidth.load(), kit.editorHeight.load()), r.stored);
    }
}

TEST_F (EditorSizeTest, ARestoredZoomResizesAnOpenEditorAtTheNextPoll)
{
    open();
    show();
    pollAt (0);
    pollAt (200);
    ASSERT_TRUE (editor->size.isDone());
    EXPECT_EQ (editor->extent(), juce::Point (936, 560));

    juce::ValueTree state (quv::ids::kit);
    state.setProperty (quv::ids::zoom, 200, nullptr);
    kit.restoreState (state);
    editor->resizes = 0;
    pollAt (300);
    EXPECT_EQ (editor->extent(), juce::Point (1872, 1120));
    EXPECT_EQ (editor->resizes, 1);

    // Once: a host resize afterwards stays.
    editor->setSize (1000, 700);
    pollAt (400);
    EXPECT_EQ (editor->extent(), juce::Point (1000, 700));
}
} // namespace
