#include "platform/http/LibraryPages.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

// Why dropping these pages is safe: MADV_DONTNEED on a private file mapping removes only this
// process's page table entries. A page that was never written is the page cache's page of the
// file, and the next access maps it again, the same bytes, as the kernel itself does when it
// reclaims the page under memory pressure. Only a written page (copy on write: the relocations
// the dynamic linker applied, a debugger's breakpoint) would be lost, so none is dropped:
//  - only mappings the kernel reports as private, not writable, backed by a file and with no
//    anonymous (copied) page at all: not the relocated RELRO part, nor text the linker relocated,
//    and a page of them can't become written before the drop;
//  - only where the object's read-only segments lie, the object held loaded (dlopen without
//    loading) while it is done, so those mappings can't be unmapped and replaced meanwhile. A
//    page its writable segment shares is mapped writable and so never dropped.

namespace {

struct SPageRange
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

struct SMapping
{
    SPageRange range;
    bool candidate = false; // private, not writable, backed by a file
    long anonymousKb = 0;
    long residentKb = 0;
};

int AddObject(dl_phdr_info* info, size_t, void* data)
{
    // The program itself and the kernel's vDSO have no path to be opened by.
    if (info->dlpi_name && info->dlpi_name[0] == '/')
        static_cast<std::vector<kestro::http::SLoadedObject>*>(data)->push_back(
            {info->dlpi_name, info->dlpi_addr});
    return 0;
}

struct SCleanRanges
{
    std::vector<std::uintptr_t> addresses; // of the objects held
    std::vector<SPageRange> ranges;
};

int AddCleanRanges(dl_phdr_info* info, size_t, void* data)
{
    auto& clean = *static_cast<SCleanRanges*>(data);
    if (std::find(clean.addresses.begin(), clean.addresses.end(), info->dlpi_addr) == clean.addresses.end())
        return 0;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W))
            continue;
        // The pages the dynamic linker mapped the segment's bytes of the file on.
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        clean.ranges.push_back({start & ~(page - 1), (start + segment.p_filesz + page - 1) & ~(page - 1)});
    }
    return 0;
}

// Every mapping of this process, as the kernel reports it. Only the lines wanted are parsed: the
// report runs to thousands of lines.
std::vector<SMapping> Mappings()
{
    std::vector<SMapping> mappings;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return mappings;
    const QByteArray text = smaps.readAll();
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const char* line = text.constData() + at;
        const QByteArrayView view(line, end - at);
        at = end + 1;
        if (view.startsWith("Rss:") && !mappings.empty()) {
            mappings.back().residentKb = std::strtol(line + 4, nullptr, 10);
        } else if (view.startsWith("Anonymous:") && !mappings.empty()) {
            mappings.back().anonymousKb = std::strtol(line + 10, nullptr, 10);
        } else if (!view.isEmpty() && std::isxdigit(static_cast<unsigned char>(view[0])) &&
                   !std::isupper(static_cast<unsigned char>(view[0]))) {
            // "begin-end perms offset dev inode [path]"
            unsigned long low = 0, high = 0, inode = 0;
            char perms[5] = {};
            if (std::sscanf(line, "%lx-%lx %4s %*s %*s %lu", &low, &high, perms, &inode) != 4)
                continue;
            SMapping mapping;
            mapping.range = {std::uintptr_t(low), std::uintptr_t(high)};
            mapping.candidate = perms[1] == '-' && perms[3] == 'p' && inode != 0;
            mappings.push_back(mapping);
        }
    }
    return mappings;
}

// Calls fn with each range of pages where the objects' read-only segments lie in a mapping that
// holds no page the program wrote, the objects held loaded meanwhile.
void ForEachUnmodifiedRange(const std::vector<kestro::http::SLoadedObject>& objects,
                            const std::function<void(std::uintptr_t begin, std::uintptr_t end)>& fn)
{
    std::vector<void*> held;
    SCleanRanges clean;
    for (const kestro::http::SLoadedObject& object : objects) {
        void* handle = dlopen(object.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            continue; // unloaded since
        link_map* map = nullptr;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_addr == object.address) {
            held.push_back(handle);
            clean.addresses.push_back(object.address);
        } else {
            dlclose(handle);
        }
    }
    dl_iterate_phdr(AddCleanRanges, &clean);
    for (const SMapping& mapping : Mappings()) {
        if (!mapping.candidate || mapping.anonymousKb != 0 || mapping.residentKb == 0)
            continue;
        for (const SPageRange& range : clean.ranges) {
            const std::uintptr_t begin = std::max(range.begin, mapping.range.begin);
            const std::uintptr_t end = std::min(range.end, mapping.range.end);
            if (begin < end)
                fn(begin, end);
        }
    }
    for (void* handle : held)
        dlclose(handle);
}

// Which pages of this process's address space have a page of memory mapped, as the kernel's page
// map tells (readable by the process itself, without privileges, for the "present" bit).
class CPageMap final
{
public:
    CPageMap() : m_fd(open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC)) {}
    CPageMap(const CPageMap&) = delete;
    CPageMap& operator=(const CPageMap&) = delete;
    ~CPageMap()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    // Calls fn with the address of each mapped page in [begin, end), in order; false, having
    // called it for none, when the map can't be read.
    template <typename Fn> bool ForEachMapped(std::uintptr_t begin, std::uintptr_t end, Fn fn)
    {
        constexpr std::uint64_t kPresent = std::uint64_t(1) << 63;
        const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
        std::vector<std::uint64_t> entries((end - begin) / pageSize);
        const off_t at = off_t(begin / pageSize * sizeof(std::uint64_t));
        const size_t bytes = entries.size() * sizeof(std::uint64_t);
        if (m_fd < 0 || pread(m_fd, entries.data(), bytes, at) != ssize_t(bytes))
            return false;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] & kPresent)
                fn(begin + i * pageSize);
        }
        return true;
    }

private:
    int m_fd;
};

} // namespace

namespace kestro::http {

std::vector<SLoadedObject> LoadedObjects()
{
    std::vector<SLoadedObject> objects;
    dl_iterate_phdr(AddObject, &objects);
    return objects;
}

void DropUnmodifiedPages(const std::vector<SLoadedObject>& objects)
{
    ForEachUnmodifiedRange(objects, [](std::uintptr_t begin, std::uintptr_t end) {
        // A failure leaves the pages where they were, which is no harm.
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    });
}

SMappedPages MappedUnmodifiedPages(const std::vector<SLoadedObject>& objects)
{
    SMappedPages mapped;
    mapped.known = true;
    CPageMap map;
    ForEachUnmodifiedRange(objects, [&](std::uintptr_t begin, std::uintptr_t end) {
        if (!map.ForEachMapped(begin, end, [&](std::uintptr_t page) { mapped.pages.push_back(page); }))
            mapped.known = false;
    });
    std::sort(mapped.pages.begin(), mapped.pages.end());
    return mapped;
}

void DropUnmodifiedPagesMappedSince(const SMappedPages& before, const std::vector<SLoadedObject>& objects)
{
    // Without the earlier pages nothing tells which ones are new.
    if (!before.known)
        return;
    CPageMap map;
    const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    ForEachUnmodifiedRange(objects, [&](std::uintptr_t begin, std::uintptr_t end) {
        std::uintptr_t runBegin = 0, runEnd = 0;
        const auto drop = [&] {
            if (runBegin < runEnd)
                (void)madvise(reinterpret_cast<void*>(runBegin), runEnd - runBegin, MADV_DONTNEED);
            runBegin = runEnd = 0;
        };
        (void)map.ForEachMapped(begin, end, [&](std::uintptr_t page) {
            if (std::binary_search(before.pages.begin(), before.pages.end(), page))
                return;
            if (page != runEnd)
                drop();
            if (runBegin == runEnd)
                runBegin = page;
            runEnd = page + pageSize;
        });
        drop();
    });
}

} // namespace kestro::http
