#include "maintenance/merge.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/records.h"
#include "documents/units.h"
#include "maintenance/change.h"
#include "maintenance/entries.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/textcode.h"

namespace maintenance {

namespace {

using dictionary::kEndOfFile;

// The merged entry line: the number token, the fields and the rest of both records.
using EntryLine = base::Text<dictionary::kRecordBufferSize>;
using Field = base::Text256;
using MergedField = base::Text<2 * 256 + 2>;

bool is_absolute_name(std::string_view n) {
  return !n.empty() && (n.front() == '/' || n.front() == '\\' || n.find(':') != std::string_view::npos ||
                        n.starts_with("./") || n.starts_with("../"));
}

// The largest file .merge takes: far beyond any dictionary text (the large dictionary is a few
// megabytes), so that a device or a wrong file never grows the dictionary without end.
constexpr std::int64_t kMergeLimit = std::int64_t{256} << 20;

// Why the file at `path` is no dictionary text that a merge could take, or nullptr when it is one:
// a regular file within kMergeLimit, without NUL bytes, with at least one line that begins with a
// letter (a record line). It is looked at whole before anything is changed.
const char* not_a_dictionary(const std::string& path) {
  platform::Stream scan;
  if (!scan.open(path.c_str(), "r")) return "読めません";
  if (!scan.regular_file()) return "通常のファイルではありません";
  if (scan.size_on_disk() > kMergeLimit) return "大きすぎます（256 MB まで）";
  scan.read_through_buffer();
  bool line_start = true, record_line = false;
  char buf[8192];
  for (std::size_t n; (n = scan.read(buf, sizeof buf)) > 0;) {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (c == '\0') return "NUL バイトを含みます";
      if (line_start && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) record_line = true;
      line_start = c == '\n';
    }
  }
  if (scan.error()) return "読めません";
  return record_line ? nullptr : "英字で始まる記録の行がありません";
}

// What a merge passed over, reported once at its end.
struct MergeCounts {
  unsigned long skipped_lines = 0;  // non-empty lines that begin no record
  unsigned long cut_records = 0;    // records longer than the record buffer, cut there
};

// Appends the rest of the record at the stream position (comment and continuation lines) to
// `line`, as far as it has room. The part that does not fit is read and dropped, so that it is
// never taken for a record of its own; true when something was dropped.
bool append_rest(EntryLine& line, platform::Stream& s) {
  if (dictionary::getrecord(line, line.capacity() - line.size(), s)) return false;
  bool dropped = false;
  for (bool ended = false; !ended;) {
    base::Text<dictionary::kRecordBufferSize> scratch;
    ended = dictionary::getrecord(scratch, scratch.capacity(), s);
    if (!scratch.empty()) dropped = true;
  }
  return dropped;
}

// The dictionary number token of `dic` and the fields of one source record merged with those
// of the old record (when there is one), as an `.insert` argument.
void merge_record(platform::Stream& src, const Field& first, int dic, bool have_old, EntryLine& line,
                  MergeCounts& counts) {
  const dictionary::DictionaryState& d = dictionary::current_dictionary();
  platform::Stream& text = dictionary::text_stream();
  const char sep = d.version >= 500 ? '\t' : ' ';
  const char* empty = d.version >= 500 ? "_" : "";
  line.clear();
  line.appendf(".%d ", dic + 1);
  Field skipped;
  if (have_old) dictionary::getfield(text, skipped, " \t");  // the old record's words
  line.append(first.view());
  line.push_back(sep);

  if (first.view().find('+') == std::string_view::npos) {
    Field part, old_part;
    dictionary::getfield(src, part, " \t");
    MergedField joined(part.view());
    if (have_old) {
      dictionary::getfield(text, old_part, " \t");
      if (old_part.view() != part.view()) joined.append(old_part.view());
    }
    line.append(joined.empty() ? empty : joined.view());
    line.push_back(sep);
  }
  for (int i = 0; i < d.multi; ++i) {
    Field field, old_field;
    dictionary::getfield(src, field, " \t");
    MergedField merged(field.view());
    if (have_old) {
      dictionary::getfield(text, old_field, " \t");
      // A translation the source lacks is not written as ",old": the old one stays alone.
      if (!old_field.empty() && old_field.view() != field.view()) {
        if (merged.empty()) {
          merged.assign(old_field.view());
        } else {
          merged.push_back(',');
          merged.append(old_field.view());
        }
      }
    }
    line.append(merged.empty() ? empty : merged.view());
    line.push_back(sep);
  }
  if (append_rest(line, src)) ++counts.cut_records;
  if (have_old && append_rest(line, text)) ++counts.cut_records;
}

}  // namespace

void merge_command(const char* argument) {
  const char* p = argument;
  const DictionaryNumber n = dicnumber(p);
  base::Text256 name;
  base::gettoken(name, p);
  if (output::guide_mode()) {
    output::put_messagef(output::kGuideClass,
                         "\f.merge [.辞書番号] (filename)\n  %sに %s の辞書データーを付け加えます。\n", n.name,
                         name.empty() ? "(filename)" : name.c_str());
    return;
  }
  // A relative name is looked for in the current folder, as every other command's file is; a
  // name found only in the dictionary directory is taken from there.
  std::string path(name.view());
  if (!is_absolute_name(name.view()) && !platform::file_exists(path)) {
    const std::string in_dictionaries = std::string(dictionary::dictionary_directory().view()) + path;
    if (platform::file_exists(in_dictionaries)) path = in_dictionaries;
  }
  platform::Stream src;
  if (name.empty() || !src.open(path.c_str(), "r")) {
    output::put_messagef(output::kErrorClass, "  読み込み辞書データーファイル %s をオープンできません。\n\n",
                         path.c_str());
    return;
  }
  {
    const dictionary::DictionaryState& target = dictionary::dictionary_state(n.dic);
    if (target.is_open() && platform::same_file(path, target.text_stream.name())) {
      // Reading the file it appends to would never end.
      output::put_messagef(output::kErrorClass, "  %s は併合先の辞書そのものです。\n\n", path.c_str());
      return;
    }
  }
  if (const char* why = not_a_dictionary(path)) {
    output::set_output_lost();  // the merge asked for is not made
    output::put_messagef(output::kErrorClass, "  %s は辞書データーファイルではないため、併合しません（%s）。\n\n",
                         path.c_str(), why);
    return;
  }
  // An entry file written in UTF-8 is read as a UTF-8 document is, into Shift-JIS; a Shift-JIS
  // text (every dictionary this program writes) is told apart from it unless FILECODE=SJIS says
  // so. FILECODE=UTF8 does not force UTF-8 here, for that would break every Shift-JIS dictionary.
  platform::DocumentDecoder decoder(documents::document_code() == platform::DocumentCode::sjis
                                        ? platform::DocumentCode::sjis
                                        : platform::DocumentCode::automatic);
  src.set_decoder(&decoder);

  // One change for the whole merge: one lock, and the text put on the disk once, at the end.
  DictionaryChange change(n.dic);
  if (!change.ok()) return;
  MergeCounts counts;
  EntryLine line;
  for (;;) {
    Field first;
    const unsigned char end = dictionary::getfield(src, first, " \t");
    if (first.empty() && end == kEndOfFile) break;
    if (base::charclass(first.c_str()) != base::kClassLetter) {
      // No record: the line and the lines that continue it are passed over.
      line.clear();
      const bool more = append_rest(line, src);
      if (!first.empty() || !line.empty() || more) ++counts.skipped_lines;
      continue;
    }
    if (!ensure_capacity(change)) break;
    const bool have_old = findentry(first.c_str()) != 0;
    FoundRecord old = found_record();
    old.found = have_old;
    if (have_old) dictionary::text_stream().seek(old.offset, SEEK_SET);
    merge_record(src, first, n.dic, have_old, line, counts);
    if (base::options().trace_level != 0) {
      output::put_message(output::kEditClass, ".insert ");
      output::put_message(output::kEditClass, line.c_str());
      output::put_message(output::kEditClass, "\n");
    }
    const char* entry = line.c_str();
    const DictionaryNumber target = dicnumber(entry);
    // A write that failed stops the merge; the index is then rebuilt by the next opening.
    if (!insert_entry(target, entry, &old) && change.abandoned()) break;
  }
  src.close();
  change.finish();
  if (counts.skipped_lines != 0 || counts.cut_records != 0) {
    output::put_messagef(output::kErrorClass,
                         "  英字で始まらないため読み飛ばした行： %lu　長すぎて切り詰めた記録： %lu\n\n",
                         counts.skipped_lines, counts.cut_records);
  }
}

bool convlines(char p1, char p2, char r1, char r2) {
  platform::Stream& s = dictionary::text_stream();
  if (!dictionary::current_dictionary().is_open() || s.seek(0, SEEK_SET) != 0) return false;
  const unsigned char pair1 = static_cast<unsigned char>(p1), pair2 = static_cast<unsigned char>(p2);
  for (;;) {
    int x = s.getc();
    if (x == platform::Stream::kEof) return true;
    if (base::is_lead(static_cast<unsigned char>(x))) {
      s.getc();  // a double-byte character is never part of a pair
      continue;
    }
    if (x != pair1) continue;
    int y = s.getc();
    if (y != pair2) {
      if (y != platform::Stream::kEof) s.ungetc(y);
      continue;
    }
    const std::int64_t at = s.tell() - 2;
    dictionary::set_record_offset(static_cast<std::uint32_t>(at));
    char next[4] = {};
    int c = s.getc();
    if (c == platform::Stream::kEof) return true;
    next[0] = static_cast<char>(c);
    int trail = platform::Stream::kEof;
    if (base::is_lead(static_cast<unsigned char>(c))) {
      trail = s.getc();
      if (trail != platform::Stream::kEof) next[1] = static_cast<char>(trail);
      if (next[1] != '\0') {
        if (const char ascii = base::fullwidth_to_ascii(base::sjis_code(next))) {
          next[0] = ascii;
          next[1] = '\0';
        }
      }
    }
    if (base::charclass(next) != base::kClassLetter) {
      const char r[2] = {r1, r2};
      if (s.seek(at, SEEK_SET) != 0 || s.write(r, 2) != 2 || s.seek(at + 2, SEEK_SET) != 0) return false;
      continue;
    }
    // The pair ends a record line and stays; the character is read again.
    if (trail != platform::Stream::kEof) s.ungetc(trail);
    s.ungetc(c);
  }
}

namespace {

void convert_command(const char* argument, bool to_multiline) {
  const char* p = argument;
  const DictionaryNumber n = dicnumber(p);
  if (output::guide_mode()) {
    if (to_multiline)
      output::put_messagef(output::kGuideClass,
                           "\f.multiline [.辞書番号]\n  %sの継続行を本当の改行コードで始めます。\n", n.name);
    else
      output::put_messagef(output::kGuideClass, "\f.singleline [.辞書番号]\n  %sの継続行をまとめて１行にします。\n",
                           n.name);
    return;
  }
  DictionaryChange change(n.dic);
  if (!change.ok()) return;
  const bool ok = to_multiline ? convlines('\\', 'n', '\r', '\n') : convlines('\r', '\n', '\\', 'n');
  if (!ok) {
    put_write_failure();
    change.abandon();
  }
  // Finishing writes the index header again: its modification time is renewed, so the rewritten
  // text does not make the index look stale; no record has moved.
  change.finish();
}

}  // namespace

void multiline_command(const char* argument) { convert_command(argument, true); }
void singleline_command(const char* argument) { convert_command(argument, false); }

}  // namespace maintenance
