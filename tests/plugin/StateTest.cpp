#include "StateFixture.h"
#include "kit/SoundFixtures.h"
#include "kit/XmlReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string_view>
#include <thread>

namespace
{
using statetest::block;
using statetest::replaced;
using statetest::textOf;
using State = statetest::StateFixture;

TEST_F (State, ARoundTripRestoresValuesNamesAndKitAndTellsTheHostNothingOnItsOwnBlock)
{
    kittest::scatterLegal (processor, 3);
    set ("patch_a", 1.0f);
    set ("patch_b", 2.0f);
    processor.kit.toggleAb();
    processor.kit.zoom = 150;
    const auto state = saved();
    EXPECT_EQ (noteOf (state), std::make_pair (juce::String ("Choir"), juce::String ("Drone")));

    {
        kittest::HostNotifications host (processor);
        restore (processor, state);
        EXPECT_EQ (host.count, 0);
    }

    PluginProcessor other { patches.get() };
    restore (other, state);
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        EXPECT_NEAR (other.parameters.getParameter (ranged->paramID)->getValue(), ranged->getValue(), 1e-6) << ranged->paramID;
    }
    EXPECT_TRUE (other.kit.isB());
    EXPECT_EQ (other.kit.zoom.load(), 150);
    // Names, kit and values alike: the restored instance saves the very same block.
    EXPECT_EQ (textOf (saved (other)), textOf (state));
}

TEST_F (State, TheBlockIsOneLineOfXmlBetweenItsLengthAndAZeroByte)
{
    // Whatever the block held before is replaced.
    juce::MemoryBlock state (100000, true);
    processor.getStateInformation (state);
    const auto size = state.getSize();
    ASSERT_GT (size, 9u);
    const auto* bytes = static_cast<const unsigned char*> (state.getData());
    EXPECT_EQ (std::string (bytes, bytes + 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = textOf (state);
    EXPECT_EQ (text.find_first_of (std::string ("\r\n\0", 3)), std::string::npos);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>", 0), 0u);

    // The parameters, then the patch note, then the kit's part, last.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.c_str()));
    ASSERT_NE (xml, nullptr);
    const int children = xml->getNumChildElements();
    ASSERT_EQ (children, PluginProcessor::numParameters + 2);
    for (int i = 0; i < PluginProcessor::numParameters; ++i)
        EXPECT_TRUE (xml->getChildElement (i)->hasTagName ("PARAM"));
    EXPECT_TRUE (xml->getChildElement (children - 2)->hasTagName ("Velmo24Patches"));
    EXPECT_TRUE (xml->getChildElement (children - 1)->hasTagName ("QuvKit"));
}

TEST_F (State, TheNoteNamesTheRequestedSlotsOrARememberedName)
{
    const struct
    {
        float a, b;
        const char* remembered; // layer A's, with slot a
        const char *nameA, *nameB;
    } cases[] = {
        { 1, 2, "", "Choir", "Drone" },
        { 1, 1, "", "Choir", "Choir" }, // layer B plays "Drone", but asks for "Choir"
        { 200, 3, "", "", "Echo" },     // no patch in slot 200
        { 2, 0, "Gone", "Gone", "Bell" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.nameA);
        set ("patch_a", c.a);
        set ("patch_b", c.b);
        {
            const juce::ScopedLock lock (processor.noticeLock);
            processor.rememberedNames[0] = { c.remembered, (int) c.a };
        }
        EXPECT_EQ (noteOf (saved()), std::make_pair (juce::String (c.nameA), juce::String (c.nameB)));
    }
}

TEST_F (State, SavingBeforeTheFirstScanScansAndNamesThePatches)
{
    PluginProcessor fresh { patches.get() };
    EXPECT_EQ (noteOf (saved (fresh)), std::make_pair (juce::String ("Bell"), juce::String ("Choir")));
}

// A patch that sorts first is installed after the save: every slot moves up by one, and the
// notes move both layers along. The host hears of the moves after noticeLock is released.
TEST_F (State, ANoteMovesThePatchParametersToTheirNamesNow)
{
    set ("patch_a", 1.0f);
    set ("patch_b", 2.0f);
    const auto state = textOf (saved());
    ASSERT_TRUE (statetest::installPatches (patches.get(), { "Aria" }));

    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        { "names as saved", state },
        { "names in another case", replaced (replaced (state, "Choir", "CHOIR"), "Drone", "drone") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginProcessor later { patches.get() };

        struct LockWatch : juce::AudioProcessorListener
        {
            explicit LockWatch (PluginProcessor& p) : processor (p) {}
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
            {
                // noticeLock is recursive, so only another thread can tell whether it is held.
                std::thread ([this] {
                    if (processor.noticeLock.tryEnter())
                        processor.noticeLock.exit();
                    else
                        ++heldDuringNotice;
                }).join();
            }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            PluginProcessor& processor;
            int heldDuringNotice = 0;
        } watch (later);

        later.addListener (&watch);
        restore (later, block (c.text));
        later.removeListener (&watch);

        EXPECT_EQ (later.requestedSlot (0), 2);
        EXPECT_EQ (later.requestedSlot (1), 3);
        EXPECT_EQ (remembered (later, 0).slot, -1);
        EXPECT_EQ (remembered (later, 1).slot, -1);
        EXPECT_EQ (watch.heldDuringNotice, 0);
    }
}

TEST_F (State, AnUninstalledNameKeepsItsSlotIsRememberedAndIsSavedAgain)
{
    set ("patch_a", 1.0f);
    set ("patch_b", 3.0f);
    restore (processor, block (replaced (textOf (saved()), "Choir", "Gone")));

    EXPECT_EQ (processor.requestedSlot (0), 1);
    EXPECT_EQ (remembered (processor, 0).name, "Gone");
    EXPECT_EQ (remembered (processor, 0).slot, 1);
    EXPECT_EQ (processor.getRememberedPatchNames()[0], "Gone");
    EXPECT_EQ (noteOf (saved()), std::make_pair (juce::String ("Gone"), juce::String ("Echo")));
}

TEST_F (State, ABlockWithoutParamChildrenGivesTheDefaultsAndItsRootMayDifferInCase)
{
    kittest::scatterParameters (processor, 4);
    restore (processor, block (R"(<?xml version="1.0" encoding="UTF-8"?> <parameters><Velmo24Patches note=""/></parameters>)"));

    for (auto* p : processor.getParameters())
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6) << p->getName (100);
    EXPECT_EQ (textOf (saved()).rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>", 0), 0u);
}

// Kept, a later child of a kind would be saved again and win at the next restore.
TEST_F (State, OfTwoChildrenOfAKindTheFirstCountsAndOnlyOneIsSavedAgain)
{
    set ("cutoff", 1000.0f);
    processor.kit.zoom = 150;
    auto text = textOf (saved());
    const auto kitAt = text.find ("<QuvKit");
    const auto kitEnd = text.find ("</Parameters>");
    const auto kitPart = text.substr (kitAt, kitEnd - kitAt);
    text = replaced (text, "<PARAM id=\"cutoff\"", "<PARAM id=\"cutoff\" value=\"500\"/><PARAM id=\"cutoff\"");
    const auto secondNote = R"(<Velmo24Patches note="{&quot;format&quot;:1,&quot;patchA&quot;:&quot;Drone&quot;}"/>)";
    text = replaced (text, "</Parameters>", replaced (kitPart, "zoom=\"150\"", "zoom=\"200\"") + secondNote + "</Parameters>");
    restore (processor, block (text));

    EXPECT_NEAR (processor.parameters.getRawParameterValue ("cutoff")->load(), 500.0f, 0.5f);
    EXPECT_EQ (processor.kit.zoom.load(), 150);
    EXPECT_EQ (processor.requestedSlot (0), 0); // "Bell", as the first note says, not "Drone"

    set ("cutoff", 700.0f);
    const auto again = juce::parseXML (juce::String::fromUTF8 (textOf (saved()).c_str()));
    std::map<juce::String, int> counts;
    for (auto* child : again->getChildIterator())
    {
        const auto key = child->getTagName() + " " + child->getStringAttribute ("id");
        ++counts[key];
        if (key == "PARAM cutoff")
        {
            EXPECT_NEAR (child->getDoubleAttribute ("value"), 700.0, 0.5);
        }
    }
    EXPECT_EQ (counts["PARAM cutoff"], 1);
    EXPECT_EQ (counts["QuvKit "], 1);
    EXPECT_EQ (counts["Velmo24Patches "], 1);
}

// Blocks of the largest text the reader takes, 1 MiB, padded between elements. Whatever such a
// block holds that the plug-in writes out again at more bytes (numbers widened, letters and
// blanks written as references, an added "value"), the state it saves next restores.
TEST_F (State, TheLargestAcceptedStateSavesToAStateThatRestores)
{
    set ("cutoff", 1000.0f);
    ASSERT_TRUE (processor.kit.manager.save ("Warm Pad").wasOk());
    const auto good = textOf (saved());
    const auto kitAt = good.find ("<QuvKit");
    const auto rootEnd = std::string_view (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters)").size();
    const std::string cutoff = R"(<PARAM id="cutoff" value="1000.0")";
    ASSERT_NE (good.find (cutoff), std::string::npos);
    const auto cutoffEnd = good.find (cutoff) + cutoff.size();

    using stateblocks::largest;
    const auto accented = [] (int) { return std::string ("\xc3\xa9"); };

    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        { "a slot of unknown ids",
          largest (good.substr (0, kitAt) + "<QuvKit preset=\"Warm Pad\"><SlotA>",
                   [] (int i) { return "<Param id=\"n" + std::to_string (i) + "\" stored=\"0.1\" position=\"0.5\"/>"; },
                   "</SlotA></QuvKit></Parameters>") },
        { "PARAM children of unknown ids",
          largest (good.substr (0, kitAt), [] (int i) { return "<PARAM id=\"n" + std::to_string (i) + "\" value=\"0.1\"/>"; },
                   good.substr (kitAt)) },
        { "a foreign element holding accented letters",
          largest (good.substr (0, kitAt) + "<Foreign text=\"", accented, "\"/>" + good.substr (kitAt)) },
        { "accented letters in an attribute of the root",
          largest (good.substr (0, rootEnd) + " text=\"", accented, std::string (1, '"').append (good, rootEnd)) },
        { "accented letters in an attribute of a parameter's child",
          largest (good.substr (0, cutoffEnd) + " text=\"", accented, std::string (1, '"').append (good, cutoffEnd)) },
        { "a preset name followed by tabs",
          largest (good.substr (0, kitAt) + "<QuvKit preset=\"Warm Pad", [] (int) { return std::string ("\t"); },
                   "\"/></Parameters>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (c.text.size(), quv::maxXmlBytes);

        PluginProcessor first { patches.get() }, second { patches.get() };
        restore (first, block (c.text));
        ASSERT_NEAR (first.parameters.getRawParameterValue ("cutoff")->load(), 1000.0f, 0.5f); // taken

        const auto again = saved (first);
        EXPECT_LE (textOf (again).size(), quv::maxXmlBytes);
        restore (second, again);
        EXPECT_NEAR (second.parameters.getRawParameterValue ("cutoff")->load(), 1000.0f, 0.5f);
        EXPECT_TRUE (textOf (saved (second)) == textOf (again)); // and saves the same again
    }

    ASSERT_TRUE (processor.kit.manager.deleteUserPreset ("Warm Pad").wasOk());
}

// JUCE would read an attribute named "base64:..." as binary data of the size its text claims
// (here more than any allocation can meet); a state keeps it as the text it is.
TEST_F (State, AttributesNamedLikeBinaryDataStayText)
{
    set ("cutoff", 1000.0f);
    const auto good = textOf (saved());
    const std::string foreign = R"(<Foreign base64:data="-1." base64:more="4.AAAA"/>)";
    restore (processor, block (replaced (good, "<QuvKit", foreign + "<QuvKit")));

    EXPECT_NEAR (processor.parameters.getRawParameterValue ("cutoff")->load(), 1000.0f, 0.5f);
    EXPECT_NE (textOf (saved()).find (foreign), std::string::npos);
}

// Damaged blocks, each restored on a 512 KB thread stack into an instance whose sound, remembered
// name, current preset, undo step and zoom differ from the block's. A block that fails a check
// leaves all of them; one that passes applies finite values within their ranges only.
struct BadBlocks : State
{
    void SetUp() override
    {
        State::SetUp();
        set ("patch_a", 1.0f);
        set ("patch_b", 2.0f);
        set ("cutoff", 1000.0f);
        good = textOf (saved());
        goodSound = quv::captureExact (processor);
    }

    // Another sound with a remembered name, a current preset and an undo step.
    void scatterState()
    {
        processor.kit.loadPreset (processor.kit.manager.factoryInfos.back().name);
        kittest::scatterParameters (processor, 5);
        set ("patch_a", 3.0f);
        const juce::ScopedLock lock (processor.noticeLock);
        processor.rememberedNames[0] = { "Gone", 3 };
    }

    void check (const stateblocks::BadBlock& c)
    {
        SCOPED_TRACE (c.what);
        scatterState();
        const auto sound = quv::captureExact (processor);
        const auto preset = currentPreset();
        const auto zoom = processor.kit.zoom.load();
        ASSERT_TRUE (processor.kit.history.canUndo());

        statetest::onSmallStack ([&] { restore (processor, c.state); });

        const auto now = quv::captureExact (processor);
        if (c.outcome == stateblocks::BadBlock::ignored)
        {
            EXPECT_TRUE (kittest::sameBits (now, sound));
            EXPECT_EQ (remembered (processor, 0).name, "Gone");
            EXPECT_EQ (currentPreset(), preset);
            EXPECT_TRUE (processor.kit.history.canUndo());
            EXPECT_EQ (processor.kit.zoom.load(), zoom);
            return;
        }

        for (const auto& [id, exact] : now)
        {
            SCOPED_TRACE (id);
            auto& p = parameter (id);
            EXPECT_TRUE (std::isfinite (exact.value) && exact.position >= 0.0f && exact.position <= 1.0f);
            const bool zeroed = id == "cutoff" && c.outcome == stateblocks::BadBlock::valueZero;
            EXPECT_NEAR (exact.position, zeroed ? p.convertTo0to1 (0.0f) : goodSound.at (id).position, 1e-6);
        }
        EXPECT_FALSE (processor.kit.history.canUndo());
        // The note names "Choir" or nothing usable: layer A keeps the block's slot and forgets "Gone".
        EXPECT_EQ (processor.requestedSlot (0), 1);
        EXPECT_EQ (remembered (processor, 0).name, "");
    }

    std::string good;
    quv::ExactValues goodSound;
};

TEST_F (BadBlocks, LeaveTheStateOrApplyClampedValuesOnly)
{
    for (const auto& c : stateblocks::badBlocks (good, "cutoff", 7))
        check (c);
}

// Each block that asks a restore for the most work a block of the largest size can: one that
// no state holds is refused and changes nothing; one whose elements a state may hold beside its
// own parts restores, and every element it brought is saved again.
TEST_F (BadBlocks, TheMostCostlyBlocksAreRefusedOrRestoredWhole)
{
    const auto rootChildren = [] (const std::string& text) { return juce::parseXML (juce::String::fromUTF8 (text.c_str()))->getNumChildElements(); };

    for (const auto& worst : stateblocks::worstBlocks)
    {
        const auto text = worst.text (good);
        check ({ worst.what, block (text), worst.restores ? stateblocks::BadBlock::applied : stateblocks::BadBlock::ignored });
        if (worst.restores)
        {
            EXPECT_EQ (rootChildren (textOf (saved())), rootChildren (text)) << worst.what;
        }
    }
}

TEST_F (BadBlocks, AreRefusedWithANullPointerOrANegativeSize)
{
    const auto real = block (good);
    for (const auto& [data, size] : { std::pair<const void*, int> { nullptr, (int) real.getSize() }, { real.getData(), -1 },
                                      { real.getData(), -(int) real.getSize() } })
    {
        scatterState();
        const auto sound = quv::captureExact (processor);
        processor.setStateInformation (data, size);
        EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), sound));
        EXPECT_EQ (remembered (processor, 0).name, "Gone");
    }
}
} // namespace
