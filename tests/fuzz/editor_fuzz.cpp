// The line editor on an arbitrary initial text and arbitrary keys, on screens from the smallest
// width up, in insert and overwrite mode, at every assist level, in the program's buffer and in a
// small one. Whatever the text and the keys, the text keeps to its limits, never loses its
// terminator, holds whole characters only (a broken one of the initial text is shown as "?"),
// never ends with a newline, and guide mode and the assist level are back when
// the edit ends (the keys running out end it as at the end of input).
//
// Input: a flags byte, the initial text, the keys. Flags: bits 0-1 the screen width (10, 20, 40,
// 80 columns), bit 2 overwrite mode at the start, bits 3-4 the assist level (3 counts as 2), bit 5
// a screen of 10 rows instead of 24, bit 6 a buffer of 64 bytes instead of 4256. ^B is taken out
// of the keys.
#include <algorithm>
#include <string>

#include "base/options.h"
#include "base/text.h"
#include "editor/editor.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/keyboard.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

constexpr int kWidths[] = {10, 20, 40, 80};

void edit_and_check(base::TextBuf& buffer, std::string_view initial, int level) {
  buffer.assign(initial);
  editor::edit_text(buffer);
  FUZZ_CHECK(buffer.size() <= editor::kEditTextLimit);
  FUZZ_CHECK(buffer.size() < buffer.capacity());
  FUZZ_CHECK(no_inner_nul(buffer));
  FUZZ_CHECK(buffer.empty() || buffer[buffer.size() - 1] != '\n');
  if (!whole_characters(buffer.view())) {
    for (unsigned char c : buffer.view()) fprintf(stderr, "%02x ", c);
    fprintf(stderr, "\n");
  }
  FUZZ_CHECK(whole_characters(buffer.view()));
  FUZZ_CHECK(!output::guide_mode());
  FUZZ_CHECK(output::assist_level() == level);
  const output::Window& m = output::window(output::kMainWindow);
  FUZZ_CHECK(m.top >= 1 && m.top <= m.bottom && m.bottom <= output::display_lines());
}

}  // namespace

int editor_entry(const std::uint8_t* data, std::size_t size) {
  reset_state();
  const Input in = split_input(data, size, 2);
  const std::string_view initial = in.parts[0];
  // ^B would run the keys as control commands (files opened and written, .sys): those have
  // programs of their own; here the keys only edit.
  std::string keys(in.parts[1]);
  std::erase(keys, '\x02');
  run_guarded([&] {
    base::set_option(&base::OptionSet::quiet, 0);  // the screen output is captured
    editor::reset_editor_state();
    output::reset_guides_state();
    const int lines = (in.flags & 32) != 0 ? 10 : 24;
    output::set_display_lines(lines);
    output::set_display_columns(kWidths[in.flags & 3]);
    output::set_windows(lines);
    const int level = std::min((in.flags >> 3) & 3, 2);
    output::set_assist_level(level);
    editor::set_insert_mode((in.flags & 4) == 0);
    platform::keyboard_source_set(keys, true);
    if ((in.flags & 64) != 0) {
      base::Text<64> small;
      edit_and_check(small, initial, level);
    } else {
      base::Text4256 unit;
      edit_and_check(unit, initial, level);
    }
  });
  editor::reset_editor_state();
  output::reset_guides_state();
  return 0;
}

}  // namespace fuzz

#ifdef LEXIMO_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::editor_entry(data, size);
}
#endif
