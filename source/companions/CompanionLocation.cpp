/*
 * Finds a companion file by asking the dynamic loader which loaded binary contains this code's own
 * address. That binary's resolved folder gives two candidate paths, and a usability check chooses
 * between them.
 */
#include "CompanionLocation.h"

#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace
{
struct BinarySearch
{
    std::uintptr_t address = 0;
    std::string path;
    bool found = false;
};

// Called once per loaded binary. A nonzero return ends the walk, so the first match stays.
int findBinaryHolding(dl_phdr_info* info, size_t, void* data)
{
    auto& search = *static_cast<BinarySearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // The end is exclusive: a segment at 0x1000 of size 0x200 holds 0x11ff but not 0x1200.
        if (search.address >= start && search.address < start + segment.p_memsz)
        {
            search.path = info->dlpi_name;
            search.found = true;
            return 1;
        }
    }
    return 0;
}

// The folder of the executable or shared library this function was linked into, with
// symbolic links resolved (a bundle linked into ~/.vst3 finds its companions where it really
// is).
std::filesystem::path folderOfThisBinary()
{
    BinarySearch search;
    search.address = reinterpret_cast<std::uintptr_t>(&folderOfThisBinary);
    dl_iterate_phdr(findBinaryHolding, &search);
    // The main program has no name in the list.
    const std::filesystem::path binary = !search.found || search.path.empty()
                                             ? std::filesystem::path("/proc/self/exe")
                                             : std::filesystem::path(search.path);
    std::error_code error;
    // If resolving fails, the unresolved path still yields a folder.
    const auto resolved = std::filesystem::canonical(binary, error);
    return (error ? binary : resolved).parent_path();
}

bool isUsable(const std::filesystem::path& path, CompanionKind kind)
{
    std::error_code error;
    // The file type is tested too, because a folder can pass X_OK.
    return std::filesystem::is_regular_file(path, error) &&
           ::access(path.c_str(), kind == CompanionKind::program ? X_OK : R_OK) == 0;
}
} // namespace

std::string locateCompanion(const std::string& fileName, CompanionKind kind)
{
    const auto folder = folderOfThisBinary();
    const auto beside = folder / fileName;
    // From /usr/bin this gives /usr/lib/orvella/ plus the name; the ".." is removed in the text,
    // without touching the disk.
    const auto inLibrary = (folder / ".." / "lib" / "orvella" / fileName).lexically_normal();
    if (!isUsable(beside, kind) && isUsable(inLibrary, kind))
        return inLibrary.string();
    return beside.string();
}
