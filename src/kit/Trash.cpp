#include "kit/Trash.h"

#include <dlfcn.h>

namespace quv
{
namespace
{
// GIO's C interface, as much of it as a trash move needs.
using NewForPath = void* (*) (const char*);
using TrashFile = int (*) (void*, void*, void**);
using Unref = void (*) (void*);
} // namespace

bool Trash::moveToTrash (const juce::File& file)
{
    // Never unloaded: GLib keeps process-wide state that does not survive being unmapped, so
    // the handle's close below only drops our reference.
    auto* gio = dlopen ("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (gio == nullptr)
        return false;

    const auto newForPath = reinterpret_cast<NewForPath> (dlsym (gio, "g_file_new_for_path"));
    const auto trash = reinterpret_cast<TrashFile> (dlsym (gio, "g_file_trash"));
    const auto unref = reinterpret_cast<Unref> (dlsym (gio, "g_object_unref"));
    bool moved = false;

    if (newForPath != nullptr && trash != nullptr && unref != nullptr)
    {
        if (auto* gfile = newForPath (file.getFullPathName().toRawUTF8()))
        {
            moved = trash (gfile, nullptr, nullptr) != 0;
            unref (gfile);
        }
    }

    dlclose (gio);
    return moved;
}
} // namespace quv
