#include "settings/config.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "console/keyboard.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "output/console.h"
#include "output/guides.h"
#include "output/message.h"
#include "platform/stream.h"
#include "platform/terminal.h"

namespace settings {

namespace {

base::Text256 g_help_file_name;

// A decimal number at the start of a text (after blanks), kept within 16 bits; 0 when there is none.
int decimal(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  // strtol stops at the first character that is no digit, so "80 columns" gives 80. A number too
  // long for it comes back as the largest long and is then cut to 32767; "-5" becomes 0.
  long v = std::strtol(text, nullptr, 10);
  if (v > 32767) v = 32767;
  if (v < 0) v = 0;
  return static_cast<int>(v);
}

struct MachineName {
  const char* name;
  std::int16_t code;
};
constexpr MachineName kMachineNames[] = {
    {.name = "MSDOS98", .code = output::kPc9801},
    {.name = "MSDOSFM", .code = output::kFm},
    {.name = "MSDOSJ31", .code = output::kJ3100},
    {.name = "IBMDOS", .code = output::kIbm},
};

void read_machine_type() {
  const char* v = dictionary::get_setting("LEXIMOOS");
  if (v == nullptr) {
    output::put_message(output::kErrorClass, "設定ファイルに機種名の指定がありません。NEC PC9801を仮定します。\n");
    output::set_machine_type(output::kPc9801);
    return;
  }
  std::int16_t code = output::kOtherMachine;
  for (const MachineName& m : kMachineNames) {
    if (base::wordcmp(m.name, v)) {
      code = m.code;
      break;
    }
  }
  output::set_machine_type(code);
}

void read_key_definitions() {
  const char* v = dictionary::get_setting("KEYDEF");
  if (v == nullptr) return;
  const base::Text256 list(v);
  const char* p = list.c_str();
  for (int f = 0; f < console::kKeyDefCount; ++f) {
    // A missing field converts an empty text, which gives 0.
    console::set_keydef_code(f, console::read_key_code(p));
    while (*p != '\0' && *p != ',') ++p;
    if (*p == ',') ++p;
  }
}

void read_terminal_code() {
  const char* v = dictionary::get_setting("TERMCODE");
  if (v == nullptr) return;
  if (base::equal_ignoring_case(v, "SJIS"))
    platform::terminal_set_code(platform::TermCode::sjis);
  else if (base::equal_ignoring_case(v, "UTF8") || base::equal_ignoring_case(v, "UTF-8"))
    platform::terminal_set_code(platform::TermCode::utf8);
}

// The program base path up to and including its last directory separator.
std::string_view base_directory(std::string_view base_path) {
  // "/opt/app/prog" gives "/opt/app/", and a path without a slash gives an empty text. The result
  // points into base_path and lives no longer than it.
  const std::size_t slash = base_path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : base_path.substr(0, slash + 1);
}

}  // namespace

const base::TextBuf& help_file_name() { return g_help_file_name; }

void set_help_file_name(std::string_view name) { g_help_file_name.assign(name); }

void apply_colour_text(const char* text) {
  if (text == nullptr) return;
  const char* p = text;
  for (int cls = 0; cls < output::kClassCount; ++cls) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return;
    if (*p != ',') {
      // A field sets the decimal number at its start (no digits give 0); codes stop at 32767.
      long v = 0;
      while (*p >= '0' && *p <= '9') {
        if (v <= 32767) v = v * 10 + (*p - '0');
        ++p;
      }
      if (v > 32767) v = 32767;
      output::set_colour_code(cls, static_cast<std::int16_t>(v));
      while (*p == ' ' || *p == '\t') ++p;
    }
    if (*p != ',') return;
    ++p;
  }
}

void configuration_startup(std::string_view base_path) {
  const char* name = std::getenv("LEXIMOCFG");
  const std::string config_name = name != nullptr ? std::string(name) : std::string(base_path) + ".CFG";
  dictionary::open_config_file(config_name.c_str());

  read_terminal_code();
  read_machine_type();
  read_key_definitions();

  if (const char* v = dictionary::get_setting("DICPATH"))
    dictionary::set_dictionary_directory(v);
  else
    dictionary::set_dictionary_directory(base_directory(base_path));

  if (const char* v = dictionary::get_setting("LEXIMOHELP"))
    set_help_file_name(v);
  else
    g_help_file_name.assign(std::string(base_path) + ".HLP");

  if (base::options().quiet) return;

  console::measure_screen();
  if (const char* v = dictionary::get_setting("DISPLAYLINES")) {
    output::set_display_lines(decimal(v));
    output::keep_display_lines();
  }
  if (const char* v = dictionary::get_setting("DISPLAYCOLUMNS")) {
    output::set_display_columns(decimal(v));
    output::keep_display_columns();
  }
  base::set_option(&base::OptionSet::line_length, static_cast<std::int16_t>(output::display_columns() - 8));
  output::set_windows(output::display_lines());
  console::clear_start_screen();

  if (const char* v = dictionary::get_setting("COLOR")) {
    const base::Text256 colours(v);
    apply_colour_text(colours.c_str());
  }
  output::set_assist_level(2);
}

}  // namespace settings
