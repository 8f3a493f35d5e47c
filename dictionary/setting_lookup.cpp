#include "dictionary/setting_lookup.h"

#include <cstdio>
#include <cstdlib>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/records.h"
#include "output/message.h"
#include "platform/stream.h"

namespace dictionary {

namespace {

struct LookupState {
  platform::Stream file;  // the configuration file, open for the whole run
  base::Text256 value;    // the shared setting value buffer
};

LookupState& lookup_state() {
  static LookupState s;
  return s;
}

bool tracing_settings() { return base::options().trace_level == 2; }

// Passes over the line at the stream position, line feed included, when the stream's buffer shows
// that it is no setting line: no "=" (nor "＝", which reads as one) comes before its first ";" or
// its line feed, and nothing before them could read as a line feed ("\n", a page break). True when
// it did; false, with nothing read, when the line has to be read as a field.
bool pass_line_without_setting(platform::Stream& s) {
  const std::string_view v = reader_runs() ? s.buffered() : std::string_view();
  std::size_t n = 0;
  while (n < v.size()) {
    const auto b = static_cast<unsigned char>(v[n]);
    if (b == '\n') {
      s.skip(n + 1);
      return true;
    }
    if (b == ';') {
      // The name ends here, and the line is skipped from here on.
      s.skip(n);
      skip_line(s);
      return true;
    }
    if (b == '=' || b == '\\' || b == 0x0B || b == 0x0C) return false;
    if (base::is_lead(b)) {
      if (n + 1 >= v.size()) return false;
      const auto t = static_cast<unsigned char>(v[n + 1]);
      if (!base::is_trail(t)) {
        ++n;  // a lead byte alone reads as "?"; the byte after it is read for itself
        continue;
      }
      if (b == 0x81 && t == 0x81) return false;
      n += 2;
      continue;
    }
    ++n;
  }
  return false;
}

// Searches a KEY=value file from its start; the first matching line wins. The value goes to the
// shared buffer.
const char* search_file(platform::Stream& s, const char* key) {
  s.clearerr();
  if (s.seek(0, SEEK_SET) != 0) return nullptr;
  base::Text256 name;
  for (;;) {
    if (pass_line_without_setting(s)) continue;
    const unsigned char c = getfield(s, name, "=");
    if (c == '=' && base::wordcmp(key, name.c_str())) {
      getfield(s, lookup_state().value, " \t");
      return lookup_state().value.c_str();
    }
    if (c == kEndOfFile) return nullptr;
    skip_line(s);
  }
}

}  // namespace

const char* get_config_value(const char* key) {
  LookupState& c = lookup_state();
  if (key == nullptr || !c.file.is_open()) return nullptr;
  const char* v = search_file(c.file, key);
  if (v != nullptr && tracing_settings())
    output::put_messagef(output::kSystemClass, " GET CONFIG FILE: %s=%s\n", key, v);
  return v;
}

const char* get_dictionary_value(int dic, const char* key) {
  if (key == nullptr) return nullptr;
  if (dic == -1) {
    for (int d = 0; d < kDictionaryCount; ++d) {
      if (const char* v = get_dictionary_value(d, key)) return v;
    }
    return nullptr;
  }
  platform::Stream* s = settings_stream(dic);
  if (s == nullptr) return nullptr;
  // The dictionary's own VER governs how its fields read.
  const auto current = switch_dictionary(dic);
  const char* v = search_file(*s, key);
  if (v != nullptr && tracing_settings())
    output::put_messagef(output::kSystemClass, " GET SYN(%d) FILE: %s=%s\n", dic, key, v);
  return v;
}

bool copy_dictionary_value(int dic, const char* key, base::TextBuf& out) {
  const char* v = get_dictionary_value(dic, key);
  if (!v) return false;
  out.assign(v);
  return true;
}

const char* get_setting(const char* key) {
  if (key == nullptr) return nullptr;
  if (const char* v = get_config_value(key)) return v;
  if (const char* v = get_dictionary_value(-1, key)) return v;
  const char* env = std::getenv(key);
  if (env == nullptr) return nullptr;
  lookup_state().value.assign(env);
  if (tracing_settings())
    output::put_messagef(output::kSystemClass, " Get Environ: %s=%s\n", key, lookup_state().value.c_str());
  return lookup_state().value.c_str();
}

bool open_config_file(const char* name) {
  LookupState& c = lookup_state();
  if (c.file.is_open()) c.file.close();
  if (name == nullptr || *name == '\0') return false;
  return c.file.open(name, "r");
}

void close_config_file() {
  LookupState& c = lookup_state();
  if (c.file.is_open()) c.file.close();
}

}  // namespace dictionary
