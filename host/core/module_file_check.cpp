/*
 * Decides whether a file is a 64-bit shared object whose structures the dynamic loader can follow,
 * returning the first problem as text or "" when it finds none. check_module_file() goes from the
 * ELF header to the program headers, builds a MappedImage that turns addresses into file
 * positions, collects the dynamic entries and gives both to DynamicCheck. That class follows them
 * to strings, symbols, relocations, versions and initializers, in an order where later steps use
 * what earlier ones recorded. Offsets and counts come from the file itself, so they are bounded
 * before they steer a read or an allocation.
 */
#include "module_file_check.h"

#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

namespace panelhost {
namespace {

#if defined(__x86_64__)
constexpr uint16_t NATIVE_MACHINE = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t NATIVE_MACHINE = EM_AARCH64;
#else
#error "the module check knows the ELF machine of x86-64 and AArch64 hosts only"
#endif
static_assert(sizeof(void*) == 8, "modules of this host are 64-bit ELF objects");

// More than any module linked from one gauge has; a header that claims more
// is not trusted.
constexpr uint16_t MAX_PROGRAM_HEADERS = 64;

std::string past_the_end(const std::string& what, uint64_t offset, uint64_t length, uint64_t size) {
    return "truncated: " + what + " (" + std::to_string(length) + " bytes from byte " + std::to_string(offset) +
           ") runs past the end of the file (" + std::to_string(size) + " bytes)";
}

// True when [offset, offset + length) lies inside a file of `size` bytes, without overflow.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// A short read leaves the stream's fail bit set, and seekg does not clear it, so later reads on
// the same stream fail too. Callers therefore give up at the first false.
bool read_at(std::ifstream& in, uint64_t offset, void* out, size_t length) {
    in.seekg(std::streamoff(offset));
    in.read(static_cast<char*>(out), std::streamsize(length));
    return size_t(in.gcount()) == length;
}

// Class and byte order come first, because they decide how the header's other fields are to be
// read. The machine is compared before the tables, so a module built for another system is
// reported as that rather than as damage.
std::string check_header(const Elf64_Ehdr& h, uint64_t size) {
    if (h.e_ident[EI_CLASS] != ELFCLASS64) return "a 32-bit ELF file, not a 64-bit one";
    if (h.e_ident[EI_DATA] != ELFDATA2LSB) return "a big-endian ELF file";
    if (h.e_type != ET_DYN) return "an ELF file of type " + std::to_string(h.e_type) + ", not a shared object";
    if (h.e_machine != NATIVE_MACHINE)
        return "built for ELF machine " + std::to_string(h.e_machine) + ", not this one (" + std::to_string(NATIVE_MACHINE) + ")";
    // The entry size must match exactly, since check_module_file() steps through the table by
    // sizeof(Elf64_Phdr).
    if (h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0 || h.e_phnum > MAX_PROGRAM_HEADERS)
        return "a program header table of " + std::to_string(h.e_phnum) + " entries of " + std::to_string(h.e_phentsize) +
               " bytes";
    const uint64_t program_bytes = uint64_t(h.e_phnum) * sizeof(Elf64_Phdr);
    if (!inside(h.e_phoff, program_bytes, size)) return past_the_end("the program header table", h.e_phoff, program_bytes, size);
    // Loading does not need the section headers, but linkers usually put them at the end of the
    // file, so this test notices a copy cut short even when its segments are whole. Offset 0 means
    // there is no such table. Two 16-bit factors cannot overflow the 64-bit product.
    const uint64_t section_bytes = uint64_t(h.e_shnum) * h.e_shentsize;
    if (h.e_shoff != 0 && !inside(h.e_shoff, section_bytes, size))
        return past_the_end("the section header table", h.e_shoff, section_bytes, size);
    return "";
}

// Looks at where the bytes lie in the file, for the two kinds whose contents are read from it.
// Other kinds pass here and are tested by address in check_mapped_segments().
std::string check_segment(const Elf64_Phdr& p, int index, uint64_t size) {
    if (p.p_type != PT_LOAD && p.p_type != PT_DYNAMIC) return "";
    const std::string name = (p.p_type == PT_LOAD ? "load segment " : "dynamic segment ") + std::to_string(index);
    if (!inside(p.p_offset, p.p_filesz, size)) return past_the_end(name, p.p_offset, p.p_filesz, size);
    // Memory beyond the file's bytes is filled with zeros, so p_memsz may be larger than p_filesz
    // but not smaller.
    if (p.p_type == PT_LOAD && p.p_filesz > p.p_memsz) return name + " holds more bytes than it maps";
    return "";
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// The module as the loader maps it: its load segments, each address found
// in the one that maps it, and the bytes there read from the file.
class MappedImage {
public:
    MappedImage(std::ifstream& in, std::vector<Elf64_Phdr> loads) : in_(in), loads_(std::move(loads)) {}

    // The segment whose memory holds [address, address + length), or null.
    const Elf64_Phdr* mapping(uint64_t address, uint64_t length) const {
        // The address is compared first so that the subtraction cannot wrap below zero. The range
        // has to fit in one segment. With p_vaddr 0x1000, p_filesz 0x200 and p_memsz 0x300, 8
        // bytes at 0x1280 are mapped, since 0x288 is within 0x300, but in_file() gives null for
        // them: they are zero-filled memory with no bytes in the file.
        for (const Elf64_Phdr& p : loads_)
            if (address >= p.p_vaddr && inside(address - p.p_vaddr, length, p.p_memsz)) return &p;
        return nullptr;
    }
    // The segment whose bytes in the file hold [address, address + length), or null.
    const Elf64_Phdr* in_file(uint64_t address, uint64_t length) const {
        for (const Elf64_Phdr& p : loads_)
            if (address >= p.p_vaddr && inside(address - p.p_vaddr, length, p.p_filesz)) return &p;
        return nullptr;
    }
    // The bytes at [address, address + length) when the file holds them all.
    bool read(uint64_t address, void* out, uint64_t length) const {
        const Elf64_Phdr* p = in_file(address, length);
        // The distance into the segment is the same in memory and in the file: with p_offset 0x800
        // and p_vaddr 0x1000, address 0x1010 is read at 0x810. check_segment() has already placed
        // the segment's bytes inside the file.
        return p && read_at(in_, p->p_offset + (address - p->p_vaddr), out, size_t(length));
    }
    // Nothing is allocated for a count the file cannot hold.
    template <typename T>
    bool read_array(uint64_t address, uint64_t count, std::vector<T>& out) const {
        // The division keeps count * sizeof(T) from overflowing to a small number that would pass
        // the range test. The range is tested before resize(), so a huge count fails without
        // reserving memory.
        if (count > ~uint64_t(0) / sizeof(T) || !in_file(address, count * sizeof(T))) return false;
        out.resize(size_t(count));
        return read(address, out.data(), count * sizeof(T));
    }

private:
    std::ifstream& in_;
    std::vector<Elf64_Phdr> loads_;
};

std::string outside(const std::string& what, uint64_t address, uint64_t length) {
    return what + " (" + std::to_string(length) + " bytes at address " + hex(address) + ") lies outside the load segments";
}

// Load segments in ascending order, none overlapping another, as the
// loader maps them in one reservation.
std::string check_load_order(const std::vector<Elf64_Phdr>& loads) {
    if (loads.empty()) return "no load segment";
    for (size_t i = 0; i < loads.size(); ++i) {
        const Elf64_Phdr& p = loads[i];
        // Rules out a segment whose end overflows 64 bits. The next pass of the loop adds this
        // segment's address and size without a further test, so this has to come first. Segments
        // that merely touch are accepted: one ending at 0x2000 may be followed by one starting
        // there.
        if (p.p_memsz > ~uint64_t(0) - p.p_vaddr) return "load segment " + std::to_string(i + 1) + " wraps around the address space";
        if (i > 0 && p.p_vaddr < loads[i - 1].p_vaddr + loads[i - 1].p_memsz)
            return "load segment " + std::to_string(i + 1) + " overlaps the one before it or comes before it";
    }
    return "";
}

// The other segments the loader or the unwinder read from memory.
std::string check_mapped_segments(const std::vector<Elf64_Phdr>& segments, const MappedImage& image) {
    for (const Elf64_Phdr& p : segments) {
        const char* what = p.p_type == PT_DYNAMIC        ? "the dynamic segment"
                           : p.p_type == PT_NOTE         ? "a note segment"
                           : p.p_type == PT_TLS          ? "the thread-local segment"
                           : p.p_type == PT_GNU_EH_FRAME ? "the unwinding table"
                           : p.p_type == PT_GNU_PROPERTY ? "the property segment"
                           : p.p_type == PT_GNU_RELRO    ? "the read-only-after-relocation range"
                                                         : nullptr;
        // Kinds with no name above are ignored, as is an empty segment. The test uses the size in
        // memory, so a thread-local segment may include a zero-filled part the file does not hold.
        if (what && p.p_memsz > 0 && !image.mapping(p.p_vaddr, p.p_memsz)) return outside(what, p.p_vaddr, p.p_memsz);
    }
    return "";
}

using Dynamic = std::multimap<int64_t, uint64_t>;

// For tags that are expected once. DT_NEEDED commonly repeats, one entry per library, which is why
// Dynamic is a multimap and strings() uses equal_range() instead.
std::optional<uint64_t> entry(const Dynamic& dynamic, int64_t tag) {
    const auto found = dynamic.find(tag);
    if (found == dynamic.end()) return std::nullopt;
    return found->second;
}

// The dynamic entries up to the end entry, read where the loader reads them.
std::string read_dynamic(const Elf64_Phdr& segment, const MappedImage& image, Dynamic& dynamic) {
    // The count comes from the segment's size: 480 bytes make 30 entries of 16. What follows the
    // DT_NULL entry is dropped, as linkers may leave spare entries there; reaching the end without
    // one is an error, because the loader has no other sign of where to stop.
    std::vector<Elf64_Dyn> entries;
    if (!image.read_array(segment.p_vaddr, segment.p_memsz / sizeof(Elf64_Dyn), entries))
        return outside("the dynamic segment", segment.p_vaddr, segment.p_memsz);
    for (const Elf64_Dyn& e : entries) {
        if (e.d_tag == DT_NULL) return "";
        dynamic.emplace(e.d_tag, e.d_un.d_val);
    }
    return "the dynamic segment has no end entry";
}

// The table names of the loader's tags, for the messages.
std::string tag_name(int64_t tag) {
    switch (tag) {
    case DT_STRTAB: return "the string table (DT_STRTAB)";
    case DT_SYMTAB: return "the symbol table (DT_SYMTAB)";
    case DT_HASH: return "the hash table (DT_HASH)";
    case DT_GNU_HASH: return "the hash table (DT_GNU_HASH)";
    case DT_RELA: return "the relocations (DT_RELA)";
    case DT_REL: return "the relocations (DT_REL)";
    case DT_JMPREL: return "the call relocations (DT_JMPREL)";
    case DT_RELR: return "the relative relocations (DT_RELR)";
    case DT_VERSYM: return "the symbol versions (DT_VERSYM)";
    case DT_VERDEF: return "the version definitions (DT_VERDEF)";
    case DT_VERNEED: return "the version needs (DT_VERNEED)";
    case DT_INIT: return "the initializer (DT_INIT)";
    case DT_FINI: return "the finalizer (DT_FINI)";
    case DT_INIT_ARRAY: return "the initializer array (DT_INIT_ARRAY)";
    case DT_FINI_ARRAY: return "the finalizer array (DT_FINI_ARRAY)";
    case DT_PREINIT_ARRAY: return "the pre-initializer array (DT_PREINIT_ARRAY)";
    default: return "dynamic entry " + std::to_string(tag);
    }
}

// What the dynamic entries lead the loader to, each checked before it is used.
class DynamicCheck {
public:
    // A module can announce writes to its code by the older DT_TEXTREL entry or by a bit in
    // DT_FLAGS; either is enough. Both arguments are kept by reference and must outlive this
    // object.
    DynamicCheck(const Dynamic& dynamic, const MappedImage& image)
        : dynamic_(dynamic), image_(image),
          text_relocations_(entry(dynamic, DT_TEXTREL) || (entry(dynamic, DT_FLAGS).value_or(0) & DF_TEXTREL)) {}

    // The order is part of the logic: strings() fills the table that string_at() measures against,
    // symbols() checks the symbols the hash table counts, and relocations() may raise
    // checked_symbols_, which versions() then uses as its length.
    std::string run() {
        // The versions after the relocations: each symbol a relocation names has one.
        for (auto step : {&DynamicCheck::strings, &DynamicCheck::symbols, &DynamicCheck::relocations,
                          &DynamicCheck::versions, &DynamicCheck::initializers})
            if (std::string problem = (this->*step)(); !problem.empty()) return problem;
        return "";
    }

private:
    std::string strings() {
        const auto table = entry(dynamic_, DT_STRTAB);
        const auto size = entry(dynamic_, DT_STRSZ);
        if (!table || !size || *size == 0) return "no string table (DT_STRTAB and DT_STRSZ)";
        if (*size > (uint64_t(1) << 30) || !image_.read_array(*table, *size, strings_))
            return outside(tag_name(DT_STRTAB), *table, *size);
        // With a terminator in the last byte, a string starting at whatever offset inside the
        // table ends inside it too. That is why string_at() has to test just the offset.
        if (strings_.back() != 0) return "the string table does not end with a terminator";
        for (int64_t tag : {DT_NEEDED, DT_SONAME, DT_RPATH, DT_RUNPATH}) {
            const auto [first, last] = dynamic_.equal_range(tag);
            for (auto it = first; it != last; ++it)
                if (std::string problem = string_at(it->second, "dynamic entry " + std::to_string(tag)); !problem.empty())
                    return problem;
        }
        return "";
    }

    std::string string_at(uint64_t offset, const std::string& what) const {
        if (offset >= strings_.size())
            return what + " names string " + std::to_string(offset) + ", past the string table's " +
                   std::to_string(strings_.size()) + " bytes";
        return "";
    }

    std::string symbols() {
        const auto table = entry(dynamic_, DT_SYMTAB);
        if (!table) return "no symbol table (DT_SYMTAB)";
        if (const auto size = entry(dynamic_, DT_SYMENT); size && *size != sizeof(Elf64_Sym))
            return "symbols of " + std::to_string(*size) + " bytes, not " + std::to_string(sizeof(Elf64_Sym));
        // The symbol table does not carry its own length, so the hash table is used to find it.
        // The GNU form is taken when both are present.
        std::string problem = entry(dynamic_, DT_GNU_HASH) ? gnu_hash(*entry(dynamic_, DT_GNU_HASH))
                              : entry(dynamic_, DT_HASH)   ? sysv_hash(*entry(dynamic_, DT_HASH))
                                                           : "no symbol hash table (DT_GNU_HASH or DT_HASH)";
        if (!problem.empty()) return problem;
        return symbols_up_to(symbol_count_);
    }

    // The symbols before `count` lie in the file and name strings of the
    // table. The hash table counts the hashed ones; a relocation may name
    // one after them (an undefined symbol the hash table leaves out).
    std::string symbols_up_to(uint64_t count) {
        // Continues where the last call stopped, so many relocations naming the same symbols cost
        // one check. With 10 symbols checked, a count of 12 reads symbols 10 and 11, and a count
        // of 8 returns at once.
        if (count <= checked_symbols_) return "";
        const uint64_t table = *entry(dynamic_, DT_SYMTAB);
        std::vector<Elf64_Sym> symbols;
        if (!image_.read_array(table + checked_symbols_ * sizeof(Elf64_Sym), count - checked_symbols_, symbols))
            return outside(tag_name(DT_SYMTAB), table, count * sizeof(Elf64_Sym));
        for (size_t i = 0; i < symbols.size(); ++i)
            if (std::string problem = string_at(symbols[i].st_name, "symbol " + std::to_string(checked_symbols_ + i));
                !problem.empty())
                return problem;
        checked_symbols_ = count;
        return "";
    }

    std::string gnu_hash(uint64_t address) {
        uint32_t header[4];
        if (!image_.read(address, header, sizeof header)) return outside(tag_name(DT_GNU_HASH), address, sizeof header);
        const auto [buckets, first_symbol, bloom_words, shift] = header;
        // A lookup divides by the bucket count, masks with the filter word count minus one and
        // shifts a 32-bit hash. So zero buckets, a word count that is not a power of two or a
        // shift of 32 or more cannot be used.
        if (buckets == 0 || bloom_words == 0 || (bloom_words & (bloom_words - 1)) != 0 || shift >= 32)
            return "the hash table (DT_GNU_HASH) has " + std::to_string(buckets) + " buckets and " +
                   std::to_string(bloom_words) + " filter words shifted by " + std::to_string(shift);
        // The table is laid out as header, 8-byte filter words, 4-byte buckets, then links. At
        // address 0x400 with one filter word the buckets start at 0x400 + 16 + 8 = 0x418, and with
        // two buckets the links start at 0x420.
        const uint64_t bucket_address = address + sizeof header + uint64_t(bloom_words) * 8;
        std::vector<uint32_t> bucket;
        if (!image_.read_array(bucket_address, buckets, bucket))
            return outside(tag_name(DT_GNU_HASH), address, bucket_address - address + uint64_t(buckets) * 4);
        uint32_t last = 0;
        for (uint32_t b : bucket) {
            if (b != 0 && b < first_symbol) return "a hash bucket (DT_GNU_HASH) leads before the hashed symbols";
            last = std::max(last, b);
        }
        // Symbols below first_symbol are not hashed but still exist, so they are the whole count
        // when the buckets are empty.
        symbol_count_ = first_symbol;
        if (last == 0) return "";
        // The chain of the last bucket ends the table: its last link has the low bit set.
        const uint64_t chain = bucket_address + uint64_t(buckets) * 4 - uint64_t(first_symbol) * 4;
        // The base is shifted back by first_symbol so that a symbol's own number indexes its link.
        // With links starting at 0x420 and first_symbol 5 the base is 0x40c, and symbol 5 is read
        // at 0x40c + 20 = 0x420. If link 9 is the first with its low bit set, the count is 10.
        // Without such a link the walk ends when an address leaves the file's bytes.
        for (uint64_t symbol = last;; ++symbol) {
            uint32_t link = 0;
            if (!image_.read(chain + symbol * 4, &link, sizeof link))
                return outside("the hash chain (DT_GNU_HASH)", chain + symbol * 4, sizeof link);
            if (link & 1) {
                symbol_count_ = symbol + 1;
                return "";
            }
        }
    }

    std::string sysv_hash(uint64_t address) {
        uint32_t header[2];
        if (!image_.read(address, header, sizeof header)) return outside(tag_name(DT_HASH), address, sizeof header);
        std::vector<uint32_t> links;
        // Buckets and links are read as one array, as both hold symbol numbers: 3 buckets and 10
        // links make 13 words, each of which must be below 10. The sum is made in 64 bits so that
        // two large counts cannot wrap.
        if (header[0] == 0 || !image_.read_array(address + sizeof header, uint64_t(header[0]) + header[1], links))
            return "the hash table (DT_HASH) of " + std::to_string(header[0]) + " buckets and " + std::to_string(header[1]) +
                   " links at address " + hex(address) + " is empty or lies outside the load segments";
        for (uint32_t link : links)
            if (link >= header[1]) return "the hash table (DT_HASH) leads to symbol " + std::to_string(link) + " of " + std::to_string(header[1]);
        symbol_count_ = header[1];
        return "";
    }

    std::string versions() {
        // This table runs parallel to the symbol table with one 16-bit number per symbol, so it
        // must cover the symbols that only relocations name as well.
        if (const auto table = entry(dynamic_, DT_VERSYM)) {
            std::vector<uint16_t> versions;
            if (!image_.read_array(*table, checked_symbols_, versions))
                return outside(tag_name(DT_VERSYM), *table, checked_symbols_ * 2);
        }
        if (std::string problem = version_chain<Elf64_Verdef, Elf64_Verdaux>(DT_VERDEF); !problem.empty()) return problem;
        return version_chain<Elf64_Verneed, Elf64_Vernaux>(DT_VERNEED);
    }

    // These overloads give the definition and need records common accessors, so version_chain()
    // can walk both tables with the same code. Offset 0 passes string_at(), since strings()
    // refuses an empty table.
    static uint32_t name_of(const Elf64_Verdef&) { return 0; }   // named by its first name entry
    static uint32_t name_of(const Elf64_Verneed& v) { return v.vn_file; }
    static uint32_t name_of(const Elf64_Verdaux& a) { return a.vda_name; }
    static uint32_t name_of(const Elf64_Vernaux& a) { return a.vna_name; }
    static uint32_t count_of(const Elf64_Verdef& v) { return v.vd_cnt; }
    static uint32_t count_of(const Elf64_Verneed& v) { return v.vn_cnt; }
    static uint32_t aux_of(const Elf64_Verdef& v) { return v.vd_aux; }
    static uint32_t aux_of(const Elf64_Verneed& v) { return v.vn_aux; }
    static uint32_t next_of(const Elf64_Verdef& v) { return v.vd_next; }
    static uint32_t next_of(const Elf64_Verneed& v) { return v.vn_next; }
    static uint32_t next_of(const Elf64_Verdaux& a) { return a.vda_next; }
    static uint32_t next_of(const Elf64_Vernaux& a) { return a.vna_next; }

    // A version table is a chain of entries, each with a chain of names,
    // followed by offsets until one is 0.
    template <typename Entry, typename Aux>
    std::string version_chain(int64_t tag) {
        const auto start = entry(dynamic_, tag);
        if (!start) return "";
        const std::string what = tag_name(tag);
        uint64_t at = *start;
        // Offsets are relative to the record that holds them, for entries and names alike. They
        // are unsigned and a zero ends the chain, so the walk moves forward until it finishes or a
        // read leaves the segment; it cannot circle. A chain of names also ends at its declared
        // count.
        for (Entry e{};; at += next_of(e)) {
            if (!image_.read(at, &e, sizeof e)) return outside(what, at, sizeof e);
            if (std::string problem = string_at(name_of(e), what); !problem.empty()) return problem;
            uint64_t aux_at = at + aux_of(e);
            for (uint32_t i = 0; i < count_of(e); ++i) {
                Aux a{};
                if (!image_.read(aux_at, &a, sizeof a)) return outside(what, aux_at, sizeof a);
                if (std::string problem = string_at(name_of(a), what); !problem.empty()) return problem;
                if (next_of(a) == 0) break;
                aux_at += next_of(a);
            }
            if (next_of(e) == 0) return "";
        }
    }

    // A table of relocations: its address, size and entry size as the
    // dynamic entries give them, and the kind of its entries.
    std::string relocation_table(int64_t tag, int64_t size_tag, uint64_t entry_size, bool with_addend) {
        const auto table = entry(dynamic_, tag);
        if (!table) return "";
        const auto size = entry(dynamic_, size_tag);
        if (!size) return tag_name(tag) + " without its size";
        if (*size % entry_size != 0)
            return tag_name(tag) + ": " + std::to_string(*size) + " bytes, not a whole number of " + std::to_string(entry_size) + "-byte entries";
        std::vector<unsigned char> bytes;
        if (!image_.read_array(*table, *size, bytes)) return outside(tag_name(tag), *table, *size);
        // An Elf64_Rel is the first 16 bytes of an Elf64_Rela, so both kinds are copied into the
        // larger type. For the short kind r_addend stays 0 and is not looked at. Copying also
        // avoids reading the records from unaligned bytes.
        std::vector<Elf64_Rela> rows(bytes.size() / entry_size);
        for (size_t i = 0; i < rows.size(); ++i) std::memcpy(&rows[i], bytes.data() + i * entry_size, entry_size);
        // A module has thousands of relocations: an entry is named only when it is refused.
        for (size_t i = 0; i < rows.size(); ++i) {
            const Elf64_Rela& r = rows[i];
            const auto which = [&] { return tag_name(tag) + ", entry " + std::to_string(i + 1); };
            // symbols_up_to() takes a count, not an index, hence the 1: a relocation naming symbol
            // 7 needs 8 symbols.
            if (std::string problem = symbols_up_to(uint64_t(ELF64_R_SYM(r.r_info)) + 1); !problem.empty())
                return which() + ": " + problem;
            if (!writable(r.r_offset)) return not_writable(which(), r.r_offset);
            // For this type the loader calls the function at the addend to obtain the value to
            // store, so the addend must lead into executable memory. The form without addends
            // keeps that address at the relocated place, so it is not tested here.
            if (with_addend && ELF64_R_TYPE(r.r_info) == IRELATIVE && !executable(uint64_t(r.r_addend)))
                return which() + " calls address " + hex(uint64_t(r.r_addend)) + ", outside the code";
        }
        return "";
    }

    // The relative relocations' compact form: an address, then bitmaps of
    // the words after it.
    std::string relative_table() {
        const auto table = entry(dynamic_, DT_RELR);
        if (!table) return "";
        const auto size = entry(dynamic_, DT_RELRSZ);
        if (!size || *size % 8 != 0) return tag_name(DT_RELR) + " without a size of whole entries";
        std::vector<uint64_t> words;
        if (!image_.read_array(*table, *size / 8, words)) return outside(tag_name(DT_RELR), *table, *size);
        // An even word is an address to relocate; an odd one is a bitmap for the 63 words that
        // follow. After 0x3000, next is 0x3008. The bitmap 0xb has bits 1 and 3 set besides its
        // marker bit, giving 0x3008 and 0x3018, and next moves on by 504 bytes to 0x3200 for a
        // further bitmap.
        uint64_t next = 0;
        for (uint64_t word : words) {
            if ((word & 1) == 0) {
                if (!writable(word)) return not_writable(tag_name(DT_RELR), word);
                next = word + 8;
                continue;
            }
            for (int bit = 1; bit < 64; ++bit)
                if ((word >> bit) & 1)
                    if (const uint64_t address = next + uint64_t(bit - 1) * 8; !writable(address))
                        return not_writable(tag_name(DT_RELR), address);
            next += 63 * 8;
        }
        return "";
    }

    std::string relocations() {
        // DT_PLTREL tells which of the two record forms the call relocations use. If it is absent
        // the optional compares unequal to both, so a module with DT_JMPREL but no kind is
        // refused.
        const auto call_kind = entry(dynamic_, DT_PLTREL);
        if (entry(dynamic_, DT_JMPREL) && call_kind != uint64_t(DT_RELA) && call_kind != uint64_t(DT_REL))
            return "the call relocations (DT_JMPREL) of no known kind (DT_PLTREL)";
        const bool calls_with_addend = call_kind == uint64_t(DT_RELA);
        // The list is built in full before the loop looks at it, so the four tables are all walked
        // even if the first has a problem; the earliest problem in this order is the one returned.
        for (std::string problem :
             {relocation_table(DT_RELA, DT_RELASZ, sizeof(Elf64_Rela), true),
              relocation_table(DT_REL, DT_RELSZ, sizeof(Elf64_Rel), false),
              relocation_table(DT_JMPREL, DT_PLTRELSZ, calls_with_addend ? sizeof(Elf64_Rela) : sizeof(Elf64_Rel),
                               calls_with_addend),
              relative_table()})
            if (!problem.empty()) return problem;
        if (const auto size = entry(dynamic_, DT_RELAENT); size && *size != sizeof(Elf64_Rela))
            return "relocations of " + std::to_string(*size) + " bytes (DT_RELAENT)";
        return "";
    }

    // A relocation writes a word at its address: the loader makes only the
    // writable segments writable, unless the module says it writes to its code.
    bool writable(uint64_t address) const {
        // The 8 bytes are the width of the word written, so an address 4 bytes before a segment's
        // end is refused. With text relocations announced, being mapped is enough.
        const Elf64_Phdr* segment = image_.mapping(address, 8);
        return segment && ((segment->p_flags & PF_W) || text_relocations_);
    }
    static std::string not_writable(const std::string& which, uint64_t address) {
        return which + " writes at address " + hex(address) + ", outside the writable segments";
    }

    bool executable(uint64_t address) const {
        const Elf64_Phdr* segment = image_.mapping(address, 1);
        return segment && (segment->p_flags & PF_X);
    }

    std::string initializers() {
        for (int64_t tag : {DT_INIT, DT_FINI})
            if (const auto address = entry(dynamic_, tag); address && !executable(*address))
                return tag_name(tag) + " at address " + hex(*address) + " is outside the code";
        const std::pair<int64_t, int64_t> arrays[] = {
            {DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, {DT_FINI_ARRAY, DT_FINI_ARRAYSZ}, {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ}};
        for (const auto& [tag, size_tag] : arrays) {
            const auto address = entry(dynamic_, tag);
            if (!address) continue;
            const uint64_t size = entry(dynamic_, size_tag).value_or(0);
            // A missing size counts as 0. Only the array's place and length are tested, not the
            // addresses in it, because relocations normally fill those in at load. For the same
            // reason the array need only be mapped, not held in the file.
            if (size % 8 != 0 || !image_.mapping(*address, size)) return outside(tag_name(tag), *address, size);
        }
        return "";
    }

#if defined(__x86_64__)
    static constexpr uint32_t IRELATIVE = R_X86_64_IRELATIVE;
#else
    static constexpr uint32_t IRELATIVE = R_AARCH64_IRELATIVE;
#endif

    const Dynamic& dynamic_;
    const MappedImage& image_;
    const bool text_relocations_;   // the module says it writes to its code
    std::vector<char> strings_;
    uint64_t symbol_count_ = 0;     // as the hash table counts them
    uint64_t checked_symbols_ = 0;  // the symbols checked so far, from the first
};

}  // namespace

// The file could still change between this look and the loader's; this
// catches what a copy cut short, a stray file or a damaged one gives.
std::string check_module_file(const std::filesystem::path& file) {
    std::error_code ec;
    // This size is the limit that the later offset tests measure against; it is taken once, before
    // the file is opened.
    const uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) return "cannot be read (" + ec.message() + ")";
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header{};
    const bool whole_header = in && read_at(in, 0, &header, sizeof header);
    // The signature is judged before the length, so a short text file is called "not an ELF file",
    // while 10 bytes that begin with the ELF signature are reported as truncated. The header
    // starts zeroed, so bytes that could not be read do not match the signature.
    if (size < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    if (!whole_header) return "truncated: " + std::to_string(size) + " bytes, shorter than an ELF header";
    if (std::string problem = check_header(header, size); !problem.empty()) return problem;
    std::vector<Elf64_Phdr> loads, others;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!read_at(in, header.e_phoff + uint64_t(i) * sizeof segment, &segment, sizeof segment))
            return "cannot be read";
        if (std::string problem = check_segment(segment, i + 1, size); !problem.empty()) return problem;
        (segment.p_type == PT_LOAD ? loads : others).push_back(segment);
    }
    if (std::string problem = check_load_order(loads); !problem.empty()) return problem;
    // The image keeps a reference to the stream and takes over the load segments, so loads must
    // not be used after this line. Its address arithmetic relies on the segment checks above.
    const MappedImage image(in, std::move(loads));
    if (std::string problem = check_mapped_segments(others, image); !problem.empty()) return problem;
    const auto dynamic_segment = std::find_if(others.begin(), others.end(), [](const Elf64_Phdr& p) { return p.p_type == PT_DYNAMIC; });
    if (dynamic_segment == others.end()) return "no dynamic segment";
    Dynamic dynamic;
    if (std::string problem = read_dynamic(*dynamic_segment, image, dynamic); !problem.empty()) return problem;
    // An empty string from here is the file's pass; a caller that loads the module must treat
    // other text as a refusal.
    return DynamicCheck(dynamic, image).run();
}

}  // namespace panelhost
