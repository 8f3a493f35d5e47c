// File helpers shared by the tests: a whole file read or written as bytes, and the files of a
// dictionary chain written into a test directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// The whole file as bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the file with `bytes`.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One dictionary of a chain: its text and its settings file.
struct DicFiles {
  std::string dic;
  std::string syn = "VER=500\n";
};

// Writes the chain user -> tech -> basic into `dir`: user.dic and user.syn with PARENT=tech and
// GRANDPARENT=basic in front of the user's settings for the dictionaries present, and tech.* and
// basic.* for those whose text is not empty (a dictionary with an empty text is left out).
inline void write_chain(const std::filesystem::path& dir, const DicFiles& user, const DicFiles& tech,
                        const DicFiles& basic) {
  std::string links;
  if (!tech.dic.empty()) links += "PARENT=tech\n";
  if (!basic.dic.empty()) links += "GRANDPARENT=basic\n";
  write_file(dir / "user.dic", user.dic);
  write_file(dir / "user.syn", links + user.syn);
  if (!tech.dic.empty()) {
    write_file(dir / "tech.dic", tech.dic);
    write_file(dir / "tech.syn", tech.syn);
  }
  if (!basic.dic.empty()) {
    write_file(dir / "basic.dic", basic.dic);
    write_file(dir / "basic.syn", basic.syn);
  }
}

// Copies the bundled dictionaries of the chain user -> tech -> basic and the help files from the
// source tree's dict/ into `dir`.
inline void copy_bundled_data(const std::filesystem::path& dir) {
  const std::filesystem::path source = std::filesystem::path(LEXIMO_SOURCE_DIR) / "dict";
  for (const char* name :
       {"user.dic", "user.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn", "basic.grm", "leximo.hlp"})
    std::filesystem::copy_file(source / name, dir / name);
}

// Writes test.cfg into `dir`, the configuration file (named by LEXIMOCFG) of a program run that
// takes its dictionaries from `dir`.
inline void write_program_config(const std::filesystem::path& dir) {
  write_file(dir / "test.cfg", "LEXIMOOS=ANSI\nDICPATH=" + dir.string() + "/\n");
}

}  // namespace testsupport
