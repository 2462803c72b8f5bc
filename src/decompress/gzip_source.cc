// gzip files (RFC 1952): one member or several back to back, their data read
// as one stream, as `gzip -dc` writes it.  Each member's header, data and
// CRC-32 and size are checked by the inflater's gzip mode; what lies between
// the members is read here: after a member, the next one must start at once
// (bytes 1F 8B), or the file must end.
#include <string>

#include "decompress/compressed_source.h"
#include "util/fatal.h"

namespace bondscope {
namespace {

constexpr unsigned char kMagic0 = 0x1F;
constexpr unsigned char kMagic1 = 0x8B;
constexpr unsigned char kDeflate = 8;  // the one method gzip defines

class gzip_source final : public window_source {
 public:
  gzip_source(byte_source& raw, std::span<const unsigned char> first,
              const std::string& name)
      : window_source(raw, first),
        name_(name),
        inflater_(make_inflater(inflate_format::gzip)) {
    start_member();
  }

 private:
  [[noreturn]] void damaged() const {
    // An inflater that cannot find a member's end (the web page's) sees
    // the members after the first as bytes after its end: say so.
    if (!inflater_->finds_end()) {
      fatal(
          "%s: Damaged gzip file, or one of several members, which only "
          "the program reads",
          name_.c_str());
    }
    fatal("%s: Damaged gzip file", name_.c_str());
  }

  void start_member() {
    if (!raw_.ensure(3)) damaged();
    const std::span<const unsigned char> h = raw_.available();
    if (h[0] != kMagic0 || h[1] != kMagic1) damaged();
    if (h[2] != kDeflate) {
      fatal("%s: Unsupported gzip compression method %u", name_.c_str(),
            static_cast<unsigned>(h[2]));
    }
    inflater_->restart();
    // An inflater that cannot find the member's end by itself is given the
    // rest of the file as the member.
    limit_ = inflater_->finds_end() ? UINT64_MAX : raw_.size() - raw_.offset();
  }

  std::size_t fill(std::span<unsigned char> out) override {
    for (;;) {
      if (member_ended_) {
        // Looked at only now, once the member's last bytes are out: what
        // follows a member cannot take back the saves in it.
        if (raw_.available().empty()) return 0;
        start_member();
        member_ended_ = false;
      }
      const std::size_t got = inflate_some(
          *inflater_, raw_, limit_, out, member_ended_, [this] { damaged(); });
      if (got != 0) return got;
    }
  }

  std::string name_;
  std::unique_ptr<inflater> inflater_;
  std::uint64_t limit_ = UINT64_MAX;
  bool member_ended_ = false;
};

}  // namespace

std::unique_ptr<byte_source> open_gzip(byte_source& raw,
                                       std::span<const unsigned char> first,
                                       const std::string& name) {
  return std::make_unique<gzip_source>(raw, first, name);
}

}  // namespace bondscope
