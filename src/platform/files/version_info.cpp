/*
 * Finds the fixed version record stamped into an ELF executable. GetFileVersion opens the file
 * read-only and hands it to ReadRecord. ReadRecord checks the ELF ident, picks the 32- or 64-bit
 * Layout and the byte Order from it, and reads the section header table and the section-name
 * strings. It then looks for the first section named .varnel_version, which must start with the
 * eight magic bytes. The four 16-bit words after the magic, in the file's byte order, are the
 * version. A short read, an unsupported header or any mismatch yields no value rather than an
 * error.
 */
#include "platform/files/version_info.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/paths.h"

namespace varnel::platform {
namespace {

constexpr char kSectionName[] = ".varnel_version";
constexpr char kMagic[8] = {'V', 'A', 'R', 'N', 'V', 'E', 'R', '1'};
// The record holds 8 magic bytes at offsets 0-7, then major, minor, build and revision at 8, 10,
// 12 and 14.
constexpr std::size_t kRecordSize = 16;  // magic, then four 16-bit words

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Exactly `size` bytes at `offset`, or false.
  bool Read(std::uint64_t offset, void* out, std::size_t size) const {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
      // pread leaves the descriptor's position alone, so reads at different offsets need no seek.
      // A return of 0 means the file ends before offset + size: a 100-byte file asked for 16 bytes
      // at 96 gets 4, then 0, and the read fails.
      ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
      offset += static_cast<std::uint64_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

// Field readers that honour the file's byte order.
struct Order {
  bool big;
  std::uint16_t U16(const unsigned char* p) const {
    return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
               : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
  }
  std::uint32_t U32(const unsigned char* p) const {
    std::uint32_t v = 0;
    // Byte i of a little-endian field carries bits 8i and up; big-endian reverses the bytes. So 01
    // 02 03 04 reads as 0x01020304 when big and 0x04030201 otherwise.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[big ? 3 - i : i]) << (8 * i);
    return v;
  }
  std::uint64_t U64(const unsigned char* p) const {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[big ? 7 - i : i]) << (8 * i);
    return v;
  }
};

struct SectionHeader {
  std::uint32_t name = 0;
  std::uint64_t offset = 0, size = 0;
};

// Layout of ELF32 and ELF64 headers, taken from <elf.h>.
struct Layout {
  bool wide;
  std::size_t ehdr_size;
  std::size_t shoff_at, shentsize_at, shnum_at, shstrndx_at;
  std::size_t shdr_size, sh_offset_at, sh_size_at;
};

constexpr Layout kElf32{false,
                        sizeof(Elf32_Ehdr),
                        offsetof(Elf32_Ehdr, e_shoff),
                        offsetof(Elf32_Ehdr, e_shentsize),
                        offsetof(Elf32_Ehdr, e_shnum),
                        offsetof(Elf32_Ehdr, e_shstrndx),
                        sizeof(Elf32_Shdr),
                        offsetof(Elf32_Shdr, sh_offset),
                        offsetof(Elf32_Shdr, sh_size)};
constexpr Layout kElf64{true,
                        sizeof(Elf64_Ehdr),
                        offsetof(Elf64_Ehdr, e_shoff),
                        offsetof(Elf64_Ehdr, e_shentsize),
                        offsetof(Elf64_Ehdr, e_shnum),
                        offsetof(Elf64_Ehdr, e_shstrndx),
                        sizeof(Elf64_Shdr),
                        offsetof(Elf64_Shdr, sh_offset),
                        offsetof(Elf64_Shdr, sh_size)};

std::optional<FixedFileVersion> ReadRecord(const File& file) {
  unsigned char ident[EI_NIDENT];
  if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    return std::nullopt;
  }
  const Layout* layout = ident[EI_CLASS] == ELFCLASS64   ? &kElf64
                         : ident[EI_CLASS] == ELFCLASS32 ? &kElf32
                                                         : nullptr;
  if (!layout || (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB)) {
    return std::nullopt;
  }
  const Order order{ident[EI_DATA] == ELFDATA2MSB};
  const Layout& l = *layout;

  // Sized for the larger 64-bit header; only ehdr_size bytes of it are read and used.
  unsigned char ehdr[sizeof(Elf64_Ehdr)];
  if (!file.Read(0, ehdr, l.ehdr_size)) return std::nullopt;
  std::uint64_t shoff = l.wide ? order.U64(ehdr + l.shoff_at) : order.U32(ehdr + l.shoff_at);
  std::uint16_t shentsize = order.U16(ehdr + l.shentsize_at);
  std::uint16_t shnum = order.U16(ehdr + l.shnum_at);
  std::uint16_t shstrndx = order.U16(ehdr + l.shstrndx_at);
  if (shoff == 0 || shnum == 0 || shentsize < l.shdr_size || shstrndx >= shnum) {
    return std::nullopt;  // no section table, or one we do not read (extended numbering)
  }

  std::vector<unsigned char> table(static_cast<std::size_t>(shentsize) * shnum);
  if (!file.Read(shoff, table.data(), table.size())) return std::nullopt;
  // Entries are stepped by the file's own shentsize, which may exceed the struct size; callers
  // keep i below shnum, so each entry lies inside table.
  auto header = [&](std::size_t i) {
    const unsigned char* p = table.data() + i * shentsize;
    SectionHeader h;
    h.name = order.U32(p + offsetof(Elf32_Shdr, sh_name));  // first field in both classes
    h.offset = l.wide ? order.U64(p + l.sh_offset_at) : order.U32(p + l.sh_offset_at);
    h.size = l.wide ? order.U64(p + l.sh_size_at) : order.U32(p + l.sh_size_at);
    return h;
  };

  SectionHeader names = header(shstrndx);
  constexpr std::size_t kMaxNames = 1 << 20;
  if (names.size == 0 || names.size > kMaxNames) return std::nullopt;
  // One byte more than the table, left zero, so strcmp stops inside the buffer even when the last
  // name has no terminator.
  std::vector<char> strings(static_cast<std::size_t>(names.size) + 1, '\0');
  if (!file.Read(names.offset, strings.data(), static_cast<std::size_t>(names.size))) {
    return std::nullopt;
  }

  for (std::size_t i = 0; i < shnum; ++i) {
    SectionHeader h = header(i);
    if (h.name >= names.size || std::strcmp(strings.data() + h.name, kSectionName) != 0) continue;
    unsigned char record[kRecordSize];
    // The first section with the name decides. If it is shorter than 16 bytes or lacks the magic,
    // the search ends with no value, and later sections of that name are not looked at.
    if (h.size < kRecordSize || !file.Read(h.offset, record, sizeof record) ||
        std::memcmp(record, kMagic, sizeof kMagic) != 0) {
      return std::nullopt;
    }
    // The words are in the byte order of the file's machine.
    FixedFileVersion v;
    v.major = order.U16(record + 8);
    v.minor = order.U16(record + 10);
    v.build = order.U16(record + 12);
    v.revision = order.U16(record + 14);
    return v;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FixedFileVersion> GetFileVersion(std::string_view path) {
  if (path.empty()) return std::nullopt;
  File file(MapPath(path));
  if (!file.ok()) return std::nullopt;
  return ReadRecord(file);
}

}  // namespace varnel::platform
