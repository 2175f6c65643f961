/*
 * Checks the web page embedded in the program: the lookup by resource name returns the same bytes
 * as the built page on disk, and other names find nothing. The name hash is tested on its own,
 * since two different names can share a hash and the lookup must still tell them apart.
 */
#include <QuvWebUi.h>
#include <ui/ResourceNameHash.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>

TEST (QuvWebUiTest, PageNameGivesTheBuiltDocument)
{
    juce::MemoryBlock built;
    ASSERT_TRUE (juce::File (VELMO_PAGE_FILE).loadFileAsData (built));

    // Starts at an impossible size, so the lookup has to write the real one.
    int size = -1;
    const char* data = QuvWebUi::getNamedResource ("index_html", size);

    ASSERT_NE (data, nullptr);
    // Must hold before the memcmp, which reads that many bytes from the embedded data.
    ASSERT_EQ (size, static_cast<int> (built.getSize()));
    EXPECT_EQ (std::memcmp (data, built.getData(), built.getSize()), 0);
    EXPECT_EQ (data[size], 0) << "one zero byte follows the page, outside its size";
    EXPECT_STREQ (QuvWebUi::getNamedResourceOriginalFilename ("index_html"), "index.html");
}

// Every name but the page's exact one finds nothing, including one that shares its hash.
TEST (QuvWebUiTest, OtherNamesFindNothing)
{
    // The hash multiplies by 31 and adds the next byte, so the endings collide: "ml" gives 109 *
    // 31 + 108 = 3487 and "nM" gives 110 * 31 + 77 = 3487.
    static_assert (QuvWebUi::resourceNameHash ("index_htnM") == QuvWebUi::resourceNameHash ("index_html"));

    for (const char* name : { "index.html", "", static_cast<const char*> (nullptr), "index_htnM", "index_html ",
                              "INDEX_HTML", "index_htm" })
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        // A nonzero start shows that a failed lookup resets the size to 0.
        int size = 123;
        EXPECT_EQ (QuvWebUi::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (QuvWebUi::getNamedResourceOriginalFilename (name), nullptr);
    }
}

TEST (QuvWebUiTest, NameHashTakesBytesAsSigned)
{
    struct Case
    {
        const char* name;
        std::int32_t hash;
    };

    // Bytes from 0x80 up count as negative: C3 A9 adds -61 and then -87, giving 91239 for the
    // fifth case. Unsigned bytes would give 99431.
    for (const auto& [name, hash] : { Case { "", 0 },
                                      Case { "a", 97 },
                                      Case { "\x80", -128 },
                                      Case { "\xff", -1 },
                                      Case { "a\xc3\xa9", (97 * 31 - 61) * 31 - 87 },
                                      Case { "index_html", 0x2c834af8 },
                                      // Wraps in 32 bits: 31^7 alone passes 2^31.
                                      Case { "zzzzzzzz", static_cast<std::int32_t> (0x8e275d00u) } })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (QuvWebUi::resourceNameHash (name), hash);
    }
}
