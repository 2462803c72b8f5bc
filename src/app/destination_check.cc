#include "app/destination_check.h"

#include <memory>

#include "save/save_block.h"
#include "scan/block_scanner.h"
#include "scan/open_source.h"
#include "scan/source_for_file.h"
#include "util/fatal.h"

namespace bondscope {

void check_destination_holds_no_saves(std::FILE* stream,
                                      const std::string& path) {
  // The very path a source takes, so that whatever the scan would report
  // from this file is what stops the run here.  Declared in the order they
  // depend on each other, so they are released in the reverse one.
  const std::unique_ptr<byte_source> raw = open_byte_source(stream);
  const std::unique_ptr<byte_source> bytes = open_source_bytes(*raw, path);
  block_scanner scanner(*bytes, kSaveSignature, kSaveBlockSize);
  if (!scanner.next_block().empty()) fatal("Destination holds saves");
}

}  // namespace bondscope
