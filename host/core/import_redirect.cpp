/*
 * Reroutes a loaded module's calls to one imported function by editing the import tables of its
 * image in memory. find_import locates the descriptor of the DLL, redirect_import walks that DLL's
 * name and address tables in step, and write_entry swaps the address where the name matches. The
 * change affects only calls made through this module's own table.
 */
#include "import_redirect.h"

#if defined(_WIN32)
#include <cstring>

#include "host_error.h"
#include "windows_api.h"

namespace panelhost {
namespace {

// A module handle is the image's base address, and the image's headers give positions relative to
// that base.
template <typename T>
T* at(HMODULE module, DWORD rva) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

const IMAGE_IMPORT_DESCRIPTOR* find_import(HMODULE module, const char* dll) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = at<const IMAGE_NT_HEADERS>(module, DWORD(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Zero means the image has no import directory; going on would read the image's own start as a
    // descriptor.
    if (imports.VirtualAddress == 0) return nullptr;
    for (const auto* d = at<const IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); d->Name; ++d)
        if (_stricmp(at<const char>(module, d->Name), dll) == 0) return d;
    return nullptr;
}

void write_entry(IMAGE_THUNK_DATA* entry, void* replacement, const std::filesystem::path& file) {
    DWORD old_protection = 0;
    // The loader may leave the table read-only, so the entry is made writable for the store and
    // its former protection is then restored.
    if (!VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE, &old_protection))
        throw HostError(file.string() + ": cannot write its import table (error " + std::to_string(GetLastError()) + ")");
    entry->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
    // VirtualProtect fails without a place for the previous protection, so old_protection is
    // passed again just to receive it.
    VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, old_protection, &old_protection);
    FlushInstructionCache(GetCurrentProcess(), &entry->u1.Function, sizeof entry->u1.Function);
}

}  // namespace

bool redirect_import(void* module_handle, const char* dll, const char* function, void* replacement,
                     const std::filesystem::path& file) {
    const auto module = static_cast<HMODULE>(module_handle);
    const IMAGE_IMPORT_DESCRIPTOR* import = find_import(module, dll);
    // Without the lookup table there are no names to match, so this counts as not imported.
    if (!import || !import->OriginalFirstThunk) return false;
    // The lookup table keeps the names; the address table beside it holds
    // what the loader resolved, and is what the module's calls go through.
    const auto* names = at<const IMAGE_THUNK_DATA>(module, import->OriginalFirstThunk);
    auto* addresses = at<IMAGE_THUNK_DATA>(module, import->FirstThunk);
    bool redirected = false;
    for (; names->u1.AddressOfData; ++names, ++addresses) {
        // An import by ordinal carries a number where the others carry the position of a name, so
        // it must be skipped before that position is followed.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const auto* by_name = at<const IMAGE_IMPORT_BY_NAME>(module, DWORD(names->u1.AddressOfData));
        if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) continue;
        // The loop goes on after a match, so a function listed twice under this descriptor is
        // redirected in both entries.
        write_entry(addresses, replacement, file);
        redirected = true;
    }
    return redirected;
}

}  // namespace panelhost
#endif
