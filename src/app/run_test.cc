#include "app/run.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace bondscope {

// Found by GoogleTest through the type's namespace.
void PrintTo(const command_line& c, std::ostream* os) {
  *os << "help " << c.help << ", status " << c.show_status << ", title "
      << c.show_title << ", invalid " << c.invalid << ", source \"" << c.source
      << "\", destination \"" << c.destination << "\"";
}

namespace {

command_line parse(const std::vector<const char*>& argv) {
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(ParseCommandLineTest, Arguments) {
  const std::string long_source = std::string(1500, 's') + ".bin";
  const std::string long_destination = std::string(1023, 'd') + "X";
  struct case_t {
    const char* what;
    std::vector<const char*> argv;
    command_line want;
  };
  const case_t cases[] = {
      {"no arguments at all", {}, {}},
      {"program name only", {"prog"}, {}},
      {"argument 0 is never a file name", {"card.bin"}, {}},
      {"source", {"prog", "in"}, {.source = "in"}},
      {"source and destination",
       {"prog", "in", "out"},
       {.source = "in", .destination = "out"}},
      {"a third name is ignored",
       {"prog", "in", "out", "more", "yet"},
       {.source = "in", .destination = "out"}},
      {"options before, between and after names",
       {"prog", "-t", "in", "-s", "out", "-h"},
       {.help = true,
        .show_status = true,
        .show_title = true,
        .source = "in",
        .destination = "out"}},
      {"grouped -st",
       {"prog", "-st"},
       {.show_status = true, .show_title = true}},
      {"grouped -ts",
       {"prog", "-ts"},
       {.show_status = true, .show_title = true}},
      {"separate -s -t",
       {"prog", "-s", "-t"},
       {.show_status = true, .show_title = true}},
      {"repeated letters", {"prog", "-tttt"}, {.show_title = true}},
      {"upper case folded",
       {"prog", "-H", "-S", "-T"},
       {.help = true, .show_status = true, .show_title = true}},
      {"mixed case group",
       {"prog", "-sT"},
       {.show_status = true, .show_title = true}},
      {"unknown letter",
       {"prog", "-x", "in"},
       {.invalid = true, .source = "in"}},
      {"unknown letter in a group",
       {"prog", "-txs"},
       {.show_status = true, .show_title = true, .invalid = true}},
      {"help and an unknown letter",
       {"prog", "-hz"},
       {.help = true, .invalid = true}},
      // Only A-Z are folded: the byte just past each end of that range, and
      // bytes 0x80 and above, among them 'h', 's', 't', 'H', 'S', 'T' + 0x80.
      {"@ and [ are not letters", {"prog", "-@["}, {.invalid = true}},
      {"0xE8 is not h", {"prog", "-\xE8"}, {.invalid = true}},
      {"0xF3 is not s", {"prog", "-\xF3"}, {.invalid = true}},
      {"0xF4 is not t", {"prog", "-\xF4"}, {.invalid = true}},
      {"0xC8 is not H", {"prog", "-\xC8"}, {.invalid = true}},
      {"0xD3 0xD4 are not S T", {"prog", "-\xD3\xD4"}, {.invalid = true}},
      {"0x80 and 0xFF", {"prog", "-\x80\xFF"}, {.invalid = true}},
      {"a dash alone sets nothing and names nothing",
       {"prog", "-", "in", "-"},
       {.source = "in"}},
      {"-- is a group with a dash in it",
       {"prog", "--", "in"},
       {.invalid = true, .source = "in"}},
      {"a name beginning with a dash is a group",
       {"prog", "-card.bin"},
       {.invalid = true}},
      {"empty arguments fill no slot",
       {"prog", "", "in", "", "out"},
       {.source = "in", .destination = "out"}},
      {"null arguments are skipped",
       {"prog", nullptr, "in", nullptr, "-t", nullptr, "out"},
       {.show_title = true, .source = "in", .destination = "out"}},
      {"null argument 0", {nullptr, "in"}, {.source = "in"}},
      {"names longer than 1023 bytes kept whole",
       {"prog", long_source.c_str(), long_destination.c_str()},
       {.source = long_source, .destination = long_destination}},
      {"bytes 0x80 and above in names",
       {"prog", "\x83\x4A\x81\x5B\x83\x68.bin"},
       {.source = "\x83\x4A\x81\x5B\x83\x68.bin"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse(c.argv), c.want);
  }
}

}  // namespace
}  // namespace bondscope
