#include "maintenance/change.h"

#include <cstdio>

#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/inx_format.h"
#include "dictionary/rebuild.h"
#include "dictionary/records.h"
#include "output/message.h"
#include "output/session.h"

namespace maintenance {

namespace {

bool g_changing[dictionary::kDictionaryCount] = {};
bool g_abandoned[dictionary::kDictionaryCount] = {};
std::int64_t g_known_end[dictionary::kDictionaryCount] = {-1, -1,
                                                          -1};  // the change under way no longer matches the index

// Writes the six bytes that open the current dictionary's index header and flushes them.
bool write_header_start(const char* six) {
  platform::Stream& index = dictionary::index_stream();
  return index.seek(0, SEEK_SET) == 0 && index.write(six, 6) == 6 && index.flush();
}

// "  辞書（base path）" and what is wrong with it, in class 2.
void put_about_dictionary(const char* what, const dictionary::DictionaryState& d) {
  base::Text<512> message;
  message.assignf("  辞書（%s）%s\n", d.base_path.c_str(), what);
  output::put_message(output::kErrorClass, message.c_str());
}

}  // namespace

std::int64_t known_text_end(int dic) { return changing(dic) ? g_known_end[dic] : -1; }
void set_known_text_end(int dic, std::int64_t end) {
  if (changing(dic)) g_known_end[dic] = end;
}

bool changing(int dic) { return dic >= 0 && dic < dictionary::kDictionaryCount && g_changing[dic]; }

void put_write_failure() {
  output::set_output_lost();  // the run does not end with status 0
  put_about_dictionary("に書き込めませんでした。ディスクの空きを確かめてください。", dictionary::current_dictionary());
}

DictionaryChange::DictionaryChange(int dic) : dic_(dic) {
  dictionary::set_current_dictionary(dic);
  dic_ = dictionary::current_dictionary_number();
  const dictionary::DictionaryState& d = dictionary::current_dictionary();
  if (!d.is_open()) return;
  if (g_changing[dic_]) {
    ok_ = true;
    return;
  }
  platform::Stream& text = dictionary::text_stream();
  platform::Stream& index = dictionary::index_stream();
  // A change asked for and not made ends the run with a status other than 0, as a lost write does,
  // so that a batch run does not report success.
  if (!text.writable() || !index.writable()) {
    output::set_output_lost();
    put_about_dictionary("は書き込みできないため、変更しません。", d);
    return;
  }
  if (!text.lock(dictionary::kChangeLockWaitMs)) {
    output::set_output_lost();
    put_about_dictionary("は他のプログラムが更新中です。しばらくしてからやり直してください。", d);
    return;
  }
  outer_ = true;
  g_changing[dic_] = true;
  g_abandoned[dic_] = false;
  g_known_end[dic_] = -1;
  // What this program holds in its buffers may be older than the files.
  text.refresh();
  index.refresh();
  if (!dictionary::index_valid()) {
    // The text has changed without its index (a program ended in the middle of a change, or the
    // text was edited): the index is made again before anything is added to it.
    dictionary::close_index_stream();
    dictionary::makeinx();
  }
  dictionary::read_index_header();
  if (!write_header_start(dictionary::kInxProvisional)) {
    put_write_failure();
    g_abandoned[dic_] = true;
    return;
  }
  ok_ = true;
}

void DictionaryChange::abandon() {
  if (ok_ || outer_) g_abandoned[dic_] = true;
}

bool DictionaryChange::abandoned() const { return g_abandoned[dic_]; }

bool DictionaryChange::rebuilt() {
  if (!outer_) return true;
  dictionary::set_current_dictionary(dic_);  // the change's dictionary, current again for good
  dictionary::read_index_header();
  if (write_header_start(dictionary::kInxProvisional)) return true;
  put_write_failure();
  g_abandoned[dic_] = true;
  return false;
}

bool DictionaryChange::finish() {
  if (finished_) return true;
  finished_ = true;
  dictionary::set_current_dictionary(dic_);  // the change's dictionary, current again for good
  const dictionary::DictionaryState& d = dictionary::current_dictionary();
  platform::Stream& text = dictionary::text_stream();
  platform::Stream& index = dictionary::index_stream();
  if (!outer_) {
    if (!ok_ || text.flush()) return true;
    put_write_failure();
    return false;
  }
  bool ok = text.sync();
  if (!ok) {
    put_write_failure();
    g_abandoned[dic_] = true;
  }
  if (!g_abandoned[dic_]) {
    // The count first, the magic last: an index whose header is not whole stays provisional.
    unsigned char magic[6] = {'L', 'X', 'M', '5', '1', ' '};
    // The fingerprint of the text as this change leaves it ties the index to that text.
    ok = index.seek(dictionary::kInxRecordCountOffset, SEEK_SET) == 0 && dictionary::putlong(d.record_count, index) &&
         index.flush() && dictionary::write_text_fingerprint(index, d.slot_count) && index.flush() &&
         write_header_start(reinterpret_cast<const char*>(magic));
    if (ok) {
      dictionary::record_count_stored();
    } else {
      put_write_failure();
    }
  } else {
    index.flush();
  }
  text.unlock();
  g_changing[dic_] = false;
  return ok && !g_abandoned[dic_];
}

DictionaryChange::~DictionaryChange() { finish(); }

}  // namespace maintenance
