// The two lookups of the embedded page, in place of the ones JUCE's binary-data step generates:
// those pick a resource by hash alone (so a name that shares the page's hash gets the page) and
// hand a null name to strcmp.
#include "QuvWebUi.h"
#include "ResourceNameHash.h"

#include <cstring>

namespace QuvWebUi
{
namespace
{
constexpr const char* pageName = "index_html";
constexpr const char* pageFileName = "index.html";
constexpr std::int32_t pageHash = resourceNameHash (pageName);
static_assert (pageHash == 0x2c834af8);

bool isPageName (const char* resourceNameUTF8) noexcept
{
    return resourceNameUTF8 != nullptr && std::strcmp (resourceNameUTF8, pageName) == 0;
}
} // namespace

const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)
{
    // The hash selects the page; the exact name then rules out the names that share its hash.
    if (resourceNameUTF8 != nullptr && resourceNameHash (resourceNameUTF8) == pageHash
        && isPageName (resourceNameUTF8))
    {
        dataSizeInBytes = index_htmlSize;
        return index_html;
    }

    dataSizeInBytes = 0;
    return nullptr;
}

const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8)
{
    return isPageName (resourceNameUTF8) ? pageFileName : nullptr;
}
} // namespace QuvWebUi
