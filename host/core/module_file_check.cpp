/*
 * Judges a module file from its ELF headers alone, read with ordinary file reads, and returns the
 * first problem found as a phrase, or an empty string. The control path runs from the file size to
 * the magic bytes, the whole header, check_header and then check_segment for one program header at
 * a time. The order matters: the later steps use offsets and counts that the earlier ones have
 * accepted. The helpers share no state beyond the open stream.
 */
#include "module_file_check.h"

#include <elf.h>

#include <cstring>
#include <fstream>

namespace panelhost {
namespace {

#if defined(__x86_64__)
constexpr uint16_t NATIVE_MACHINE = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t NATIVE_MACHINE = EM_AARCH64;
#else
#error "the module check knows the ELF machine of x86-64 and AArch64 hosts only"
#endif
// The machine macro alone does not settle this: an x32 build defines __x86_64__ too, yet has
// 4-byte pointers.
static_assert(sizeof(void*) == 8, "modules of this host are 64-bit ELF objects");

// More than any module linked from one gauge has; a header that claims more
// is not trusted.
constexpr uint16_t MAX_PROGRAM_HEADERS = 64;

// A length of 8192 at offset 4096 in a 6000-byte file reads "(8192 bytes from byte 4096) runs past
// the end of the file (6000 bytes)".
std::string past_the_end(const std::string& what, uint64_t offset, uint64_t length, uint64_t size) {
    return "truncated: " + what + " (" + std::to_string(length) + " bytes from byte " + std::to_string(offset) +
           ") runs past the end of the file (" + std::to_string(size) + " bytes)";
}

// True when [offset, offset + length) lies inside a file of `size` bytes, without overflow.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// Success is judged by the bytes delivered, so a read cut short by the end of the file gives
// false, with the start of `out` already filled.
bool read_at(std::ifstream& in, uint64_t offset, void* out, size_t length) {
    in.seekg(std::streamoff(offset));
    in.read(static_cast<char*>(out), std::streamsize(length));
    return size_t(in.gcount()) == length;
}

// Class and byte order come first, because the wider fields mean what Elf64_Ehdr says only once
// both match; e_ident is single bytes and reads the same in any ELF file.
std::string check_header(const Elf64_Ehdr& h, uint64_t size) {
    if (h.e_ident[EI_CLASS] != ELFCLASS64) return "a 32-bit ELF file, not a 64-bit one";
    if (h.e_ident[EI_DATA] != ELFDATA2LSB) return "a big-endian ELF file";
    if (h.e_type != ET_DYN) return "an ELF file of type " + std::to_string(h.e_type) + ", not a shared object";
    if (h.e_machine != NATIVE_MACHINE)
        return "built for ELF machine " + std::to_string(h.e_machine) + ", not this one (" + std::to_string(NATIVE_MACHINE) + ")";
    // The entry size must match exactly, since check_module_file steps through the table by
    // sizeof(Elf64_Phdr).
    if (h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0 || h.e_phnum > MAX_PROGRAM_HEADERS)
        return "a program header table of " + std::to_string(h.e_phnum) + " entries of " + std::to_string(h.e_phentsize) +
               " bytes";
    const uint64_t program_bytes = uint64_t(h.e_phnum) * sizeof(Elf64_Phdr);
    if (!inside(h.e_phoff, program_bytes, size)) return past_the_end("the program header table", h.e_phoff, program_bytes, size);
    // Widened before multiplying: two 16-bit fields can reach 65535 * 65535, more than an int
    // holds.
    const uint64_t section_bytes = uint64_t(h.e_shnum) * h.e_shentsize;
    // Offset 0 is how ELF says there is no section header table, so such a file passes.
    if (h.e_shoff != 0 && !inside(h.e_shoff, section_bytes, size))
        return past_the_end("the section header table", h.e_shoff, section_bytes, size);
    return "";
}

std::string check_segment(const Elf64_Phdr& p, int index, uint64_t size) {
    // Other segment types pass without a look at their range.
    if (p.p_type != PT_LOAD && p.p_type != PT_DYNAMIC) return "";
    const std::string name = (p.p_type == PT_LOAD ? "load segment " : "dynamic segment ") + std::to_string(index);
    if (!inside(p.p_offset, p.p_filesz, size)) return past_the_end(name, p.p_offset, p.p_filesz, size);
    // The opposite case, fewer bytes in the file than in memory, is normal: the loader fills the
    // rest with zeros.
    if (p.p_type == PT_LOAD && p.p_filesz > p.p_memsz) return name + " holds more bytes than it maps";
    return "";
}

}  // namespace

// The file could still change between this look and the loader's; this
// catches what a copy cut short or a stray file gives.
std::string check_module_file(const std::filesystem::path& file) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) return "cannot be read (" + ec.message() + ")";
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header{};
    // The header starts zeroed, so the magic comparison below reads defined bytes even after a
    // short read.
    const bool whole_header = in && read_at(in, 0, &header, sizeof header);
    // Tested before the short read is reported, so a 10-byte text file is "not an ELF file", while
    // 10 bytes that start with the magic are "truncated".
    if (size < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    if (!whole_header) return "truncated: " + std::to_string(size) + " bytes, shorter than an ELF header";
    if (std::string problem = check_header(header, size); !problem.empty()) return problem;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        // The sum cannot overflow, as check_header has already placed the whole table inside the
        // file.
        if (!read_at(in, header.e_phoff + uint64_t(i) * sizeof segment, &segment, sizeof segment))
            return "cannot be read";
        if (std::string problem = check_segment(segment, i + 1, size); !problem.empty()) return problem;
    }
    return "";
}

}  // namespace panelhost
