// apply_options on arbitrary option text, from every starting state that matters: guide mode on or
// off, an input document open or not, format 4 (the line length then holds a column width) or not.
// Whatever the text, every switch must stay within the values its letter can give, and in guide
// mode nothing but the key-list delay may change.
//
// Input: a flags byte, then the option text (applied twice: as given, then once more as a
// 255-byte text). Flags: bit 0 guide mode, bit 1 an open input document, bit 2 format 4 at the
// start, bit 3 trace level 1 at the start (the status line names it).
#include <cstdio>
#include <cstring>

#include "base/options.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "documents/units.h"
#include "output/session.h"
#include "settings/switches.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

void check_switches(const base::OptionSet& o) {
  FUZZ_CHECK(in_range(o.assist_level, 0, 2));
  FUZZ_CHECK(o.keylist_delay >= 10 || o.keylist_delay == 1000);
  FUZZ_CHECK(in_range(o.display, 0, 1));
  FUZZ_CHECK(in_range(o.edit, 0, 1));
  FUZZ_CHECK(in_range(o.format, 0, 8));
  FUZZ_CHECK(in_range(o.idiom, 0, 2));
  FUZZ_CHECK(in_range(o.hiragana, 0, 1));
  if (o.format == 4)
    FUZZ_CHECK(in_range(o.line_length, (20 - 9) / 2, (255 - 9) / 2));
  else
    FUZZ_CHECK(in_range(o.line_length, 20, 255));
  FUZZ_CHECK(in_range(o.maintain, 0, 3));
  FUZZ_CHECK(in_range(o.natural, 0, 1));
  FUZZ_CHECK(in_range(o.part, 0, 6));
  FUZZ_CHECK(in_range(o.separate, 0, 2));
  FUZZ_CHECK(in_range(o.trace_level, 0, 3));
  FUZZ_CHECK(in_range(o.undefined_keeps_source, 0, 1));
  FUZZ_CHECK(in_range(o.analysis_level, 0, 3));
}

// Everything but the key-list delay, which guide mode may change.
bool same_switches(const base::OptionSet& a, const base::OptionSet& b) {
  base::OptionSet x = a, y = b;
  x.keylist_delay = y.keylist_delay = 0;
  return std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace

int options_entry(const std::uint8_t* data, std::size_t size) {
  reset_state();
  const Input in = split_input(data, size, 1);
  const std::string_view text = in.parts[0];
  write_file("options.txt", "input document\n");

  run_guarded([&] {
    const base::OptionSet& o = base::options();
    if (in.flags & 2) FUZZ_CHECK(documents::open_input_document(work_path("options.txt").c_str()));
    if (in.flags & 4) {
      base::set_option(&base::OptionSet::format, 4);
      base::set_option(&base::OptionSet::line_length, 31);
    }
    if (in.flags & 8) base::set_option(&base::OptionSet::trace_level, 1);
    output::set_guide_mode((in.flags & 1) != 0);

    const base::OptionSet before = o;
    settings::apply_options(text);  // copied into a 256-byte buffer, cut there
    if (output::guide_mode()) FUZZ_CHECK(same_switches(before, o));
    check_switches(o);

    // The same text in a buffer of its own size limit, lower-cased in place.
    base::Text256 buffer(text);
    settings::apply_options(buffer);
    check_switches(o);
    if (!output::guide_mode()) {
      // Outside guide mode the text is lower-cased in place (double-byte characters untouched).
      for (const char* p = buffer.c_str(); *p != '\0'; p += (base::is_lead(*p) && p[1] != '\0') ? 2 : 1)
        FUZZ_CHECK(!(*p >= 'A' && *p <= 'Z'));
    }
    // Without an input document edit can never be 0.
    if (documents::input_document() == nullptr && !output::guide_mode()) FUZZ_CHECK(o.edit == 1);
  });
  return 0;
}

}  // namespace fuzz

#ifdef LEXIMO_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::options_entry(data, size);
}
#endif
