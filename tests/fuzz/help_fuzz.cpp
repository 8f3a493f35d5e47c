// The help viewer on an arbitrary help file with arbitrary keys typed, and the index reader over
// the file's raw bytes. Whatever the file holds, the viewer ends, the file is only ever appended
// to (and only once: a second use finds its index), a file that cannot be written stays as it
// was, and every index line read gives a keyword of whole characters and an offset that is no
// negative number.
//
// Input: a flags byte, then the help file, the keys typed and the topic. Flags: bit 0 the inline
// mode (one page, no prompt), bit 1 screen output on (quiet off), bit 2 every write fails (the
// index is kept in memory), bit 3 trace level 1 (the indexing progress lines).
#include <string>

#include "base/options.h"
#include "help/help.h"
#include "platform/keyboard.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

std::string read_all(const std::string& path) {
  platform::Stream s;
  std::string bytes;
  if (!s.open(path.c_str(), "rb")) return bytes;
  for (int c = s.getc(); c != platform::Stream::kEof; c = s.getc()) bytes.push_back(static_cast<char>(c));
  return bytes;
}

}  // namespace

int help_entry(const std::uint8_t* data, std::size_t size) {
  reset_state();
  help::reset_help_state();
  const Input in = split_input(data, size, 3);
  const std::string_view text = in.parts[0];
  write_file("fuzz.hlp", text);
  const std::string path = work_path("fuzz.hlp");

  run_guarded([&] {
    // The index reader over the raw bytes: one line at a time, to the end.
    {
      platform::Stream s;
      FUZZ_CHECK(s.open(path.c_str(), "rb"));
      base::Text256 keyword;
      std::int64_t offset = 0;
      std::size_t lines = 0;
      while (help::readinxline(s, offset, keyword) == 2) {
        FUZZ_CHECK(offset >= 0);
        FUZZ_CHECK(ends_whole(keyword.view()));
        FUZZ_CHECK(++lines <= text.size() + 1);
      }
    }

    if (in.flags & 2) base::set_option(&base::OptionSet::quiet, 0);
    if (in.flags & 8) base::set_option(&base::OptionSet::trace_level, 1);
    if (in.flags & 4) platform::set_write_fault_after(0);
    // Every key sequence ends with ESCs, so the interactive viewer always has a way out; and after
    // them input ends, which counts as ESC too.
    const std::string keys = std::string(in.parts[1]) + "\x1b\x1b\x1b";
    platform::keyboard_source_set(keys, true);
    const std::string topic(in.parts[2].substr(0, 255));
    const int mode = (in.flags & 1) ? help::kInline : help::kInteractive;
    help::helpview(path.c_str(), topic.c_str(), mode);
    platform::keyboard_source_reset();
    platform::set_write_fault_after(-1);

    const std::string after = read_all(path);
    FUZZ_CHECK(after.compare(0, text.size(), text) == 0);
    if (in.flags & 4) {
      FUZZ_CHECK(after.size() == text.size());
    } else if (after.size() != text.size()) {
      // Indexed now: the file ends with its index, and a second look finds it.
      platform::Stream s;
      FUZZ_CHECK(s.open(path.c_str(), "rb"));
      FUZZ_CHECK(help::indexed_start(s) == static_cast<std::int64_t>(text.size()) + 2);
    }
    platform::keyboard_source_set("\x1b", true);
    help::helpview(path.c_str(), topic.c_str(), mode);
    platform::keyboard_source_reset();
    if (!(in.flags & 4)) FUZZ_CHECK(read_all(path) == after);
  });
  help::reset_help_state();
  return 0;
}

}  // namespace fuzz

#ifdef LEXIMO_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::help_entry(data, size);
}
#endif
