#include "report/report.h"

#include <cstring>

#include "report/columns.h"
#include "util/printable.h"

namespace bondscope {
namespace {

// "名前", 11 blanks, "会話", a blank, "戦闘": the words end in the columns of
// the two "%3d" fields below them while names take at most 12 bytes.
constexpr char kAffectionHeader[] =
    "\x96\xbc\x91\x4f"
    "           "
    "\x89\xef\x98\x62"
    " "
    "\x90\xed\x93\xac"
    "\n";

// "名前", 12 blanks, then each label right-aligned over its field: LV, HP,
// MP, EXP, 力 (strength), 速 (speed), 体力 (vitality), 魔力 (magic),
// 精神 (spirit), 運 (luck).
constexpr char kStatusHeader[] =
    "\x96\xbc\x91\x4f"
    "            "
    "LV     HP     MP        EXP   "
    "\x97\xcd"
    "   "
    "\x91\xac"
    " "
    "\x91\xcc\x97\xcd"
    " "
    "\x96\x82\x97\xcd"
    " "
    "\x90\xb8\x90\x5f"
    "   "
    "\x89\x5e"
    "\n";

// Each save's report is formatted into one buffer on the stack, field by
// field in place, and appended to the output with one copy.  Its bound: the
// longest title and names, and every figure as wide as its type allows
// (11 bytes for a 32-bit signed figure), though decoded figures fit their
// fields.
constexpr std::size_t kFigure = 11;
constexpr std::size_t kTitleLine = 1 + kTitleSize + 2;
// After the last field of a table, room for put_right's padding store.
constexpr std::size_t kSpill = kPaddingSpill;
constexpr std::size_t kAffectionTable =
    sizeof kAffectionHeader - 1 +
    kAffectionCount * (kLongestName + 4 + kFigure + 2 + kFigure + 1) + kSpill;
constexpr std::size_t kStatusTable =
    sizeof kStatusHeader - 1 +
    kPartySize * (kLongestName + 3 + kFigure + 2 + kFigure + 2 + kFigure + 1 +
                  10 + 6 * (2 + kFigure) + 1) +
    kSpill;
constexpr std::size_t kReportBound =
    kTitleLine + kAffectionTable + kStatusTable + 1;

template <std::size_t N>
char* put(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

char* put_title(char* at, const save_summary& summary) {
  *at++ = '[';
  for (const char c : summary.title.view()) *at++ = printable(c);
  return put(at, "]\n");
}

char* put_affection(char* at, const save_summary& summary) {
  at = put(at, kAffectionHeader);
  for (std::size_t k = 0; k < kAffectionCount; ++k) {
    // "%-12s :  %3d, %3d\n"
    const character_entry& c = summary.characters[kAffectionOrder[k]];
    at = put_left(at, c.name, 12);
    at = put(at, " :  ");
    at = put_right(at, summary.talk_points[k], 3);
    at = put(at, ", ");
    at = put_right(at, summary.battle_points[k], 3);
    *at++ = '\n';
  }
  return at;
}

char* put_status(char* at, const save_summary& summary) {
  at = put(at, kStatusHeader);
  for (const character_entry& c : summary.characters) {
    // "%-12s : %3d, %5ld, %5ld,%10lu, %3d, %3d, %3d, %3d, %3d, %3d\n".
    // Experience is the unsigned 32-bit figure; 4294967295 still fits its
    // 10-wide field.
    at = put_left(at, c.name, 12);
    at = put(at, " : ");
    at = put_right(at, c.level, 3);
    at = put(at, ", ");
    at = put_right(at, c.hp, 5);
    at = put(at, ", ");
    at = put_right(at, c.mp, 5);
    *at++ = ',';
    at = put_right(at, c.exp, 10);
    for (const std::int32_t figure :
         {c.strength, c.speed, c.vitality, c.magic, c.spirit, c.luck}) {
      at = put(at, ", ");
      at = put_right(at, figure, 3);
    }
    *at++ = '\n';
  }
  return at;
}

}  // namespace

void write_title(std::string& out, const save_summary& summary) {
  char text[kTitleLine];
  out.append(text, static_cast<std::size_t>(put_title(text, summary) - text));
}

void write_affection(std::string& out, const save_summary& summary) {
  char text[kAffectionTable];
  out.append(text,
             static_cast<std::size_t>(put_affection(text, summary) - text));
}

void write_status(std::string& out, const save_summary& summary) {
  char text[kStatusTable];
  out.append(text, static_cast<std::size_t>(put_status(text, summary) - text));
}

void format_report(const save_summary& summary, report_sections sections,
                   std::string& out) {
  char text[kReportBound];
  char* at = text;
  if (sections.title) at = put_title(at, summary);
  at = put_affection(at, summary);
  if (sections.status) at = put_status(at, summary);
  *at++ = '\n';
  out.append(text, static_cast<std::size_t>(at - text));
}

}  // namespace bondscope
