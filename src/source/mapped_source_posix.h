// A regular file scanned where it lies in the page cache (POSIX).
//
// Reading a file into a buffer costs a copy of every byte; mapping it lets
// the scan read the kernel's own pages.  The file is mapped a window at a
// time, each window unmapped when the next one is mapped, so memory stays
// at about one window however large the file is.  A window starts on the
// page that holds the first byte the scanner keeps, so the kept bytes are
// simply mapped again and never copied.
//
// A file that shrinks while it is mapped makes every touch of a page past
// its new end raise SIGBUS, which would kill the process.  While a window is
// mapped, a handler catches it: it maps zero pages over the rest of the
// window (so the touch, and any after it, reads zeros, as the tail of a
// block cut short by the end does) and notes the cut; the next span then
// ends the part there, exactly as the read path ends where reading stops.
// The fault can come from the scan or from decoding a block handed out from
// the window: the zero pages serve both.  A SIGBUS while the file has not
// shrunk is a read error of the medium: the handler ends the process with
// the read path's message for it ("Fatal error in fread(): Input/output
// error"); nothing held back is written, so what was written stays whole
// saves.
//
// A window that cannot be mapped (mmap fails: too little address space, a
// file system that cannot map) is no failure: the source carries on from
// there with plain reads into a buffer, with the read path's messages.
#ifndef BONDSCOPE_SOURCE_MAPPED_SOURCE_POSIX_H_
#define BONDSCOPE_SOURCE_MAPPED_SOURCE_POSIX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "source/byte_source.h"

namespace bondscope {

class mapped_source final : public byte_source {
 public:
  /// Default window: 2 MiB, which keeps the peak resident memory of the
  /// whole program under 4 MiB while costing one mmap per 2 MiB.
  static constexpr std::size_t kDefaultWindow = std::size_t{2} << 20;

  /// The size of the buffer the reads take when a window cannot be mapped.
  static constexpr std::size_t kReadCapacity = std::size_t{256} * 1024;

  /// `fd` reads a regular file whose end, measured once by the caller, is
  /// `size`: bytes appended later are never examined.  The descriptor stays
  /// the caller's to close and must stay open while the source lives.
  /// `window` is rounded up to whole pages and to at least max_keep() plus
  /// two pages.  Only one mapped_source may live at a time (the SIGBUS
  /// handler is the process's).
  mapped_source(int fd, std::uint64_t size,
                std::size_t window = kDefaultWindow);
  ~mapped_source() override;

  mapped_source(const mapped_source&) = delete;
  mapped_source& operator=(const mapped_source&) = delete;

  /// A failed read (after a failed mmap) is fatal ("Fatal error in
  /// fread():"), as is a buffer that cannot be allocated ("Fatal error in
  /// malloc()").  A file that shrinks ends where it now ends.
  std::span<const unsigned char> next(std::size_t keep) override;
  std::size_t max_keep() const override { return kReadCapacity / 2; }
  std::uint64_t size() const override { return size_; }

  /// Whether the bytes now come from reads because a window could not be
  /// mapped.
  bool reading() const { return buffer_ != nullptr; }

 private:
  std::span<const unsigned char> read_next(std::size_t keep);
  // Reads up to `want` bytes from taken_ into buffer_ after filled_.
  void read_more(std::size_t want);
  void unmap();

  int fd_;
  std::uint64_t size_;                   // the end as measured at the start
  std::uint64_t end_;                    // where the scan ends: size_, or a cut
  std::size_t window_;                   // bytes per window, whole pages
  std::uint64_t taken_ = 0;              // file offset just past span_
  std::span<const unsigned char> span_;  // the span handed out last
  unsigned char* map_ = nullptr;         // the window mapped now, or null
  std::size_t map_length_ = 0;
  std::unique_ptr<unsigned char[]> buffer_;  // reads, once a map failed
  std::size_t filled_ = 0;                   // bytes of buffer_ handed out
};

}  // namespace bondscope

#endif  // BONDSCOPE_SOURCE_MAPPED_SOURCE_POSIX_H_
