// Inflating deflate data a piece at a time: the one interface the readers of
// compressed inputs (zip, gzip, chunked zlib) use, whatever does the work.
//
// The program links zlib behind it (inflate_zlib.cc); the web page, which has
// no zlib, uses the browser's own decompression (inflate_browser.cc).  The
// formats' framing (headers, chunks, members) is read by the sources, never
// here: an inflater sees one deflate stream, wrapped as its format says.
#ifndef BONDSCOPE_DECOMPRESS_INFLATE_H_
#define BONDSCOPE_DECOMPRESS_INFLATE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace bondscope {

/// How the deflate stream is wrapped.
enum class inflate_format {
  zlib,     ///< RFC 1950: two-byte header, Adler-32 check after the data
  deflate,  ///< RFC 1951: the bare stream, as in a zip member
  gzip,     ///< RFC 1952: one gzip member, its header and CRC-32 checked
};

enum class inflate_status {
  more,     ///< the stream goes on: call again with more input or room
  end,      ///< the stream has ended and all its output has been handed out
  damaged,  ///< not a valid stream of the format (or cut short)
};

struct inflate_step {
  std::size_t consumed = 0;  ///< input bytes taken (see finds_end())
  std::size_t produced = 0;  ///< output bytes written
  inflate_status status = inflate_status::more;
};

class inflater {
 public:
  virtual ~inflater() = default;

  /// Forgets the stream so far and starts a new one of the same format.
  virtual void restart() = 0;

  /// Takes input from `input` and writes what it inflates to `output`.
  /// Progress is made whenever there is input or room: a step that consumes
  /// and produces nothing with input at hand and room to write means the
  /// implementation waits for more input.  `input_ends` says that `input`
  /// holds all the rest of the stream's bytes (the caller knows the
  /// stream's size); an implementation that cannot find a stream's end by
  /// itself needs it to end the stream, and reports damage when the data
  /// ends before the stream does, or goes on after it.  After `end` or
  /// `damaged` nothing more is produced until restart().
  virtual inflate_step inflate(std::span<const unsigned char> input,
                               std::span<unsigned char> output,
                               bool input_ends) = 0;

  /// True when the inflater stops consuming at the stream's own end, so the
  /// input's bytes after it (the next header) stay the caller's.  False
  /// when it takes all the input it is given: the caller must then know
  /// where the stream ends and say so with `input_ends`.
  virtual bool finds_end() const = 0;
};

/// A new inflater for `format`.  Failing to get its memory is fatal
/// ("Fatal error in malloc()").
std::unique_ptr<inflater> make_inflater(inflate_format format);

/// The CRC-32 (as zip and gzip use it) of `bytes`, continuing from `crc` (0
/// for the first piece).
std::uint32_t crc32_update(std::uint32_t crc,
                           std::span<const unsigned char> bytes);

}  // namespace bondscope

#endif  // BONDSCOPE_DECOMPRESS_INFLATE_H_
