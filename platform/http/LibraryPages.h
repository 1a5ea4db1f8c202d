#pragma once
// The pages of shared libraries that a process holds only because it once ran them: libraries
// such as OpenSSL's and p11-kit's can't be unloaded, so they stay mapped, with every page they
// touched, after the library that brought them has gone.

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

} // namespace kestro::http
