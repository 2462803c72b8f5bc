// Choosing how an input's bytes are read: as they are, or decompressed.
//
// The kind of input is told by its first bytes alone, never by its name:
//
//   "#RZIPv", a version byte, "#"   a chunked zlib file: its data
//   "PK" 3 4                        a zip archive: each member, a part of
//                                   its own, in the archive's order
//   1F 8B                           a gzip file: its members' data, as one
//
// Every other input is read exactly as it is.  Decompression is one level
// deep: a compressed member of an archive is read as it is stored.
#ifndef BONDSCOPE_DECOMPRESS_OPEN_DECOMPRESSED_H_
#define BONDSCOPE_DECOMPRESS_OPEN_DECOMPRESSED_H_

#include <memory>
#include <string>

#include "source/byte_source.h"

namespace bondscope {

enum class source_kind { plain, chunked_zlib, zip, gzip };

/// A short English name of the kind ("plain file", "zip archive", ...).
const char* source_kind_name(source_kind kind);

/// Looks at the first bytes of `raw` (which has handed out nothing yet) and
/// returns the source to scan: one that reads `raw` and hands out its bytes
/// as they are, or decompressed.  `raw` must outlive it.  `name` is the
/// input's name for messages; `kind`, when not null, is told which kind of
/// input this is.  Damaged or unsupported compressed data is fatal with one
/// message naming the input (see the manual page), here or when the bytes
/// are reached.
std::unique_ptr<byte_source> open_decompressed(byte_source& raw,
                                               const std::string& name,
                                               source_kind* kind = nullptr);

}  // namespace bondscope

#endif  // BONDSCOPE_DECOMPRESS_OPEN_DECOMPRESSED_H_
