// The configuration start-up that runs once before the dictionaries are opened: machine type, key
// definitions, dictionary directory, help file name, screen size, windows and colours. The
// settings themselves are looked up by dictionary/setting_lookup.h.
#pragma once

#include <string_view>

#include "base/text.h"

namespace settings {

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

// The program help file name (LEXIMOHELP, else the program base path + ".HLP").
const base::TextBuf& help_file_name();
void set_help_file_name(std::string_view name);

}  // namespace settings
