/*
 * Finds, loads and verifies gauge modules. A name becomes a path through file_in(); open() loads
 * that file, looks up its two exported tables and runs check() before handing the object over. The
 * accessors follow pointers without testing them, so they depend on check() having passed. On
 * POSIX systems the file's ELF structure is examined before dlopen, while Windows goes straight to
 * LoadLibraryW and checks the bitmaps afterwards. The object owns the library handle, and the
 * module's tables can be used only while it lives.
 */
#include "gauge_module.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "module_bitmaps.h"
#include "nearest_name.h"
#include "quoted.h"

#include "windows_api.h"
#if !defined(_WIN32)
#include <dlfcn.h>
#include <sys/stat.h>

#include <mutex>
#include <optional>

#include "module_file_check.h"
#endif

namespace panelhost {
namespace {

// Being [[noreturn]], it lets the checks below use a pointer straight after testing it, with no
// else branch.
[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& what) {
    throw HostError(file.string() + ": " + what);
}

// The gauges whose modules are in `dir`, sorted.
std::vector<std::string> gauges_in(const std::filesystem::path& dir) {
    std::vector<std::string> gauges;
    std::error_code ec;
    // The error_code overloads keep a failed listing from throwing: a folder that cannot be opened
    // gives the end iterator at once, hence an empty list. The caller is already reporting a
    // missing module, and a filesystem exception would replace that message.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".gau" && it->is_regular_file(ec)) gauges.push_back(it->path().stem().string());
    // Directory order is unspecified, so sorting keeps the message the same from run to run.
    std::sort(gauges.begin(), gauges.end());
    return gauges;
}

// For a module file that is not there: the nearest gauge whose module is,
// and every gauge found beside it.
std::string missing_module_hint(const std::filesystem::path& file) {
    const std::vector<std::string> found = gauges_in(file.parent_path());
    if (found.empty()) return " (no gauge modules in " + file.parent_path().string() + ")";
    std::string listed;
    for (const std::string& gauge : found) listed += (listed.empty() ? "" : ", ") + gauge;
    return did_you_mean(file.stem().string(), found) + "; the gauges found there: " + listed;
}

#if defined(_WIN32)
void* open_library(const std::filesystem::path& file, std::string& error) {
    HMODULE handle = LoadLibraryW(file.wstring().c_str());
    if (!handle) error = "not a loadable module (LoadLibrary error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(handle);
}
void* find_symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void close_library(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
// A file that passed the check and is unchanged since (the same file, size
// and time) is not read through again: a panel loaded anew for each input of
// a fuzzer, or each test, loads the same five.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    time_t seconds;
    long nanoseconds;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
    struct stat s {};
    if (stat(file.c_str(), &s) != 0) return std::nullopt;
    return FileIdentity{s.st_dev, s.st_ino, s.st_size, s.st_mtim.tv_sec, s.st_mtim.tv_nsec};
}

// Runs the full check outside the lock, so threads loading different modules do not wait for each
// other. Two threads with the same new file may both check it and record it twice, which changes
// no result. A file that fails is not recorded and is checked again next time.
std::string checked_module_file(const std::filesystem::path& file) {
    static std::mutex guard;
    static std::vector<FileIdentity> passed;
    const std::optional<FileIdentity> before = identity_of(file);
    {
        std::lock_guard lock(guard);
        if (before && std::find(passed.begin(), passed.end(), *before) != passed.end()) return "";
    }
    std::string problem = check_module_file(file);
    // The identity is taken again after the check, so a file rewritten during the read is not
    // recorded; otherwise an identity could enter the list whose bytes were not the ones checked.
    if (problem.empty() && before && identity_of(file) == before) {
        std::lock_guard lock(guard);
        passed.push_back(*before);
    }
    return problem;
}

// The check comes first because dlopen maps the file and runs its initializers, where a damaged
// module can crash the host instead of returning an error.
void* open_library(const std::filesystem::path& file, std::string& error) {
    if (const std::string problem = checked_module_file(file); !problem.empty()) {
        error = "not a loadable module: " + problem;
        return nullptr;
    }
    // RTLD_NOW resolves functions at load, so a missing symbol fails here rather than at its first
    // call. RTLD_LOCAL keeps the modules' equally named exports (Linkage, ImportTable) out of each
    // other's symbol lookup.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) error = std::string("not a loadable module: ") + dlerror();
    return handle;
}
void* find_symbol(void* handle, const char* name) { return dlsym(handle, name); }
void close_library(void* handle) { dlclose(handle); }
#endif

bool known_element_kind(int32_t kind) { return kind >= ELEMENT_TYPE_STATIC_IMAGE && kind <= ELEMENT_TYPE_SPRITE; }

}  // namespace

// Uses the same limit as check(), which accepts up to 256 entries before the end entry, so for a
// checked module the bound cuts nothing off. The pointers lead into the module's own table and
// dangle once the GaugeModule is destroyed.
std::vector<const MOUSERECT*> GaugeModule::child_rects() {
    std::vector<const MOUSERECT*> children;
    const MOUSERECT* rect = header().mouse_rect;
    for (int n = 0; rect && rect->rect_type != MOUSE_RECT_EOL && n < MAX_MOUSE_ENTRIES; ++rect, ++n)
        if (rect->rect_type == MOUSE_RECT_CHILD) children.push_back(rect);
    return children;
}

// Explicit ranges keep the answer independent of the locale. Leaving out dots and slashes is what
// keeps file_in() inside its folder: "../x" fails at its first character.
bool is_gauge_name(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::filesystem::path GaugeModule::file_in(const std::filesystem::path& modules_dir, const std::string& name) {
    if (name.empty()) throw HostError("an empty gauge name: a gauge is named by letters, digits and _");
    if (!is_gauge_name(name))
        throw HostError(quoted_text(name) + " is not a gauge name: a gauge is named by letters, digits and _, not a path");
    return modules_dir / (name + ".gau");
}

std::unique_ptr<GaugeModule> GaugeModule::open(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) refuse(file, "no such module file" + missing_module_hint(file));
    // The object exists before the library is loaded, so a throw after loading unwinds through the
    // destructor and closes the handle. make_unique could not reach the private constructor.
    std::unique_ptr<GaugeModule> module(new GaugeModule());
    module->file_ = file;
    std::string error;
    module->handle_ = open_library(file, error);
    if (!module->handle_) refuse(file, error);
    // Either lookup may give null; check() tests both before following them.
    module->linkage_ = static_cast<GAUGESLINKAGE*>(find_symbol(module->handle_, "Linkage"));
    module->import_table_ = static_cast<GAUGESIMPORT*>(find_symbol(module->handle_, "ImportTable"));
    module->check();
    return module;
}

GaugeModule::~GaugeModule() {
    if (handle_) close_library(handle_);
}

// The order matters: earlier tests establish the pointers that later ones follow, from the exports
// through the header to the elements and the mouse table.
void GaugeModule::check() {
    if (!linkage_) refuse(file_, "no Linkage export");
    if (!import_table_) refuse(file_, "no ImportTable export");
    if (linkage_->module_id != GAUGE_MODULE_ID)
        refuse(file_, "module id " + std::to_string(linkage_->module_id) + " is not 0x13");
    if (linkage_->module_version != GAUGE_MODULE_VERSION)
        refuse(file_, "module version " + std::to_string(linkage_->module_version) + " is not 0x800");
    if (import_table_->panels_entry.fn_id != PANELS_FUNCTION_TABLE_ID)
        refuse(file_, "ImportTable's first entry is not the panel function table (0x0F)");
    GAUGEHDR* gauge = linkage_->gauge_header_list[0];
    if (!gauge) refuse(file_, "Linkage holds no gauge header");
    if (linkage_->gauge_header_list[1]) refuse(file_, "Linkage holds more than one gauge header");
    if (gauge->gauge_header_version != GAUGE_HEADER_VERSION)
        refuse(file_, "gauge header version " + std::to_string(gauge->gauge_header_version) + " is not 800");
    if (!gauge->gauge_name || std::strlen(gauge->gauge_name) == 0) refuse(file_, "the gauge has no name");
    name_ = gauge->gauge_name;
    // The comparison is exact, case included: a.gau copied to b.gau is refused, since its header
    // still says 'a'.
    if (name_ != file_.stem().string()) refuse(file_, "holds gauge '" + name_ + "', not '" + file_.stem().string() + "'");
    if (!gauge->gauge_callback) refuse(file_, "the gauge has no service callback");
    if (!gauge->elements_list || !*gauge->elements_list) refuse(file_, "the gauge has no root element");
    if ((*gauge->elements_list)->element_type != ELEMENT_TYPE_STATIC_IMAGE)
        refuse(file_, "the root element is not a static image");

    int count = 0;
    for (ELEMENT_HEADER* element = *gauge->elements_list; element;) {
        // A chain that loops back never reaches null, so the count ends the walk: element 256 is
        // accepted, number 257 refused. element_chain() has the same limit and so returns the
        // whole chain of a checked gauge.
        if (++count > MAX_ELEMENTS) refuse(file_, "the element chain is longer than 256 (a loop?)");
        if (!known_element_kind(element->element_type))
            refuse(file_, "element " + std::to_string(count) + " has unknown kind " + std::to_string(element->element_type));
        // The walk follows just the first link, so a second one would be silently lost. Entry [1]
        // is read after [0] proved non-null, as a list may end at [0].
        if (element->next_element && element->next_element[0] && element->next_element[1])
            refuse(file_, "element " + std::to_string(count) + " has more than one next element");
        element = element->next_element ? element->next_element[0] : nullptr;
    }
    if (!gauge->mouse_rect) refuse(file_, "the gauge has no mouse rectangle table");
    int entries = 0;
    for (const MOUSERECT* rect = gauge->mouse_rect; rect->rect_type != MOUSE_RECT_EOL; ++rect) {
        // Without an end entry the walk would run on through memory; it stops at entry 257.
        if (++entries > MAX_MOUSE_ENTRIES) refuse(file_, "the mouse rectangle table has no end entry");
        if (rect->rect_type == MOUSE_RECT_CHILD && !rect->mouse_function)
            refuse(file_, "mouse rectangle " + std::to_string(entries) + " has no handler");
    }
#if defined(_WIN32)
    // The panel draws from the module's own bitmap resources.
    check_module_bitmaps(handle_, element_chain(root()), file_);
#endif
}

std::vector<ELEMENT_HEADER*> element_chain(ELEMENT_HEADER* root) {
    std::vector<ELEMENT_HEADER*> chain;
    for (ELEMENT_HEADER* element = root; element && int(chain.size()) < GaugeModule::MAX_ELEMENTS;
         element = element->next_element ? element->next_element[0] : nullptr)
        chain.push_back(element);
    return chain;
}

}  // namespace panelhost
