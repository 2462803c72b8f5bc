#include <sys/types.h>

#include "source/stream64.h"

namespace bondscope {

std::int64_t tell64(std::FILE* stream) {
  return static_cast<std::int64_t>(ftello(stream));
}

int seek64(std::FILE* stream, std::int64_t offset, int origin) {
  return fseeko(stream, static_cast<off_t>(offset), origin);
}

}  // namespace bondscope
