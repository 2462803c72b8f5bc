// fseeko/ftello need off_t to be 64 bits wide on 32-bit glibc targets too.
#if !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64
#endif

#include <sys/types.h>

#include "scan/stream64.h"

namespace bondscope {

std::int64_t tell64(std::FILE* stream) {
  return static_cast<std::int64_t>(ftello(stream));
}

int seek64(std::FILE* stream, std::int64_t offset, int origin) {
  return fseeko(stream, static_cast<off_t>(offset), origin);
}

}  // namespace bondscope
