#include "settings/config.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "output/console.h"
#include "output/guides.h"
#include "console/keyboard.h"
#include "dictionary/chain.h"
#include "dictionary/records.h"
#include "output/message.h"
#include "base/charclass.h"
#include "base/sjis.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "base/options.h"

namespace settings {

namespace {

struct ConfigState {
  platform::Stream file;  // the configuration file, open for the whole run
  engine::Text256 value;  // the shared setting value buffer
  engine::Text256 dictionary_directory;
  engine::Text256 user_dictionary_directory;  // empty unless the program is installed
  engine::Text256 help_file_name;
};

ConfigState& cfg() {
  static ConfigState s;
  return s;
}

bool tracing_settings() { return options().trace_level == 2; }

// Skips the rest of the current physical line, however long it is.
void skip_line(platform::Stream& s) {
  engine::Text<4> ch;
  for (;;) {
    ch.clear();
    const unsigned char c = dictionary::getchr(s, ch);
    if (c == '\n' || c == dictionary::kEndOfFile) return;
  }
}

// Searches a KEY=value file from its start; the first matching line wins. The value goes to the
// shared buffer.
const char* search_file(platform::Stream& s, const char* key) {
  s.clearerr();
  if (s.seek(0, SEEK_SET) != 0) return nullptr;
  engine::Text256 name;
  for (;;) {
    const unsigned char c = dictionary::getfield(s, name, "=");
    if (c == '=' && engine::wordcmp(key, name.c_str())) {
      dictionary::getfield(s, cfg().value, " \t");
      return cfg().value.c_str();
    }
    if (c == dictionary::kEndOfFile) return nullptr;
    skip_line(s);
  }
}

// A decimal number at the start of a text (after blanks), kept within 16 bits; 0 when there is none.
int decimal(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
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
    {.name = "MSDOS98", .code = console::kPc9801},
    {.name = "MSDOSFM", .code = console::kFm},
    {.name = "MSDOSJ31", .code = console::kJ3100},
    {.name = "IBMDOS", .code = console::kIbm},
};

void read_machine_type() {
  const char* v = get_setting("LEXIMOOS");
  if (v == nullptr) {
    driver::put_message(driver::kErrorClass, "設定ファイルに機種名の指定がありません。NEC PC9801を仮定します。\n");
    console::set_machine_type(console::kPc9801);
    return;
  }
  std::int16_t code = console::kOtherMachine;
  for (const MachineName& m : kMachineNames) {
    if (engine::wordcmp(m.name, v)) {
      code = m.code;
      break;
    }
  }
  console::set_machine_type(code);
}

void read_key_definitions() {
  const char* v = get_setting("KEYDEF");
  if (v == nullptr) return;
  const engine::Text256 list(v);
  const char* p = list.c_str();
  for (int f = 0; f < console::kKeyDefCount; ++f) {
    // A missing field converts an empty text, which gives 0.
    console::set_keydef_code(f, console::read_key_code(p));
    while (*p != '\0' && *p != ',') ++p;
    if (*p == ',') ++p;
  }
}

void read_terminal_code() {
  const char* v = get_setting("TERMCODE");
  if (v == nullptr) return;
  if (engine::equal_ignoring_case(v, "SJIS"))
    platform::terminal_set_code(platform::TermCode::sjis);
  else if (engine::equal_ignoring_case(v, "UTF8") || engine::equal_ignoring_case(v, "UTF-8"))
    platform::terminal_set_code(platform::TermCode::utf8);
}

// The program base path up to and including its last directory separator.
std::string_view base_directory(std::string_view base_path) {
  const std::size_t slash = base_path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : base_path.substr(0, slash + 1);
}

}  // namespace

const char* get_config_value(const char* key) {
  ConfigState& c = cfg();
  if (key == nullptr || !c.file.is_open()) return nullptr;
  const char* v = search_file(c.file, key);
  if (v != nullptr && tracing_settings())
    driver::put_messagef(driver::kSystemClass, " GET CONFIG FILE: %s=%s\n", key, v);
  return v;
}

const char* get_dictionary_value(int dic, const char* key) {
  if (key == nullptr) return nullptr;
  if (dic == -1) {
    for (int d = 0; d < dictionary::kDictionaryCount; ++d) {
      if (const char* v = get_dictionary_value(d, key)) return v;
    }
    return nullptr;
  }
  platform::Stream* s = dictionary::settings_stream(dic);
  if (s == nullptr) return nullptr;
  // The dictionary's own VER governs how its fields read.
  const int previous = dictionary::current_dictionary_number();
  dictionary::set_current_dictionary(dic);
  const char* v = search_file(*s, key);
  dictionary::set_current_dictionary(previous);
  if (v != nullptr && tracing_settings())
    driver::put_messagef(driver::kSystemClass, " GET SYN(%d) FILE: %s=%s\n", dic, key, v);
  return v;
}

const char* get_setting(const char* key) {
  if (key == nullptr) return nullptr;
  if (const char* v = get_config_value(key)) return v;
  if (const char* v = get_dictionary_value(-1, key)) return v;
  const char* env = std::getenv(key);
  if (env == nullptr) return nullptr;
  cfg().value.assign(env);
  if (tracing_settings()) driver::put_messagef(driver::kSystemClass, " Get Environ: %s=%s\n", key, cfg().value.c_str());
  return cfg().value.c_str();
}

bool open_config_file(const char* name) {
  ConfigState& c = cfg();
  if (c.file.is_open()) c.file.close();
  if (name == nullptr || *name == '\0') return false;
  return c.file.open(name, "r");
}

void close_config_file() {
  ConfigState& c = cfg();
  if (c.file.is_open()) c.file.close();
}

const engine::TextBuf& dictionary_directory() { return cfg().dictionary_directory; }

void set_dictionary_directory(std::string_view dir) {
  engine::TextBuf& d = cfg().dictionary_directory;
  d.assign(dir);
  // The separator must survive a cut, so room is kept for it.
  if (!d.empty() && d[d.size() - 1] != '/') {
    if (d.size() + 1 >= d.capacity()) d.truncate(d.capacity() - 2);
    d.push_back('/');
  }
}

const engine::TextBuf& user_dictionary_directory() { return cfg().user_dictionary_directory; }

void set_user_dictionary_directory(std::string_view dir) {
  engine::TextBuf& d = cfg().user_dictionary_directory;
  d.assign(dir);
  if (!d.empty() && d[d.size() - 1] != '/') {
    if (d.size() + 1 >= d.capacity()) d.truncate(d.capacity() - 2);
    d.push_back('/');
  }
}

const engine::TextBuf& help_file_name() { return cfg().help_file_name; }

void set_help_file_name(std::string_view name) { cfg().help_file_name.assign(name); }

void apply_colour_text(const char* text) {
  if (text == nullptr) return;
  const char* p = text;
  for (int cls = 0; cls < driver::kClassCount; ++cls) {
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
      driver::set_colour_code(cls, static_cast<std::int16_t>(v));
      while (*p == ' ' || *p == '\t') ++p;
    }
    if (*p != ',') return;
    ++p;
  }
}

void configuration_startup(std::string_view base_path) {
  const char* name = std::getenv("LEXIMOCFG");
  const std::string config_name = name != nullptr ? std::string(name) : std::string(base_path) + ".CFG";
  open_config_file(config_name.c_str());

  read_terminal_code();
  read_machine_type();
  read_key_definitions();

  if (const char* v = get_setting("DICPATH"))
    set_dictionary_directory(v);
  else
    cfg().dictionary_directory.assign(base_directory(base_path));

  if (const char* v = get_setting("LEXIMOHELP"))
    set_help_file_name(v);
  else
    cfg().help_file_name.assign(std::string(base_path) + ".HLP");

  OptionSet& o = options();
  if (o.quiet) return;

  console::measure_screen();
  if (const char* v = get_setting("DISPLAYLINES")) {
    console::set_display_lines(decimal(v));
    console::keep_display_lines();
  }
  if (const char* v = get_setting("DISPLAYCOLUMNS")) {
    console::set_display_columns(decimal(v));
    console::keep_display_columns();
  }
  o.line_length = static_cast<std::int16_t>(console::display_columns() - 8);
  driver::set_windows(console::display_lines());
  console::clear_start_screen();

  if (const char* v = get_setting("COLOR")) {
    const engine::Text256 colours(v);
    apply_colour_text(colours.c_str());
  }
  console::set_assist_level(2);
}

}  // namespace settings
