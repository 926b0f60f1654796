// The -lh5- method of LZH archives: LZ77 over an 8 KB window with matches of
// 3 to 256 bytes, coded in blocks of static Huffman codes (literals and match
// lengths in one code, match distances in another, both code-length tables
// coded in front of each block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace varnel::platform::lzh {

class Lh5Encoder {
 public:
  // Receives the compressed bytes; returning false stops the encoder.
  using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

  explicit Lh5Encoder(Sink sink);
  ~Lh5Encoder();
  Lh5Encoder(const Lh5Encoder&) = delete;
  Lh5Encoder& operator=(const Lh5Encoder&) = delete;

  // Feeds the next bytes; false once the sink has refused. An input stream
  // holds less than 4 GiB (the archive's size fields are 32 bits).
  bool Write(const std::uint8_t* data, std::size_t size);
  // Codes what is left and hands over the last bytes; false once the sink
  // has refused. Nothing may be written after.
  bool Finish();

  std::uint64_t BytesOut() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnel::platform::lzh
