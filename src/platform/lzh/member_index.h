// Where the members of an existing LZH archive lie, so that an update can
// copy the members it keeps byte for byte. Reads the headers of levels 0, 1
// and 2; never the members' data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::platform::lzh {

struct MemberSpan {
  std::string path;          // the stored name with its folder, "/" between parts
  std::uint64_t offset = 0;  // of the member's header in the archive
  std::uint64_t length = 0;  // header, extended headers and data
};

// The members of the archive open on `fd`, in their order, up to the end
// mark or the end of the file. False, with the reason in `error`, when the
// file is no LZH archive or a header runs past its end.
bool IndexMembers(int fd, std::vector<MemberSpan>& members, std::string& error);

}  // namespace varnel::platform::lzh
