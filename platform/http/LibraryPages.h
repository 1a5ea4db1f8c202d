#pragma once
// The pages of shared libraries that a process holds only because it once ran them: libraries
// such as OpenSSL's and p11-kit's can't be unloaded, so they stay mapped, with every page they
// touched, after the library that brought them has gone; and libraries loaded all along keep the
// pages only one piece of work ran.

#include <cstdint>
#include <string>
#include <vector>

namespace kestro::http {

struct SLoadedObject
{
    std::string path;
    std::uintptr_t address = 0; // where the dynamic linker placed it
    bool operator==(const SLoadedObject&) const = default;
};

// The shared objects loaded now, as the dynamic linker lists them.
std::vector<SLoadedObject> LoadedObjects();

// Lets go of this process's copies of the pages of these objects (those still loaded) that are
// exactly what their files hold: their read-only parts the program never wrote to. They come
// back from the file if the program runs them again.
void DropUnmodifiedPages(const std::vector<SLoadedObject>& objects);

// Those of the objects' unmodified pages that the process has mapped now, by address; known is
// false where the kernel's page map could not be read.
struct SMappedPages
{
    std::vector<std::uintptr_t> pages; // sorted
    bool known = false;
};
SMappedPages MappedUnmodifiedPages(const std::vector<SLoadedObject>& objects);

// Lets go of the objects' unmodified pages that are mapped now but were not in before: what the
// process ran or read of them since, such as the parts of the C library or of a decompressor that
// only a check used. The pages mapped before stay.
void DropUnmodifiedPagesMappedSince(const SMappedPages& before, const std::vector<SLoadedObject>& objects);

} // namespace kestro::http
