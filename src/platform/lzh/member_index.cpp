#include "platform/lzh/member_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varnel::platform::lzh {
namespace {

constexpr std::uint8_t kExtFileName = 0x01;
constexpr std::uint8_t kExtDirName = 0x02;

std::uint32_t Word(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

std::uint32_t Long(const std::string& b, std::size_t at) {
  return Word(b, at) | Word(b, at + 2) << 16;
}

// Exactly `size` bytes at `offset`; false at the end of the file or on error.
bool ReadAt(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
  out.assign(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Folder parts of a directory extension are separated by 0xFF (or a slash).
std::string DirectoryPath(std::string dir) {
  for (char& c : dir) {
    if (static_cast<std::uint8_t>(c) == 0xFF || c == '\\') c = '/';
  }
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

// Walks a chain of extended headers (each: type, data, size of the next)
// starting with `first_size`, taking the name and folder. `end` bounds the
// chain; false when it runs past it.
bool ReadExtensions(int fd, std::uint64_t at, std::uint64_t end, std::uint32_t first_size,
                    std::string& name, std::string& dir) {
  std::uint32_t size = first_size;
  std::string ext;
  while (size != 0) {
    if (size < 3 || at + size > end || !ReadAt(fd, at, size, ext)) return false;
    std::uint8_t type = static_cast<std::uint8_t>(ext[0]);
    std::string data = ext.substr(1, size - 3);
    if (type == kExtFileName) name = data;
    if (type == kExtDirName) dir = data;
    at += size;
    size = Word(ext, size - 2);
  }
  return true;
}

}  // namespace

bool IndexMembers(int fd, std::vector<MemberSpan>& members, std::string& error) {
  members.clear();
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = "cannot read the archive";
    return false;
  }
  const std::uint64_t file_size = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t at = 0;
  std::string base;
  while (at < file_size) {
    std::string first;
    if (!ReadAt(fd, at, 1, first) || first[0] == 0) break;  // the end mark
    if (!ReadAt(fd, at, 22, base) || base[2] != '-' || base[6] != '-') {
      error = "not an LZH archive";
      return false;
    }
    MemberSpan member;
    member.offset = at;
    std::string name, dir;
    const int level = static_cast<std::uint8_t>(base[20]);
    if (level == 0 || level == 1) {
      const std::uint32_t header_size = static_cast<std::uint8_t>(base[0]) + 2u;
      std::string header;
      const std::uint32_t name_length = static_cast<std::uint8_t>(base[21]);
      if (header_size < 22 + name_length + 2 || !ReadAt(fd, at, header_size, header)) {
        error = "damaged member header";
        return false;
      }
      name = header.substr(22, name_length);
      // Level 0: the data follows the header. Level 1: the size field also
      // counts the extended headers between the two.
      const std::uint64_t skip = Long(header, 7);
      member.length = header_size + skip;
      if (level == 1) {
        if (header_size < 22 + name_length + 5) {
          error = "damaged member header";
          return false;
        }
        if (!ReadExtensions(fd, at + header_size, at + member.length, Word(header, header_size - 2),
                            name, dir)) {
          error = "damaged extended header";
          return false;
        }
      }
    } else if (level == 2) {
      const std::uint32_t header_size = Word(base, 0);
      std::string header;
      if (header_size < 26 || !ReadAt(fd, at, header_size, header)) {
        error = "damaged member header";
        return false;
      }
      member.length = header_size + static_cast<std::uint64_t>(Long(header, 7));
      if (!ReadExtensions(fd, at + 26, at + header_size, Word(header, 24), name, dir)) {
        error = "damaged extended header";
        return false;
      }
    } else {
      error = "unsupported header level " + std::to_string(level);
      return false;
    }
    if (at + member.length > file_size) {
      error = "member runs past the end of the archive";
      return false;
    }
    member.path = DirectoryPath(dir) + name;
    members.push_back(std::move(member));
    at += members.back().length;
  }
  return true;
}

}  // namespace varnel::platform::lzh
