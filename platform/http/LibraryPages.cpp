#include "platform/http/LibraryPages.h"

#include <QFile>

#include <algorithm>

#include <dlfcn.h>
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

// Every mapping of this process, as the kernel reports it.
std::vector<SMapping> Mappings()
{
    std::vector<SMapping> mappings;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return mappings;
    for (QByteArray line = smaps.readLine(); !line.isEmpty(); line = smaps.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (line.startsWith("Anonymous:") && !mappings.empty())
            mappings.back().anonymousKb = fields.value(1).toLong();
        else if (line.startsWith("Rss:") && !mappings.empty())
            mappings.back().residentKb = fields.value(1).toLong();
        else if (fields.size() >= 5 && !fields[0].endsWith(':') && fields[0].contains('-')) {
            // "begin-end perms offset dev inode [path]"
            const QList<QByteArray> bounds = fields[0].split('-');
            const QByteArray& perms = fields[1];
            SMapping mapping;
            mapping.range = {std::uintptr_t(bounds.value(0).toULongLong(nullptr, 16)),
                             std::uintptr_t(bounds.value(1).toULongLong(nullptr, 16))};
            mapping.candidate = perms.size() == 4 && perms[1] == '-' && perms[3] == 'p' && fields[4] != "0";
            mappings.push_back(mapping);
        }
    }
    return mappings;
}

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
    std::vector<void*> held;
    SCleanRanges clean;
    for (const SLoadedObject& object : objects) {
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
            // A failure leaves the pages where they were, which is no harm.
            if (begin < end)
                (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
        }
    }
    for (void* handle : held)
        dlclose(handle);
}

} // namespace kestro::http
