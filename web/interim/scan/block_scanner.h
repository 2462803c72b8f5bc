// Interim: the block scanner's interface as the reshaped core declares it,
// until the core has it.
#ifndef BONDSCOPE_WEB_INTERIM_BLOCK_SCANNER_H_
#define BONDSCOPE_WEB_INTERIM_BLOCK_SCANNER_H_
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace bondscope {
class block_scanner {
 public:
  block_scanner(std::FILE* source, std::span<const unsigned char> signature,
                std::size_t block_size);
  std::span<const unsigned char> next_block();
  std::uint64_t position() const;
  std::uint64_t size() const { return size_; }

 private:
  std::FILE* source_;
  std::span<const unsigned char> signature_;
  std::vector<unsigned char> block_;
  std::uint64_t size_ = 0;
};
}  // namespace bondscope
#endif
