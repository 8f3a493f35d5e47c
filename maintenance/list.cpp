#include "maintenance/list.h"

#include <cstdio>
#include <cstring>

#include "base/charclass.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "dictionary/records.h"
#include "engine/translate.h"
#include "maintenance/entries.h"
#include "output/message.h"
#include "output/session.h"

namespace maintenance {

namespace {

// Indexed by dictionary number, so the order must stay user, technical, basic; the printed number
// is the index plus one.
constexpr const char* kHeadings[dictionary::kDictionaryCount] = {"1)ユーザー辞書：\n", "2)専門用語辞書：\n",
                                                                 "3)基　本　辞書：\n"};

// Reads the whole record at `offset` of the current dictionary and shows it with a line feed.
void show_record(std::uint32_t offset) {
  platform::Stream& text = dictionary::text_stream();
  base::Text<dictionary::kRecordBufferSize + 1> record;
  text.seek(offset, SEEK_SET);
  dictionary::getrecline(record, dictionary::kRecordBufferSize, text, dictionary::kRecordMode);
  record.push_back('\n');
  output::put_message(output::kSystemClass, record.c_str());
}

}  // namespace

int listdic(int dic, const char* heading, const char* text) {
  dictionary::set_current_dictionary(dic);
  if (!dictionary::current_dictionary().is_open()) return 0;
  if (std::strchr(text, '+') != nullptr && findentry(text)) {
    output::put_message(output::kSystemClass, heading);
    show_record(dictionary::record_offset());
    return 1;
  }
  const char* cursor = text;
  base::Text257 first;
  base::getword(first, cursor);
  if (!dictionary::setinx(first.c_str())) return 0;
  int shown = 0;
  for (int t; (t = dictionary::nextinx(first.c_str())) != 0;) {
    // Deleted slots and records with nothing after their first word are passed over.
    if (t != ' ' && t != '+') continue;
    if (!shown) output::put_message(output::kSystemClass, heading);
    shown = 1;
    show_record(dictionary::record_offset());
  }
  return shown;
}

void list_command(const char* argument) {
  if (output::guide_mode()) {
    output::put_message(output::kGuideClass, "\f.list (単語) 　　.list （単語）+（単語）...\n");
    output::put_message(output::kGuideClass, "使用中のそれぞれの辞書での単語や熟語の登録状況を調べます。\n");
    return;
  }
  // The text ends at the first blank: a word, or words joined by "+".
  base::Text256 text;
  base::gettoken(text, argument);
  if (text.empty()) {
    output::put_message(output::kErrorClass, "  単語を指定してください。\n");
    return;
  }
  int shown = 0;
  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic)
    shown |= listdic(dic, kHeadings[dic], text.c_str());
  if (shown) {
    output::put_message(output::kSystemClass, "\n");
    return;
  }
  base::Text256 part, first, second;
  if (engine::transword(text.c_str(), part, first, second)) {
    output::put_messagef(output::kSystemClass, "  活用　変化語： %s %s %s %s\n\n", text.c_str(), part.c_str(),
                         first.c_str(), second.c_str());
  } else {
    output::put_messagef(output::kErrorClass, "  %s は辞書登録されていません。\n\n", text.c_str());
  }
}

}  // namespace maintenance
