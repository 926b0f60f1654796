/*
 * Builds an ELF image byte by byte in this order: header, section-name strings, a 16-byte record
 * of eight magic bytes and four 16-bit words, then three section headers (null, names, record).
 * Writer stores each integer in the layout's byte order and width. PadTo fills with zeros up to
 * fixed offsets, so each part starts where the headers say.
 */
#include "support/elf_fixture.h"

#include <elf.h>

#include <cstring>

namespace varnel::testing {
namespace {

class Writer {
 public:
  explicit Writer(bool big) : big_(big) {}
  // Writes the low `bytes` bytes of value, most significant first when big-endian; 0x0102 with 2
  // bytes gives 01 02 big-endian and 02 01 little-endian.
  void Put(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      int shift = 8 * (big_ ? bytes - 1 - i : i);
      out_.push_back(static_cast<char>((value >> shift) & 0xff));
    }
  }
  void Raw(const std::string& bytes) { out_ += bytes; }
  void PadTo(std::size_t size) { out_.resize(size, '\0'); }
  std::string& bytes() { return out_; }

 private:
  bool big_;
  std::string out_;
};

}  // namespace

std::string MakeElf(const ElfLayout& layout) {
  const int word = layout.wide ? 8 : 4;
  const std::size_t ehdr = layout.wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  const std::size_t shdr = layout.wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
  // The empty name is at offset 0, ".shstrtab" at 1 and the section's own name at 11; these are
  // the name offsets the section headers below use.
  const std::string names = std::string("\0.shstrtab\0", 11) + layout.section + '\0';
  const std::size_t names_at = ehdr;
  const std::size_t record_at = names_at + names.size();
  const std::size_t table_at = record_at + 16;

  Writer w(layout.big_endian);
  w.Raw(ELFMAG);
  w.Put(layout.wide ? ELFCLASS64 : ELFCLASS32, 1);
  w.Put(layout.big_endian ? ELFDATA2MSB : ELFDATA2LSB, 1);
  w.Put(EV_CURRENT, 1);
  w.PadTo(EI_NIDENT);
  w.Put(ET_EXEC, 2);
  w.Put(layout.wide ? EM_X86_64 : EM_386, 2);
  w.Put(EV_CURRENT, 4);
  w.Put(0, word);         // entry
  w.Put(0, word);         // program headers
  w.Put(table_at, word);  // section headers
  w.Put(0, 4);            // flags
  w.Put(ehdr, 2);
  w.Put(0, 2);
  w.Put(0, 2);
  w.Put(shdr, 2);
  w.Put(3, 2);  // sections: null, names, record
  w.Put(1, 2);  // index of the name table
  w.PadTo(names_at);
  w.Raw(names);
  // A magic shorter than 8 bytes is zero-padded by the PadTo that follows; a longer one is cut to
  // 8.
  w.Raw(layout.magic.substr(0, 8));
  w.PadTo(record_at + 8);
  for (std::uint16_t v : layout.words) w.Put(v, 2);

  auto section = [&](std::uint32_t name, std::uint32_t type, std::uint64_t offset,
                     std::uint64_t size) {
    w.Put(name, 4);
    w.Put(type, 4);
    w.Put(0, word);  // flags
    w.Put(0, word);  // address
    w.Put(offset, word);
    w.Put(size, word);
    w.Put(0, 4);     // link
    w.Put(0, 4);     // info
    w.Put(1, word);  // alignment
    w.Put(0, word);  // entry size
  };
  section(0, SHT_NULL, 0, 0);
  section(1, SHT_STRTAB, names_at, names.size());
  section(11, SHT_PROGBITS, record_at, 16);
  return w.bytes();
}

}  // namespace varnel::testing
