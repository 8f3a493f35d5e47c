/*
 * Reads a dictionary text line by line into a map from headword to parsed entry, which find
 * answers by exact spelling. The number of translation fields must be settled before a line is
 * added, since add_line drops the fields beyond it while parsing. load therefore reads the
 * settings file first, then passes each line of the text to add_line.
 */
#include "tools/edict_import/shadow.h"

#include <vector>

#include "platform/stream.h"
#include "tools/edict_import/textio.h"

namespace edict_import {

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The MULTI value of a settings file: its digits collected, as the chain reads it.
int read_multi(const std::string& syn_path, int fallback) {
  platform::Stream s;
  if (!s.open(syn_path.c_str(), "r")) return fallback;
  std::string line;
  while (read_line(s, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 6, "MULTI=") != 0) continue;
    int v = 0;
    // The bound on v stops it growing once it reaches 1000, so a long run of digits cannot
    // overflow: "12345" ends as 1234.
    for (std::size_t i = start + 6; i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';'; ++i)
      if (line[i] >= '0' && line[i] <= '9' && v < 1000) v = v * 10 + (line[i] - '0');
    return v;
  }
  return fallback;
}

}  // namespace

bool ShadowDictionary::load(const std::string& path) {
  platform::Stream s;
  if (!s.open(path.c_str(), "r")) return false;
  std::string syn = path;
  std::size_t dot = syn.rfind('.');
  // A dot in a directory name is no extension: "x/basic.dic" is cut to "x/basic", while
  // "a.b/basic" stays whole.
  if (dot != std::string::npos && syn.find('/', dot) == std::string::npos) syn.resize(dot);
  multi_ = read_multi(syn + ".syn", 1);
  std::string line;
  while (read_line(s, line)) add_line(line);
  return true;
}

void ShadowDictionary::add_line(std::string_view line) {
  if (line.empty() || !ascii_letter(line[0])) return;
  std::size_t end = line.find_first_of(" \t+;");
  if (end == std::string_view::npos || line[end] == '+' || line[end] == ';') return;  // idioms, bare words
  std::string head(line.substr(0, end));
  if (entries_.count(head) != 0) return;  // the first entry is the one a lookup finds
  // VER 500 fields: runs of blanks and tabs separate them, "_" is empty, ";" starts the comment.
  std::vector<std::string> fields;
  std::string cur;
  bool in_field = false;
  // The loop runs one step past the end and sees a blank there, which closes the last field; a
  // field cut off by ";" is closed after the loop.
  for (std::size_t i = end; i <= line.size(); ++i) {
    char c = i < line.size() ? line[i] : ' ';
    if (c == ';') break;
    if (c == ' ' || c == '\t') {
      if (in_field) fields.push_back(cur == "_" || (!cur.empty() && cur[0] == '_') ? std::string() : cur);
      cur.clear();
      in_field = false;
    } else {
      cur.push_back(c);
      in_field = true;
    }
  }
  if (in_field) fields.push_back(cur[0] == '_' ? std::string() : cur);
  ShadowEntry e;
  std::size_t next = 0;
  if (next < fields.size()) e.part = fields[next++];
  if (!e.part.empty() && e.part[0] == '=') {
    e.reference = true;
    e.part.erase(0, 1);
    // "went =v go #った #った" gives part "v", skips "go" and leaves next at the first ending spec.
    ++next;  // the target word
  }
  if (multi_ >= 1 && next < fields.size()) e.first = fields[next];
  if (multi_ >= 2 && next + 1 < fields.size()) e.second = fields[next + 1];
  entries_.emplace(std::move(head), std::move(e));
}

const ShadowEntry* ShadowDictionary::find(const std::string& word) const {
  auto it = entries_.find(word);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace edict_import
