// Small hand-built ELF files, for reading version records of machines and
// word sizes we cannot compile for here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace varnel::testing {

struct ElfLayout {
  bool wide = true;  // ELF64, else ELF32
  bool big_endian = false;
  std::string section = ".varnel_version";
  std::string magic = "VARNVER1";
  std::array<std::uint16_t, 4> words{};  // major, minor, build, revision
};

// The bytes of an ELF file whose only section besides the name table holds
// the magic and the four words.
std::string MakeElf(const ElfLayout& layout);

}  // namespace varnel::testing
