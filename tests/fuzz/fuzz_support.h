// Shared harness of the fuzz entry points. Each entry takes one input of arbitrary bytes, lays it
// out as the files the program reads, runs the program's own routines on them and checks what must
// hold whatever the input. The entries are linked into the libFuzzer programs (clang) and into the
// regression test that replays the checked-in corpora and regression inputs (g++).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace fuzz {

// The entry points, one per fuzz program. Each returns 0.
int readers_entry(const std::uint8_t* data, std::size_t size);
int settings_entry(const std::uint8_t* data, std::size_t size);
int dictionary_entry(const std::uint8_t* data, std::size_t size);
int grammar_entry(const std::uint8_t* data, std::size_t size);
int document_entry(const std::uint8_t* data, std::size_t size);
int options_entry(const std::uint8_t* data, std::size_t size);
int help_entry(const std::uint8_t* data, std::size_t size);
int editor_entry(const std::uint8_t* data, std::size_t size);

using Entry = int (*)(const std::uint8_t*, std::size_t);
struct NamedEntry {
  const char* name;  // the fuzz program's name and the folder of its corpus and regression inputs
  Entry entry;
};
inline constexpr NamedEntry kEntries[] = {
    {.name = "readers", .entry = readers_entry},
    {.name = "settings", .entry = settings_entry},
    {.name = "dictionary", .entry = dictionary_entry},
    {.name = "grammar", .entry = grammar_entry},
    {.name = "document", .entry = document_entry},
    {.name = "options", .entry = options_entry},
    {.name = "help", .entry = help_entry},
    {.name = "editor", .entry = editor_entry},
};

// Thrown by the abort hook while an entry runs: the program would have ended with status 3 here.
struct Aborted {};

// A check failed. The libFuzzer programs abort (a finding); the regression test installs a handler
// that records the failure for the input being replayed. The handler must not return.
using FailureHandler = void (*)(const char* what, const char* file, int line);
void set_failure_handler(FailureHandler handler);
[[noreturn]] void check_failed(const char* what, const char* file, int line);

#define FUZZ_CHECK(cond)                                          \
  do {                                                            \
    if (!(cond)) ::fuzz::check_failed(#cond, __FILE__, __LINE__); \
  } while (0)

// The input cut at the first `count` - 1 occurrences of the separator "\n%%\n" into `count` parts
// (missing parts are empty). The first byte, when there is one, is taken apart as `flags` first.
struct Input {
  std::uint8_t flags = 0;
  std::vector<std::string_view> parts;
};
Input split_input(const std::uint8_t* data, std::size_t size, std::size_t count);

// Per-process working directory (under /dev/shm when it exists, else the temporary directory),
// removed at exit. Files are written into it and named relative to it.
const std::string& work_dir();
std::string work_path(std::string_view leaf);
void write_file(std::string_view leaf, std::string_view bytes);
void remove_file(std::string_view leaf);

// Puts the program state back as at start-up: the chain closed and the grammar rules released, the
// documents closed, every switch at its default and quiet on, no configuration file, the dictionary
// directory at the working directory, character sets, level string, comment slots, text position,
// guide mode and console size reset, screen output captured (and the capture emptied), no keys,
// the abort hook installed, no write fault.
void reset_state();

// Runs `body`, taking the program's abort (Aborted) as one of the ways it may end, and resets the
// state afterwards whichever way it ended.
template <typename Body>
void run_guarded(Body body) {
  try {
    body();
  } catch (const Aborted&) {
  }
  reset_state();
}

// Every lead byte of the text is followed by a trail byte: what the text readers store.
bool whole_characters(std::string_view text);
// The text does not end in the middle of a double-byte character (a lead byte pairs with whatever
// byte follows it, as in text taken straight from the input): what every bounded buffer keeps.
bool ends_whole(std::string_view text);
// The text holds no NUL byte before its end.
bool no_inner_nul(const base::TextBuf& text);

}  // namespace fuzz
