// Named settings (KEY=value lines) from the configuration file, the dictionaries' settings files
// and the environment.
//
// A setting line is a key written in upper case, "=" and a value that ends at a blank, a tab, ";"
// or the line end; the first matching line of a file wins. Lines that are not settings are skipped.
#pragma once

#include "base/text.h"

namespace dictionary {

// The value of `key` in the configuration file, or nullptr when there is no configuration file or
// no line for the key. The value lives in the one shared setting value buffer (256 bytes) that
// every successful lookup overwrites: copy it before the next lookup if it must survive.
// At trace level 2 a hit is put as " GET CONFIG FILE: key=value" in class 0.
const char* get_config_value(const char* key);

// The value of `key` in the settings file of dictionary `dic` (0 user, 1 technical, 2 basic), or
// with -1 in the first of them that has it; nullptr when absent. The dictionary searched is made
// current for the search (its VER governs the fields) and the previous current dictionary is
// selected again. Same shared buffer; at trace level 2 a hit is put as " GET SYN(n) FILE: ...".
const char* get_dictionary_value(int dic, const char* key);
// get_dictionary_value copied into `out` (which the next lookup leaves alone); false, and `out`
// untouched, when absent.
bool copy_dictionary_value(int dic, const char* key, base::TextBuf& out);

// get_config_value, else get_dictionary_value(-1), else the environment variable `key`
// (" Get Environ: key=value" at trace level 2). Same shared buffer; nullptr when absent.
const char* get_setting(const char* key);

// The configuration file: opens `name` for reading (closing any previous one); false when it
// cannot be opened, which leaves no configuration file. close_config_file leaves none.
bool open_config_file(const char* name);
void close_config_file();

}  // namespace dictionary
