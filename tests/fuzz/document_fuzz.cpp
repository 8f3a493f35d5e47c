// The input document reader and the paragraph translation on arbitrary text, against a fixed small
// dictionary chain: the document is cut into units as the main loop asks for them, control-command
// units go to the dispatcher, and every text unit is translated and laid out in the format, part
// and line length that the flags choose.
//
// Input: a flags byte, then the document. Flags: bits 0-1 the unit separation (3 counts as 2),
// bits 2-5 the format (9..15 count as 0), bits 6-7 the part-of-speech marks 0, 1, 3 or 6. The
// line length is 20 + (document length mod 236).
#include <cstdio>
#include <string>

#include "base/charclass.h"
#include "base/options.h"
#include "commands/dispatch.h"
#include "dictionary/chain.h"
#include "documents/reader.h"
#include "documents/units.h"
#include "driver/layout.h"
#include "platform/stream.h"
#include "settings/dictionaries.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

constexpr std::string_view kUserText =
    "in\tr\tの中で\t_ ;[basic]initial comment;; hidden\n"
    "in+order+to\tために\t_ ;idiom\n"
    "as+*+as\tと同じくらい\t_\n"
    "look+*\t見る\t_\n"
    "took\t=v\ttake\t#った\n"
    "self\t=n\tself\n"
    "take\tv\t取る\t取得 ;=>topic\n"
    "take+care+of\t世話をする\t_\n"
    "walk\tv\t歩く\t_\n"
    "happy\ta\t幸せな\t_\n"
    "the\tr\t_\t_\n"
    "dr.\tn\t博士\t_\n"
    "ａｐｐｌｅ\tn\tりんご\tリンゴ\n"
    "have\tvx\t持つ\t_\n"
    "has\t=x\thave\t_\t_\n"
    "that\ttrc\tその\t_\n"
    "not\td\tない\t_\n"
    "  continued line ; with a comment\n";
constexpr std::string_view kUserSyn =
    "VER=500\nMULTI=2\nPARENT=docbasic\n"
    "s\tv\ted\t_\t#った\t_\tv\n"
    "s\tv\ting\t_\t#って\t_\n"
    "S\ta\tiness\ty\tさ\t_\tn\n"
    "P\ta\tun\t_\t不\t_\n"
    "1\tv\tった\tったよ\n"
    "2\tn\tリンゴ\t林檎\n"
    "C\thas\tx\tdr\tvx\tった\t(完了)\t_\n"
    "C\thave\t_\td\tv\t_\t持っている++>長い訳語\n"
    "C\tthat\tc\t_\trt\t_\tということ\tところの\n";
constexpr std::string_view kBasicText =
    "apple\tn\tりんご\n"
    "order\tn\t注文\n"
    "care\tn\t世話\n"
    "of\tr\tの\n";
constexpr std::string_view kBasicSyn = "VER=400\n";

constexpr std::int16_t kParts[] = {0, 1, 3, 6};

void write_chain() {
  static bool written = false;
  if (written) return;
  write_file("docuser.dic", kUserText);
  write_file("docuser.syn", kUserSyn);
  write_file("docbasic.dic", kBasicText);
  write_file("docbasic.syn", kBasicSyn);
  written = true;
}

}  // namespace

int document_entry(const std::uint8_t* data, std::size_t size) {
  reset_state();
  write_chain();
  const Input in = split_input(data, size, 1);
  const std::string_view document = in.parts[0];
  write_file("doc.txt", document);

  run_guarded([&] {
    const base::OptionSet& o = base::options();
    base::set_option(&base::OptionSet::separate, static_cast<std::int16_t>((in.flags & 3) == 3 ? 2 : (in.flags & 3)));
    const int format = (in.flags >> 2) & 15;
    base::set_option(&base::OptionSet::format, static_cast<std::int16_t>(format <= 8 ? format : 0));
    base::set_option(&base::OptionSet::part, kParts[(in.flags >> 6) & 3]);
    base::set_option(&base::OptionSet::line_length, static_cast<std::int16_t>(20 + document.size() % 236));
    if (o.format == 4)
      base::set_option(&base::OptionSet::line_length, static_cast<std::int16_t>((o.line_length - 9) / 2));
    if (settings::opendics("docuser", 0) != 0) return;

    // The reader's own unit bound, straight on the stream.
    {
      platform::Stream s;
      FUZZ_CHECK(s.open(work_path("doc.txt").c_str(), "r"));
      base::Text4256 unit;
      std::size_t units = 0;
      while (documents::read_unit(s, unit, o.separate)) {
        FUZZ_CHECK(unit.size() <= 4000 + 3);
        FUZZ_CHECK(no_inner_nul(unit));
        FUZZ_CHECK(++units <= 2 * document.size() + 1);  // a page break is two line ends
      }
    }

    // The main loop's way: units until ".end", commands dispatched, text translated.
    FUZZ_CHECK(documents::open_input_document(work_path("doc.txt").c_str()));
    const base::Text4256& unit = documents::unit_buffer();
    std::size_t units = 0;
    for (;;) {
      documents::read_source_unit();
      FUZZ_CHECK(++units <= 2 * document.size() + 2);
      if (documents::input_document() == nullptr) {
        FUZZ_CHECK(unit.view() == ".end");
        break;
      }
      const bool command = unit[0] == '.' && ((unit[1] >= 'a' && unit[1] <= 'z') || (unit[1] >= 'A' && unit[1] <= 'Z'));
      if (command) {
        // .end and .edit belong to the main loop.
        if (base::wordcmp("end", unit.c_str() + 1) || base::wordcmp("edit", unit.c_str() + 1)) continue;
        commands::dispatch_command(unit.c_str());
        // A command may change the switches; the layout's own bounds must hold whatever it set.
        continue;
      }
      driver::translate_source_unit();
      FUZZ_CHECK(dictionary::current_dictionary_number() >= 0);
    }
    settings::closedics();
  });
  return 0;
}

}  // namespace fuzz

#ifdef LEXIMO_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::document_entry(data, size);
}
#endif
