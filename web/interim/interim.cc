// Interim implementations on the current core, until it has its own.
#include <cstdio>
#include <cstdlib>

#include "app/fatal.h"
#include "report/report.h"
#include "save/affection.h"
#include "scan/block_scanner.h"
#include "scan/find_signature.h"
#include "scan/stream64.h"

namespace bondscope {

void format_report(const save_summary& summary, report_sections sections,
                   std::string& out) {
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* f = open_memstream(&text, &length);
  if (sections.title) write_title(f, summary);
  write_affection(f, summary);
  if (sections.status) write_status(f, summary);
  std::fputc('\n', f);
  std::fclose(f);
  out.append(text, length);
  std::free(text);
}

block_scanner::block_scanner(std::FILE* source,
                             std::span<const unsigned char> signature,
                             std::size_t block_size)
    : source_(source), signature_(signature), block_(block_size) {
  if (seek64(source, 0, SEEK_END) != 0) fatal("Fatal error in fseek():");
  size_ = static_cast<std::uint64_t>(tell64(source));
  if (seek64(source, 0, SEEK_SET) != 0) fatal("Fatal error in fseek():");
}

std::span<const unsigned char> block_scanner::next_block() {
  if (!find_signature(source_, signature_.data(), signature_.size())) return {};
  std::fill(block_.begin(), block_.end(), 0);
  const std::size_t got = std::fread(block_.data(), 1, block_.size(), source_);
  if (got < block_.size() && std::ferror(source_))
    fatal("Fatal error in fread():");
  return block_;
}

std::uint64_t block_scanner::position() const {
  return static_cast<std::uint64_t>(tell64(source_));
}

}  // namespace bondscope
