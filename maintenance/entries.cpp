#include "maintenance/entries.h"

#include <cstdio>
#include <string_view>

#include "base/charclass.h"
#include "base/sjis.h"
#include "base/text.h"
#include "console/keyboard.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/inx_format.h"
#include "dictionary/rebuild.h"
#include "dictionary/records.h"
#include "documents/units.h"
#include "editor/command_runner.h"
#include "editor/editor.h"
#include "maintenance/change.h"
#include "maintenance/list.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/keyboard.h"

namespace maintenance {

namespace {

constexpr const char* kNames[dictionary::kDictionaryCount] = {"ユーザー辞書", "専門用語辞書", "基本辞書"};
constexpr const char* kInvalidName = "無効な辞書番号";
constexpr unsigned char kDosEndOfFile = 0x1A;

// A record as it is written, with room for the line feeds and blanks that preparing it adds.
using RecordLine = base::Text<4608>;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The entry text as it goes into the file. It must begin with a letter, or it would continue the
// record above it (or be no record at all). Inside it, a line that begins with a letter or "_"
// would start a record of its own that nothing indexes, and an empty line would end the record:
// such a line gets a blank in front, and empty lines and line feeds at the end go. False when
// the entry has no words.
bool prepare_entry(const char* entry, base::TextBuf& out) {
  out.clear();
  if (entry == nullptr || base::charclass(entry) != base::kClassLetter) return false;
  const char* p = entry;
  while (*p != '\0') {
    if (*p == '\n') {
      while (*p == '\n' || *p == '\r') ++p;  // empty lines go
      if (*p == '\0') break;
      out.push_back('\n');
      if (*p == '_' || base::charclass(p) == base::kClassLetter) out.push_back(' ');
      continue;
    }
    const std::size_t n = base::sjis_length(p);
    if (!out.append(std::string_view(p, n))) break;
    p += n;
  }
  return true;
}

// Appends `record` and a line feed at the end of the current dictionary's text, in one write,
// and flushes it. A DOS end-of-file mark at the end is overwritten; when the last line has no line
// feed (a program ended while writing it, or an editor left it so), one is written first, so the
// new record always starts a line of its own. `offset` receives where the record begins.
bool append_record(std::string_view record, std::uint32_t& offset) {
  platform::Stream& text = dictionary::text_stream();
  const int dic = dictionary::current_dictionary_number();
  const std::int64_t known = known_text_end(dic);
  // The end of the file as it is on the disk: a mapping or buffer of the text may still reach
  // past it when the file was put back shorter (a restored copy) since it was read.
  const std::int64_t end = known >= 0 ? known : text.size_on_disk();
  if (end < 0) return false;
  std::int64_t at = end;
  bool newline = false;
  if (end > 0 && known < 0) {
    if (text.seek(end - 1, SEEK_SET) != 0) return false;
    int last = text.getc();
    if (last == kDosEndOfFile) {
      at = end - 1;
      last = '\n';
      if (at > 0) {
        if (text.seek(at - 1, SEEK_SET) != 0) return false;
        last = text.getc();
      }
    }
    newline = last != '\n';
  }
  RecordLine line;
  if (newline) line.push_back('\n');
  line.append(record);
  line.push_back('\n');
  const std::int64_t start = at + (newline ? 1 : 0);
  if (start + static_cast<std::int64_t>(line.size()) > 0xFFFFFFFFll) return false;  // offsets are 32-bit
  offset = static_cast<std::uint32_t>(start);
  if (text.seek(at, SEEK_SET) != 0 || text.write(line.c_str(), line.size()) != line.size() || !text.flush()) {
    // Whatever part of the record reached the file goes again, so that no piece of it is ever
    // read as a record; the text is as it was (a DOS end-of-file mark overwritten stays gone).
    text.truncate(at);
    text.clearerr();
    set_known_text_end(dic, -1);
    return false;
  }
  set_known_text_end(dic, start + static_cast<std::int64_t>(line.size()) - (newline ? 1 : 0));
  return true;
}

// The replacement question; when no key can come any more, the default answers.
bool answer_yes() { return console::ask_yes_no('Y'); }

// Shows the first line of the record `found` of the current dictionary in the replacement
// question and asks it; true to replace the record.
bool ask_replacement(const FoundRecord& found) {
  platform::Stream& text = dictionary::text_stream();
  output::put_message(output::kQuestionClass, "すでに同じ登録『");
  base::Text256 line;
  text.seek(found.offset, SEEK_SET);
  dictionary::getrecline(line, line.capacity(), text, dictionary::kLineMode);
  output::put_message(output::kQuestionClass, line.c_str());
  output::put_message(output::kQuestionClass, "』があります。\nこれを削除し、新しい定義と更新しますか（Y/n）");
  return answer_yes();
}

bool no_key(const char* key) {
  if (key != nullptr && base::charclass(key) != base::kClassEnd && !is_blank(*key)) return false;
  output::put_message(output::kErrorClass, "  単語を指定してください。\n");
  return true;
}

}  // namespace

DictionaryNumber dicnumber(const char*& cursor) {
  DictionaryNumber n{.dic = dictionary::kUserDictionary, .suffix = "", .name = kNames[0]};
  if (cursor[0] != '.' || cursor[1] < '0' || cursor[1] > '9') return n;
  const char digit = cursor[1];
  ++cursor;
  while (*cursor >= '0' && *cursor <= '9') ++cursor;
  while (is_blank(*cursor)) ++cursor;
  switch (digit) {
    case '1':
      break;
    case '2':
    case '3': {
      const int dic = digit - '1';
      n.suffix = digit == '2' ? " .2" : " .3";
      if (dictionary::dictionary_open(dic)) {
        n.dic = dic;
        n.name = kNames[dic];
      } else {
        n.name = kInvalidName;
      }
      break;
    }
    default:
      n.name = kInvalidName;
      break;
  }
  return n;
}

namespace {

// Probes on from the current probe state for a live record whose words equal those of `key`.
int probe_entry(const char* key) {
  platform::Stream& text = dictionary::text_stream();
  const char* rest = key;
  base::Text257 first;
  base::getword(first, rest);
  for (;;) {
    int t = dictionary::nextinx(first.c_str());
    if (t == 0) return 0;
    const char* k = rest;
    bool mismatch = false;
    while (t == '+' && *k == '+') {
      ++k;
      base::Text257 key_word;
      base::getword(key_word, k);
      base::Text256 record_word;
      t = dictionary::getfield(text, record_word, " \t+");
      if (t == '\t') t = ' ';
      if (!base::wordcmp(record_word.c_str(), key_word.c_str())) {
        mismatch = true;
        break;
      }
    }
    if (mismatch) continue;
    if (t == ' ' && (*k == ' ' || *k == '\t' || *k == '\n' || *k == '\0')) return 1;
  }
}

}  // namespace

int findentry(const char* key) {
  if (!dictionary::current_dictionary().is_open() || key == nullptr) return 0;
  const char* rest = key;
  base::Text257 first;
  base::getword(first, rest);
  if (!dictionary::setinx(first.c_str())) return 0;
  return probe_entry(key);
}

FoundRecord found_record() {
  const dictionary::ProbeState& p = dictionary::probe_state();
  return {.found = true, .offset = p.record_offset, .slot = p.position};
}

bool found_record_in_place() {
  if (!dictionary::current_dictionary().is_open()) return false;
  const dictionary::ProbeState& found = dictionary::probe_state();
  platform::Stream& text = dictionary::text_stream();
  platform::Stream& index = dictionary::index_stream();
  unsigned char slot[dictionary::kInxSlotSize];
  if (found.position < dictionary::kInxHeaderSize || index.seek(found.position, SEEK_SET) != 0 ||
      index.read(slot, sizeof slot) != sizeof slot)
    return false;
  const std::uint32_t hash = dictionary::get_le32(slot);
  if (hash == dictionary::kSlotEmpty || hash == dictionary::kSlotDeleted ||
      dictionary::get_le32(slot + 4) != found.record_offset)
    return false;
  // A record starts a line, and a live one begins with its first word, not "_".
  if (found.record_offset > 0) {
    if (text.seek(found.record_offset - 1, SEEK_SET) != 0 || text.getc() != '\n') return false;
  } else if (text.seek(0, SEEK_SET) != 0) {
    return false;
  }
  char head[300];  // more than a first word can hold
  const std::size_t n = text.read(head, sizeof head - 1);
  head[n] = '\0';
  if (n == 0 || head[0] == '_' || base::charclass(head) != base::kClassLetter) return false;
  return dictionary::hashword(head) == hash;
}

void put_index_mismatch() {
  output::set_output_lost();  // the change asked for is not made: the run does not end with status 0
  output::put_messagef(output::kErrorClass,
                       "  辞書（%s）の索引が本文と合わないため、変更しません。次に開くときに索引を作り直します。\n",
                       dictionary::current_dictionary().base_path.c_str());
}

bool delentry() {
  // The index may point where its record no longer is (a text put back from a copy): nothing is
  // written into a place that does not hold the record found.
  if (!found_record_in_place()) return false;
  const dictionary::ProbeState& found = dictionary::probe_state();
  platform::Stream& text = dictionary::text_stream();
  platform::Stream& index = dictionary::index_stream();
  bool ok = text.seek(found.record_offset, SEEK_SET) == 0 && text.putc('_') == '_';
  ok = ok && index.seek(found.position, SEEK_SET) == 0 && dictionary::putlong(dictionary::kSlotDeleted, index);
  if (ok) dictionary::count_removed_record();
  return ok;
}

bool insert_entry(const DictionaryNumber& number, const char* entry, const FoundRecord* searched,
                  const char* replaced_name) {
  RecordLine record;
  if (!prepare_entry(entry, record)) {
    output::put_message(output::kErrorClass, "  登録する単語がありません。英字で始まる単語を書いてください。\n");
    return false;
  }
  DictionaryChange change(number.dic);
  if (!change.ok()) return false;
  if (!ensure_capacity(change)) return false;

  FoundRecord old;  // the record to replace, when found is set
  if (searched != nullptr) {
    old = *searched;
  } else if (findentry(record.c_str())) {
    const FoundRecord found = found_record();
    // A document adds entries but never replaces one the user has.
    if (!documents::unit_commands_unrestricted()) {
      output::put_message(output::kErrorClass,
                          "  ## 入力文書の .insert 命令では、登録済みの単語を置き換えません。（設定ファイルの "
                          "DOCUMENTCOMMANDS=ALL で許可できます）##\n");
      return false;
    }
    if (ask_replacement(found)) old = found;
  }
  // A dictionary that already held two records with these words: the caller's search found the
  // first, and the second is asked about as an insertion asks about the first.
  FoundRecord second;
  if (searched != nullptr && searched->found && probe_entry(record.c_str())) {
    const FoundRecord found = found_record();
    if (ask_replacement(found)) second = found;
  }

  // The new record is written before the old one is deleted, so that a program ending in between
  // leaves both, never neither.
  std::uint32_t offset = 0;
  if (!append_record(record.view(), offset)) {
    put_write_failure();
    change.abandon();
    return false;
  }
  for (const FoundRecord* gone : {&old, &second}) {
    if (!gone->found) continue;
    dictionary::set_found_record(gone->offset, gone->slot);
    if (!found_record_in_place()) {
      put_index_mismatch();
      change.abandon();
      return false;
    }
    if (!delentry()) {
      put_write_failure();
      change.abandon();
      return false;
    }
  }
  base::Text257 word;
  const char* p = record.c_str();
  base::getword(word, p);
  dictionary::set_record_offset(offset);
  if (dictionary::addinx(word.c_str(), offset) == 0) {  // addinx has said why
    if (dictionary::index_stream().error()) output::set_output_lost();
    change.abandon();
    return false;
  }
  dictionary::set_record_offset(offset);
  if (!change.finish()) return false;
  // The old record went before the new one was indexed: the messages say it in that order.
  if (replaced_name != nullptr && old.found)
    output::put_messagef(output::kSystemClass, "　%s を削除しました。\n", replaced_name);
  output::put_messagef(output::kSystemClass, "　%s を %s に登録終了しました。\n\n", word.c_str(), number.name);
  return true;
}

bool ensure_capacity(DictionaryChange& change) {
  const dictionary::DictionaryState& d = dictionary::current_dictionary();
  if (dictionary::sizeinx(d.record_count) <= d.slot_count) return true;
  output::put_message(output::kSystemClass, "辞書の索引容量が不足してきました。索引を再構築します。\n");
  dictionary::close_index_stream();
  dictionary::makeinx();
  return change.rebuilt();
}

void insert_command(const char* argument) {
  const char* p = argument;
  const DictionaryNumber n = dicnumber(p);
  dictionary::set_current_dictionary(n.dic);  // the command's dictionary stays current, also in guide mode
  if (output::guide_mode()) {
    output::put_messagef(output::kGuideClass, "\f.insert%s (単語) (品詞) %s [;注釈]\n", n.suffix,
                         dictionary::current_dictionary().format_label.c_str());
    output::put_messagef(output::kGuideClass, ".insert%s (単語)+(単語２)... (慣用句の意味) [;注釈] %s登録\n", n.suffix,
                         n.name);
    return;
  }
  insert_entry(n, p, nullptr);
}

void delete_command(const char* argument) {
  const char* p = argument;
  const DictionaryNumber n = dicnumber(p);
  if (output::guide_mode()) {
    output::put_messagef(output::kGuideClass, "\f.delete%s （削除単語）　　　　　%sから、単語を削除します。\n",
                         n.suffix, n.name);
    output::put_messagef(output::kGuideClass, ".delete%s (単語)+(単語２)...　　　　　　 慣用句を削除します。\n",
                         n.suffix);
    return;
  }
  if (no_key(p)) return;
  {
    DictionaryChange change(n.dic);
    if (!change.ok()) return;
    if (findentry(p)) {
      platform::Stream& text = dictionary::text_stream();
      base::Text256 line;
      text.seek(dictionary::record_offset(), SEEK_SET);
      dictionary::getrecline(line, line.capacity(), text, dictionary::kLineMode);
      if (!found_record_in_place()) {
        put_index_mismatch();
        change.abandon();
        return;
      }
      if (!delentry()) {
        put_write_failure();
        change.abandon();
        return;
      }
      if (!change.finish()) return;
      output::put_messagef(output::kSystemClass, "『%s』を %sから削除しました。\n\n", line.c_str(), n.name);
      return;
    }
  }
  list_command(p);
}

void modify_command(const char* argument) {
  const char* p = argument;
  const DictionaryNumber n = dicnumber(p);
  if (output::guide_mode()) {
    output::put_messagef(output::kGuideClass, "\f.modify%s (単語)             %s を修正します。\n", n.suffix, n.name);
    output::put_messagef(output::kGuideClass, ".modify%s (単語)+(単語２)...   慣用句を修正します。\n", n.suffix);
    return;
  }
  if (no_key(p)) return;
  base::Text256 key;
  base::gettoken(key, p);
  dictionary::set_current_dictionary(n.dic);  // the command's dictionary stays current
  const char separator = dictionary::current_dictionary().version >= 500 ? '\t' : ' ';

  // The record buffer: the entry line handed to the editor.
  base::Text<dictionary::kRecordBufferSize> line;
  line.assignf(".insert%s ", n.suffix);
  bool found = false;
  {
    DictionaryChange change(n.dic);
    if (!change.ok()) return;
    found = findentry(key.c_str()) == 1;
    if (found) {
      platform::Stream& text = dictionary::text_stream();
      text.seek(dictionary::record_offset(), SEEK_SET);
      dictionary::getrecline(line, line.capacity() - line.size(), text, dictionary::kRecordMode);
    }
  }
  if (!found) {
    list_command(key.c_str());
    line.append(key.view());
    line.push_back(separator);
  }

  // Without a keyboard nobody edits the line: registering it as it stands would put an entry with
  // no translation in front of the one it was meant to correct.
  if (platform::input_ended()) {
    output::put_message(output::kErrorClass, "  キーボードから入力できないため、修正しません。\n");
    return;
  }
  // The old record stays until the edited line has written its replacement: a run that ends while
  // the user edits, or an edit that is given up, loses nothing.
  editor::edit_text(line);
  if (line[0] != '.') return;
  const char* command = line.c_str() + 1;
  const char* entry = command;
  base::skipword(entry);
  while (is_blank(*entry)) ++entry;
  const DictionaryNumber target = dicnumber(entry);
  if (!found || !base::wordcmp("insert", command) || target.dic != n.dic) {
    editor::run_command_line(line.c_str());
    return;
  }
  DictionaryChange change(n.dic);
  if (!change.ok()) return;
  if (!ensure_capacity(change)) return;
  if (!findentry(key.c_str())) {  // another program deleted it meanwhile
    insert_entry(target, entry, nullptr);
    return;
  }
  const FoundRecord old = found_record();
  insert_entry(target, entry, &old, key.c_str());
}

}  // namespace maintenance
