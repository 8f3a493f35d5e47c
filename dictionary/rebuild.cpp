#include "dictionary/rebuild.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/inx_format.h"
#include "dictionary/records.h"
#include "driver/message.h"
#include "engine/charclass.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings/config.h"
#include "settings/options.h"

namespace dictionary {

namespace {

using Path = engine::Text<264>;  // a base path of 255 bytes and an extension

// A physical line (or a piece of a long one) that starts a live record.
bool is_record_line(const engine::TextBuf& line) {
  return !line.empty() && line[0] != '_' && engine::charclass(line.c_str()) == engine::kClassLetter;
}

// Reads the next physical line of the text into `line`; false at the end of the text (or on a
// read error, which ends the text as well).
bool read_line(platform::Stream& text, engine::TextBuf& line) {
  line.clear();
  getrecline(line, line.capacity(), text, kLineMode);
  if (text.error()) return false;
  return !(line.empty() && text.eof());
}

std::uint32_t count_records(platform::Stream& text) {
  engine::Text256 line;
  std::uint32_t count = 0;
  text.seek(0, SEEK_SET);
  while (read_line(text, line))
    if (is_record_line(line)) ++count;
  return count;
}

// The work file in the FASTDRIVE directory when the setting names one with room for the whole
// index; empty otherwise (also when the free space cannot be told).
void choose_work_file(Path& work, std::uint64_t index_bytes) {
  work.clear();
  const char* value = settings::get_setting("FASTDRIVE");
  if (!value || !*value) return;
  Path dir(value);
  if (!platform::is_directory(dir.c_str())) return;
  std::int64_t free = platform::free_space(dir.c_str());
  if (free < 0 || index_bytes >= static_cast<std::uint64_t>(free)) return;
  work = dir;
  if (work.view().back() != '/') work.push_back('/');
  work.append("LXMDIC.TMP");
}

[[noreturn]] void abort_build() { platform::abort_program(); }

// Messages that carry paths are formatted in a buffer wide enough for two whole paths, so that no
// path is cut.
void put_path_message(int cls, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void put_path_message(int cls, const char* fmt, ...) {
  engine::Text<1024> text;
  va_list ap;
  va_start(ap, fmt);
  text.vappendf(fmt, ap);
  va_end(ap);
  driver::put_message(cls, text.c_str());
}

// Writes the provisional header and N empty slots; false when the disk refused them.
bool write_empty_index(DictionaryState& d, const char* base) {
  platform::Stream& inx = d.index_stream;
  unsigned char header[kInxHeaderSize] = {};
  std::memcpy(header, kInxProvisional, 6);
  put_le32(header + kInxSlotCountOffset, d.slot_count);
  d.record_count = 0;
  put_le32(header + kInxRecordCountOffset, d.record_count);
  inx.write(header, sizeof header);
  put_path_message(driver::kSystemClass, "索引ファイル [ %s.INX] を初期化します。\n", base);
  static constexpr unsigned char zeros[4096] = {};
  std::uint64_t left = std::uint64_t{d.slot_count} * kInxSlotSize;
  while (left > 0 && !inx.error()) {
    std::size_t n = left < sizeof zeros ? static_cast<std::size_t>(left) : sizeof zeros;
    inx.write(zeros, n);
    left -= n;
  }
  inx.flush();
  return !inx.error();
}

// Copies the finished work file to the index path; false when the index could not take it all.
bool copy_work_file(platform::Stream& work, const char* index_path) {
  platform::Stream out;
  if (!out.open(index_path, "w")) return false;
  work.seek(0, SEEK_SET);
  unsigned char buf[8192];
  bool ok = true;
  for (;;) {
    std::size_t n = work.read(buf, sizeof buf);
    if (n == 0) break;
    if (out.write(buf, n) != n) {
      ok = false;
      break;
    }
  }
  if (!out.close()) ok = false;
  return ok;
}

}  // namespace

void makeinx() {
  DictionaryState& d = current_dictionary();
  Path index_path(d.base_path.view());
  index_path.append(".inx");

  put_path_message(driver::kSystemClass,
                   "== 辞書索引（%s）を作りなおします。しばらく待って下さい。==\n",
                       index_path.c_str());
  driver::put_message(driver::kSystemClass, "辞書の登録単語（慣用句）をかぞえています。\n");
  std::uint32_t count = count_records(d.text_stream);
  driver::put_messagef(driver::kSystemClass, "辞書データ数は、 %lu 個でした。\n",
                       static_cast<unsigned long>(count));

  d.index_stream.close();
  d.slot_count = sizeinx(count);
  d.probe_limit = static_cast<std::uint32_t>(inx_file_size(d.slot_count));
  driver::put_messagef(driver::kSystemClass, "索引ファイル容量を、 %lu 語分（ %lu バイト）とします。\n",
                       static_cast<unsigned long>(d.slot_count),
                       static_cast<unsigned long>(d.probe_limit));

  Path work;
  choose_work_file(work, d.probe_limit);
  if (!work.empty())
    put_path_message(driver::kSystemClass, "作業ファイル（%s）を使用します。\n", work.c_str());
  const Path& build_path = work.empty() ? index_path : work;

  if (!d.index_stream.open(build_path.c_str(), "w+")) {
    put_path_message(driver::kErrorClass, "作業ファイル（%s）を新規作成できませんでした。\n",
                         build_path.c_str());
    abort_build();
  }
  if (!write_empty_index(d, d.base_path.c_str())) {
    driver::put_message(driver::kErrorClass,
                        "索引ファイルを作成するためのディスク容量が不足しています。\n");
    abort_build();
  }

  if (!settings::options().quiet) console::show_cursor(false);

  // Indexing pass: one slot per record line, in text order.
  platform::Stream& text = d.text_stream;
  engine::Text256 line;
  engine::Text257 word;
  text.seek(0, SEEK_SET);
  std::int64_t offset = 0;
  while (read_line(text, line)) {
    std::int64_t next = text.tell();
    if (is_record_line(line)) {
      const char* cursor = line.c_str();
      engine::getword(word, cursor);
      std::uint32_t hash = addinx(word.c_str(), static_cast<std::uint32_t>(offset));
      if (hash == 0) abort_build();
      put_path_message(driver::kEditClass, "\r Word %8ld:%8lx %s\033[K",
                           static_cast<long>(d.record_count), static_cast<unsigned long>(hash),
                           word.c_str());
    }
    offset = next;
    // addinx may have moved the text stream while comparing colliding first words.
    text.seek(offset, SEEK_SET);
  }
  driver::put_message(driver::kEditClass, "\n");

  // The magic is written last, after everything else is on disk, so an interrupted build never
  // leaves a valid-looking index.
  platform::Stream& inx = d.index_stream;
  inx.seek(kInxRecordCountOffset, SEEK_SET);
  putlong(d.record_count, inx);
  inx.flush();
  inx.seek(0, SEEK_SET);
  inx.write(kInxMagic, kInxMagicLength);
  inx.putc(' ');
  bool built = inx.flush() && !inx.error();

  if (!work.empty()) {
    driver::put_message(driver::kSystemClass,
                        "作業ファイルから索引ファイルへ転写します。しばらく、待ってください。\n");
    if (!built) {
      driver::put_message(driver::kErrorClass,
                          "索引ファイルを作成するためのディスク容量が不足しています。\n");
      abort_build();
    }
    if (!copy_work_file(inx, index_path.c_str())) {
      driver::put_message(driver::kErrorClass,
                          "索引ファイルを収納するためのディスク容量が不足しています。\n");
      put_path_message(driver::kSystemClass,
                       "作業ファイル（%s）が残っていますから、\nディスクを整理してから、索引ファイル（%s）にコピーしてください。\n",
                           work.c_str(), index_path.c_str());
      inx.close();
      abort_build();
    }
    inx.close();
    platform::remove_file(work.c_str());
  } else {
    if (!inx.close()) built = false;
    if (!built) {
      driver::put_message(driver::kErrorClass,
                          "索引ファイルを作成するためのディスク容量が不足しています。\n");
      abort_build();
    }
  }

  if (!d.index_stream.open(index_path.c_str(), "r+")) {
    put_path_message(driver::kErrorClass, "索引ファイル（%s）の作成に失敗しました。\n",
                         index_path.c_str());
    abort_build();
  }
  driver::put_message(driver::kSystemClass, "\n索引の作成が終了しました。\n");
}

}  // namespace dictionary
