// The option switches: one program-wide record, one signed 16-bit field per letter.
#pragma once

#include <cstdint>

namespace base {

struct OptionSet {
  std::int16_t assist_level = 0;            // A
  std::int16_t keylist_delay = 1000;        // A (suffix)
  std::int16_t comment_interval = 10;       // C
  std::int16_t display = 1;                 // D
  std::int16_t edit = 1;                    // E
  std::int16_t format = 0;                  // F
  std::int16_t idiom = 2;                   // I
  std::int16_t hiragana = 0;                // J
  std::int16_t line_length = 72;            // L
  std::int16_t maintain = 0;                // M
  std::int16_t natural = 1;                 // N
  std::int16_t part = 0;                    // P
  std::int16_t quiet = 0;                   // Q
  std::int16_t separate = 0;                // S
  std::int16_t trace_level = 0;             // T
  std::int16_t undefined_keeps_source = 1;  // U
  std::int16_t analysis_level = 1;          // X
};

// A switch: a pointer to its field, as in `&OptionSet::format`.
using OptionField = std::int16_t OptionSet::*;

// The program's switches. They change only through the functions below, so a search for them
// finds every writer.
const OptionSet& options();
// Sets one switch.
void set_option(OptionField field, std::int16_t value);
// Every switch back to its default.
void reset_options();

// Sets a switch for as long as it lives and then puts the value it found back, also when the
// scope is left by an exception (the stack guard's unwinding).
class [[nodiscard]] ScopedOption {
 public:
  // Keeps the switch's value to put back; the switch changes through set_option meanwhile.
  explicit ScopedOption(OptionField field);
  ScopedOption(OptionField field, std::int16_t value);
  ~ScopedOption();
  ScopedOption(const ScopedOption&) = delete;
  ScopedOption& operator=(const ScopedOption&) = delete;

  // The value that will be put back.
  std::int16_t saved() const { return saved_; }

 private:
  OptionField field_;
  std::int16_t saved_;
};

}  // namespace base
