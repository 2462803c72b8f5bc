#include "source/file_source.h"
#include "source/stream_source.h"

namespace bondscope {

// Every file is read into a buffer here.  On Windows a file with a mapped
// view cannot be shortened: other programs' attempts to truncate it would
// fail for as long as the scan runs, which reads never cause; and views
// measured no faster than reads (bench/win-map-probe.c).  The web page's
// files live in the module's memory already, where a mapping would be a
// copy.
std::unique_ptr<byte_source> open_file_source(std::FILE* stream,
                                              std::size_t read_size) {
  return std::make_unique<stream_source>(stream, read_size);
}

}  // namespace bondscope
