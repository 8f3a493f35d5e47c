#include "driver/undefined.h"

#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "commands/dispatch.h"
#include "editor/editor.h"
#include "engine/translate.h"
#include "maintenance/entries.h"
#include "output/message.h"

namespace driver {
namespace {

// M 1: the prefilled `.insert` line in the editor until the user leaves it unchanged or runs an
// `.insert`; any other command typed over it runs and the line comes back.
void ask_for_entry(const char* word) {
  output::put_messagef(output::kQuestionClass, "未定義単語： %s がありました。品詞と訳語を書き加えてください。\n",
                       word);
  for (;;) {
    base::Text4256 prompt;
    prompt.assignf(".insert %s\t", word);
    if (editor::edit_text(prompt)) commands::dispatch_command(prompt.c_str());
    if (base::wordcmp(prompt.c_str() + 1, "insert")) return;
  }
}

// M 2 and 3: the word in small letters with the part of speech "?" and no translation.
void register_undefined(const char* word) {
  base::Text256 entry;
  for (const char* p = word; *p != '\0';) {
    const std::size_t n = base::sjis_length(p);
    if (n == 1 && base::is_ascii_upper(*p)) {
      entry.push_back(base::ascii_lower(*p));
    } else if (n == 2 && base::sjis_code(p) >= 0x8260 && base::sjis_code(p) <= 0x8279) {
      const unsigned small = base::fullwidth_upper_to_lower(base::sjis_code(p));  // Ａ..Ｚ to ａ..ｚ
      const char pair[2] = {static_cast<char>(small >> 8), static_cast<char>(small & 0xFF)};
      entry.append(std::string_view(pair, 2));
    } else {
      entry.append(std::string_view(p, n));
    }
    p += n;
  }
  entry.append(" ? ");
  maintenance::insert_command(entry.c_str());
}

}  // namespace

const base::Text256& last_undefined_word() { return editor::last_undefined_word(); }

void handle_undefined_word(const char* word, base::TextBuf& part, base::TextBuf& first, base::TextBuf& second) {
  editor::remember_undefined_word(word ? word : "");
  if (word == nullptr || *word == '\0') return;
  switch (base::options().maintain) {
    case 1:
      ask_for_entry(word);
      engine::transword(word, part, first, second);  // a registered entry is used at once
      break;
    case 2:
    case 3:
      // The word stays laid out as the translator left it; the user completes the entry later.
      register_undefined(word);
      break;
    default:
      break;
  }
}

}  // namespace driver
