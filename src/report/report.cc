#include "report/report.h"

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

}  // namespace

void write_title(std::string& out, const save_summary& summary) {
  out += '[';
  for (const char c : summary.title) out += printable(c);
  out += "]\n";
}

void write_affection(std::string& out, const save_summary& summary) {
  out += kAffectionHeader;
  for (std::size_t k = 0; k < kAffectionCount; ++k) {
    // "%-12s :  %3d, %3d\n"
    const character_entry& c = summary.characters[kAffectionOrder[k]];
    append_left(out, c.name, 12);
    out += " :  ";
    append_right(out, summary.talk_points[k], 3);
    out += ", ";
    append_right(out, summary.battle_points[k], 3);
    out += '\n';
  }
}

void write_status(std::string& out, const save_summary& summary) {
  out += kStatusHeader;
  for (const character_entry& c : summary.characters) {
    // "%-12s : %3d, %5ld, %5ld,%10lu, %3d, %3d, %3d, %3d, %3d, %3d\n".
    // Experience is the unsigned 32-bit figure; 4294967295 still fits its
    // 10-wide field.
    append_left(out, c.name, 12);
    out += " : ";
    append_right(out, c.level, 3);
    out += ", ";
    append_right(out, c.hp, 5);
    out += ", ";
    append_right(out, c.mp, 5);
    out += ',';
    append_right(out, c.exp, 10);
    for (const std::int32_t figure :
         {c.strength, c.speed, c.vitality, c.magic, c.spirit, c.luck}) {
      out += ", ";
      append_right(out, figure, 3);
    }
    out += '\n';
  }
}

void format_report(const save_summary& summary, report_sections sections,
                   std::string& out) {
  if (sections.title) write_title(out, summary);
  write_affection(out, summary);
  if (sections.status) write_status(out, summary);
  out += '\n';
}

}  // namespace bondscope
