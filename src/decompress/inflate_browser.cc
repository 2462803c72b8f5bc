// The inflater of the web page, which has no zlib: the browser's own
// DecompressionStream ("deflate" is the zlib format, "deflate-raw" the bare
// stream, "gzip" one gzip member), driven from the program through
// Asyncify.  Compressed bytes are written to the stream, and the program
// sleeps until the stream has taken them; what it produced is collected in
// JavaScript and copied out as the sources ask for it.
//
// A DecompressionStream takes whatever it is given and does not say where
// inside it the compressed stream ended: data after the end is an error.
// So this inflater does not find a stream's end by itself (finds_end() is
// false): the sources give it exactly the stream's bytes, whose count they
// know from the format (a zip member's size, a chunk's size, the rest of a
// gzip file), and the stream is closed after the last of them.  A zip member
// whose size follows its data cannot be read this way and is refused.
#include <emscripten.h>

#include <algorithm>
#include <array>

#include "decompress/inflate.h"
#include "util/fatal.h"

// Opens a decompression stream of the given format (0: deflate, 1:
// deflate-raw, 2: gzip); a number that names it.  A task reads its output
// into a list as it comes.
EM_JS(int, bondscope_inflate_open, (int format), {
  if (!Module["bondscopeInflate"]) {
    Module["bondscopeInflate"] = {next : 1, streams : {}};
  }
  var kinds = [ "deflate", "deflate-raw", "gzip" ];
  var ds = new DecompressionStream(kinds[format]);
  var s = {
    writer : ds.writable.getWriter(),
    reader : ds.readable.getReader(),
    out : [],
    at : 0,
    done : false,
    failed : false
  };
  s.finished = (async function() {
    try {
      for (;;) {
        var r = await s.reader.read();
        if (r.done) {
          s.done = true;
          return;
        }
        s.out.push(r.value);
      }
    } catch (e) {
      s.failed = true;
    }
  })();
  s.writer.closed.catch(function() { s.failed = true; });
  var id = Module["bondscopeInflate"].next++;
  Module["bondscopeInflate"].streams[id] = s;
  return id;
});

// Writes `length` bytes to the stream, and closes it after them when `last`
// is set; returns once the stream has taken them (and, when closed, has
// handed out all it had).  The program sleeps meanwhile and resumes the way
// the runtime resumes any callback, so an exit after it (the end of main(),
// or fatal()) ends the run as it would have in one call.
EM_JS(void, bondscope_inflate_write,
      (int id, const unsigned char* data, std::size_t length, int last), {
        return Asyncify.handleSleep(function(wakeUp) {
          var s = Module["bondscopeInflate"].streams[id];
          var chunk = HEAPU8.slice(data, data + length);
          (async function() {
            try {
              if (length > 0) await s.writer.write(chunk);
              if (last) {
                await s.writer.close();
                await s.finished;
              }
            } catch (e) {
              s.failed = true;
            }
            await new Promise(function(wake) { setTimeout(wake, 0); });
          })()
              .then(
                  function() { callUserCallback(function() { wakeUp(0); }); });
        });
      });

// Copies up to `room` bytes of the stream's output to `out`: the count, or
// 0 when none is waiting, -1 when the stream has ended and all its output
// is out, -2 when it failed.
EM_JS(int, bondscope_inflate_read,
      (int id, unsigned char* out, std::size_t room), {
        var s = Module["bondscopeInflate"].streams[id];
        var n = 0;
        while (n < room && s.out.length > 0) {
          var head = s.out[0];
          var k = Math.min(room - n, head.length - s.at);
          HEAPU8.set(head.subarray(s.at, s.at + k), out + n);
          n += k;
          s.at += k;
          if (s.at == head.length) {
            s.out.shift();
            s.at = 0;
          }
        }
        if (n > 0) return n;
        if (s.failed) return -2;
        if (s.done) return -1;
        return 0;
      });

EM_JS(void, bondscope_inflate_close, (int id), {
  var s = Module["bondscopeInflate"].streams[id];
  if (!s) return;
  delete Module["bondscopeInflate"].streams[id];
  s.writer.abort().catch(function(){});
});

namespace bondscope {
namespace {

// Compressed bytes written at a time: a piece of them may inflate to a
// thousand times its size, all of which is held in JavaScript until it is
// copied out.
constexpr std::size_t kPiece = 4096;

class browser_inflater final : public inflater {
 public:
  explicit browser_inflater(inflate_format format)
      : format_(static_cast<int>(format)) {
    open();
  }
  ~browser_inflater() override { bondscope_inflate_close(id_); }
  browser_inflater(const browser_inflater&) = delete;
  browser_inflater& operator=(const browser_inflater&) = delete;

  void restart() override {
    bondscope_inflate_close(id_);
    open();
  }

  inflate_step inflate(std::span<const unsigned char> input,
                       std::span<unsigned char> output,
                       bool input_ends) override {
    inflate_step step;
    step.status = status_;
    if (status_ != inflate_status::more) return step;
    if (take(output, step)) return step;
    if (!input.empty() || (input_ends && !closed_)) {
      const std::size_t n = std::min(input.size(), kPiece);
      const bool last = input_ends && n == input.size();
      bondscope_inflate_write(id_, input.data(), n, last ? 1 : 0);
      closed_ = closed_ || last;
      step.consumed = n;
      take(output, step);
    } else if (closed_) {
      // Closed, all output out, and still no end: cannot happen, as the
      // write that closed waits for the end; taken as damage, not a hang.
      status_ = step.status = inflate_status::damaged;
    }
    return step;
  }

  bool finds_end() const override { return false; }

 private:
  void open() {
    // The formats' numbers, as bondscope_inflate_open takes them.
    static_assert(static_cast<int>(inflate_format::zlib) == 0 &&
                  static_cast<int>(inflate_format::deflate) == 1 &&
                  static_cast<int>(inflate_format::gzip) == 2);
    id_ = bondscope_inflate_open(format_);
    closed_ = false;
    status_ = inflate_status::more;
  }

  // Takes the output at hand; true when there was any, or the stream
  // ended or failed.
  bool take(std::span<unsigned char> output, inflate_step& step) {
    const int got = bondscope_inflate_read(id_, output.data(), output.size());
    if (got > 0) {
      step.produced = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) return false;
    status_ = got == -1 ? inflate_status::end : inflate_status::damaged;
    step.status = status_;
    return true;
  }

  int format_;
  int id_ = 0;
  bool closed_ = false;
  inflate_status status_ = inflate_status::more;
};

// The CRC-32 table of the reflected polynomial 0xEDB88320.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

}  // namespace

std::unique_ptr<inflater> make_inflater(inflate_format format) {
  return std::make_unique<browser_inflater>(format);
}

std::uint32_t crc32_update(std::uint32_t crc,
                           std::span<const unsigned char> bytes) {
  crc = ~crc;
  for (const unsigned char b : bytes)
    crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace bondscope
