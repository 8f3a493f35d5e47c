// Named settings (KEY=value lines) from the configuration file, the dictionaries' settings files
// and the environment, and the configuration start-up that runs once before the dictionaries are
// opened: machine type, key definitions, dictionary directory, help file name, screen size,
// windows and colours.
//
// A setting line is a key written in upper case, "=" and a value that ends at a blank, a tab, ";"
// or the line end; the first matching line of a file wins. Lines that are not settings are skipped.
#pragma once

#include <string_view>

#include "base/text.h"

namespace settings {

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

// get_config_value, else get_dictionary_value(-1), else the environment variable `key`
// (" Get Environ: key=value" at trace level 2). Same shared buffer; nullptr when absent.
const char* get_setting(const char* key);

// The configuration start-up, run once by the program start-up after the option defaults are set.
// `base_path` is the program base path (platform::program_base_path). Opens the configuration file
// (LEXIMOCFG, else base_path + ".CFG"), which stays open for the run; reads LEXIMOOS, KEYDEF,
// TERMCODE, DICPATH and LEXIMOHELP; unless quiet, measures and clears the screen, applies
// DISPLAYLINES, DISPLAYCOLUMNS, the line length, the windows and COLOR, and sets assist level 2.
void configuration_startup(std::string_view base_path);

// Applies colour text as the colour command does: up to nine comma-separated decimal codes for the
// colour classes 0..8; an empty field keeps that class's code, no digits give 0, codes above 32767
// become 32767, and a character other than "," after a field ends the list.
void apply_colour_text(const char* text);

// The configuration file: opens `name` for reading (closing any previous one); false when it
// cannot be opened, which leaves no configuration file. close_config_file leaves none.
bool open_config_file(const char* name);
void close_config_file();

// The dictionary directory: empty, or ending in "/". Put in front of dictionary names that are not
// absolute. set_dictionary_directory appends the "/" when `dir` is not empty and lacks it.
const engine::TextBuf& dictionary_directory();
void set_dictionary_directory(std::string_view dir);

// The user's own dictionary directory: empty (none, the default), or ending in "/". A dictionary
// name without a directory is opened there when its text file is there, else in the dictionary
// directory. Set for an installed program, whose dictionary directory is read-only.
const engine::TextBuf& user_dictionary_directory();
void set_user_dictionary_directory(std::string_view dir);

// The program help file name (LEXIMOHELP, else the program base path + ".HLP").
const engine::TextBuf& help_file_name();
void set_help_file_name(std::string_view name);

}  // namespace settings
