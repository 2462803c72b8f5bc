#include "app/destination_check.h"

#include <memory>

#include "decompress/open_decompressed.h"
#include "save/save_block.h"
#include "scan/block_scanner.h"
#include "source/file_source.h"
#include "util/fatal.h"

namespace bondscope {

void check_destination_holds_no_saves(std::FILE* stream,
                                      const std::string& path) {
  // The very path a source takes, so that whatever the scan would report
  // from this file is what stops the run here.  Declared in the order they
  // depend on each other, so they are released in the reverse one.
  const std::unique_ptr<byte_source> raw = open_file_source(stream);
  const std::unique_ptr<byte_source> bytes = open_decompressed(*raw, path);
  block_scanner scanner(*bytes, kSaveSignature, kSaveBlockSize);
  if (!scanner.next_block().empty()) fatal("Destination holds saves");
}

}  // namespace bondscope
