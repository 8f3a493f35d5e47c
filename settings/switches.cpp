#include "settings/switches.h"

#include <cstdint>

#include "base/options.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "grammar/rules.h"
#include "output/guides.h"
#include "output/message.h"
#include "output/session.h"

namespace settings {

namespace {

// A switch whose value is the character right after its letter: the digits listed in `accepted`
// stand for themselves, any other character gives `fallback`.
struct ChoiceSwitch {
  char letter;
  std::int16_t base::OptionSet::*field;
  const char* accepted;
  std::int16_t fallback;
  bool inverted;      // the field takes 1 - value (U: U0 keeps the source word)
  const char* label;  // put before the value's line; empty when the line carries its own label
  const char* lines[9];
};

constexpr ChoiceSwitch kChoices[] = {
    {.letter = 'd',
     .field = &base::OptionSet::display,
     .accepted = "0",
     .fallback = 1,
     .inverted = false,
     .label = "",
     .lines = {"訳文表示(Display): ０．ディスプレー画面には結果を表示しない。\n",
               "訳文表示(Display): １．ディスプレー画面にも結果を表示します。\n"}},
    {.letter = 'f',
     .field = &base::OptionSet::format,
     .accepted = "12345678",
     .fallback = 0,
     .inverted = false,
     .label = "出力書式(Format): ",
     .lines = {"０．訳語を下に並べる\n", "１．訳語のみ\n", "２．原語のみ\n", "３．訳語を上に並べる\n",
               "４．原語と訳語を左右に分ける\n", "５．原語、訳語、第２訳語を上から順に\n",
               "６．訳語、原語、第２訳語を上から順に\n", "７．訳語、第２訳語、原語を上から順に\n",
               "８．第２訳語のみ\n"}},
    {.letter = 'i',
     .field = &base::OptionSet::idiom,
     .accepted = "01",
     .fallback = 2,
     .inverted = false,
     .label = "慣用句の扱い(Idiom): ",
     .lines = {"０．慣用句機能　無効\n", "１．コメント表示機能で表示\n",
               "２．単語訳に慣用句訳を付加し、コメント表示機能も\n"}},
    {.letter = 'j',
     .field = &base::OptionSet::hiragana,
     .accepted = "1",
     .fallback = 0,
     .inverted = false,
     .label = "日本語のひらがな(Japanese Hiragana): ",
     .lines = {"０．単語に含まれません。\n", "１．単語を構成する文字とします。\n"}},
    {.letter = 'm',
     .field = &base::OptionSet::maintain,
     .accepted = "023",
     .fallback = 1,
     .inverted = false,
     .label = "辞書管理(Manage): ",
     .lines = {"０．未定義単語があっても、そのまま実行する。\n", "１．未定義単語は、その場で訳語を辞書登録する。\n",
               "２．未定義単語は、ユーザー辞書に自動登録する。\n",
               "３．未定義単語と派生語をユーザー辞書に自動登録する。\n"}},
    {.letter = 'n',
     .field = &base::OptionSet::natural,
     .accepted = "0",
     .fallback = 1,
     .inverted = false,
     .label = "",
     .lines = {"訳語自然化(Natural): ０．訳語をより自然にする機能わない。\n",
               "訳語自然化(Natural): １．訳語をより自然にする機能を使います。\n"}},
    {.letter = 'p',
     .field = &base::OptionSet::part,
     .accepted = "023456",
     .fallback = 1,
     .inverted = false,
     .label = "品詞出力(Part): ",
     .lines = {"０．品詞を出力しない。\n", "１．訳語[品詞]とする。\n", "２．原語[品詞]とする。\n",
               "３．原語[品詞]、訳語[品詞]とする。\n", "４．品詞~訳語とする。\n", "５．品詞~原語とする。\n",
               "６．品詞~原語、品詞~訳語とする。\n"}},
    {.letter = 's',
     .field = &base::OptionSet::separate,
     .accepted = "12",
     .fallback = 0,
     .inverted = false,
     .label = "分割位置(Separater): ",
     .lines = {"０．段落で区切る。\n", "１．改行で区切る。\n", "２．文末のピリオドで区切る。\n"}},
    {.letter = 't',
     .field = &base::OptionSet::trace_level,
     .accepted = "023",
     .fallback = 1,
     .inverted = false,
     .label = "デバック用トレース(Trace): ",
     .lines = {"０．トレースしません。\n", "１．規則変化の適用ルール番号を表示します。\n",
               "２．規則変化の様子などをトレースします。\n", "３．プログラムの進行状況をトレースします。\n"}},
    {.letter = 'u',
     .field = &base::OptionSet::undefined_keeps_source,
     .accepted = "0",
     .fallback = 1,
     .inverted = true,
     .label = "",
     .lines = {"未定義語: ０．未定義語の訳語は原語のままとする。\n", "未定義語: １．未定義語の訳語は空白とする。\n"}},
    {.letter = 'x',
     .field = &base::OptionSet::analysis_level,
     .accepted = "023",
     .fallback = 1,
     .inverted = false,
     .label = "単語解析レベル: ",
     .lines = {"０．規則活用変化、派生語の変化を１回分調べます。\n",
               "１．派生語の変化を多重に、規則活用変化を１回調べます。\n",
               "２．単語を２つまでの単語に分解して解析します。\n", "３．単語を複数の単語に分解して解析します。\n"}},
};

// The letters in the order in which they are handled.
constexpr char kLetterOrder[] = "abcdefijlmnpstux";

constexpr const char* kAssistLines[] = {
    "０．アシストは表示しません。\n",
    "１．操作ガイドと入力単語の検索表示だけします。\n",
    "２．a1に加えて、キー一覧表も表示します。（初期値）\n",
};

constexpr const char* kGuideLine = "\f.option （オプションスイッチ）     各種設定を変更します。\n";
constexpr const char* kStatusLine =
    " Asst:%d Disp.:%d Edit:%d Lim.:%d Form.:%d Maint.:%d Part:%d Sepr.:%d Udf.:%d X:%d\n";
constexpr const char* kStatusLineTraced =
    " Asst:%d Disp.:%d Edit:%d Lim.:%d Form.:%d Maint.:%d Part:%d Sepr.:%d Tr: Udf.:%d X:%d\n";

using base::is_ascii_letter;
using base::is_digit;
using base::sjis_length;

// First one-byte occurrence of `letter` in a NUL-terminated Shift-JIS text, or nullptr.
const char* find_letter(const char* p, char letter) {
  for (; *p != '\0'; p += sjis_length(p))
    if (*p == letter) return p;
  return nullptr;
}

// The last one-byte ASCII letter of the text, or nullptr.
const char* last_letter(const char* p) {
  const char* found = nullptr;
  for (; *p != '\0'; p += sjis_length(p))
    if (is_ascii_letter(*p)) found = p;
  return found;
}

// The run of decimal digits at p as a number, saturating at 32767; no digits give 0.
std::int16_t read_digits(const char* p) {
  long value = 0;
  for (; is_digit(*p); ++p) {
    value = value * 10 + (*p - '0');
    if (value > 32767) value = 32767;
  }
  return static_cast<std::int16_t>(value);
}

void report(const char* text) { output::put_message(output::kSystemClass, text); }

// A: the assist level from the next character, and the key-list delay after a ".".
void apply_assist(const char* at, bool guide) {
  unsigned value = static_cast<unsigned>(static_cast<unsigned char>(at[1])) - static_cast<unsigned>('0');
  if (value > 2) value = 2;
  report("アシストレベル(Assist): ");
  report(kAssistLines[value]);
  // While the editor runs the level is only explained: its windows are in use.
  if (!guide) output::set_assist_level(static_cast<int>(value));
  if (at[1] != '\0' && at[2] == '.') {
    std::int16_t delay = read_digits(at + 3);
    base::set_option(&base::OptionSet::keylist_delay, delay < 10 ? 10 : delay);
  }
}

// B: the translation columns of the user, technical and basic dictionaries, in that order.
void apply_columns(const char* at, bool guide) {
  if (is_digit(at[1]) && !guide) {
    // The change rules are stored by column digit, so the rules are loaded again for the new columns.
    grammar::freesyn();
    const char* p = at + 1;
    for (int dic = 0; dic < dictionary::kDictionaryCount && is_digit(*p); ++dic) {
      const auto first = static_cast<std::uint16_t>(*p++ - '0');
      // A dictionary given one digit keeps its second column.
      const bool second_given = is_digit(*p);
      const auto second = second_given ? static_cast<std::uint16_t>(*p++ - '0')
                                       : dictionary::dictionary_state(dic).second_translation_column;
      dictionary::set_translation_columns(dic, first, second);
      if (!second_given) break;
    }
    grammar::loadsyn();
  }
  report("バイリンガル（Bilingal）: ");
  for (int dic = 0; dic < dictionary::kDictionaryCount; ++dic) {
    const dictionary::DictionaryState& state = dictionary::dictionary_state(dic);
    output::put_messagef(output::kSystemClass, dic + 1 < dictionary::kDictionaryCount ? "%d%d " : "%d%d\n",
                         state.translation_column, state.second_translation_column);
  }
}

void apply_comment_interval(const char* at, bool guide) {
  std::int16_t value = read_digits(at + 1);
  if (!guide) base::set_option(&base::OptionSet::comment_interval, value);
  output::put_messagef(output::kSystemClass, "コメントの表示間隔(Comment): %d\n", base::options().comment_interval);
}

void apply_edit(const char* at, bool guide) {
  std::int16_t value = at[1] == '0' ? 0 : 1;
  if (value == 1) {
    report("入力編集(Edit): １．入力原稿を修正編集してから翻訳します。\n");
  } else if (!output::source_is_keyboard()) {
    report("入力編集(Edit): ０．入力原稿を直ちに翻訳します。\n");
  } else {
    // Keyboard input always goes through the line editor.
    report("入力編集(Edit):　コンソールからの原文入力では、０にできません。\n");
    value = 1;
  }
  if (!guide) base::set_option(&base::OptionSet::edit, value);
}

void apply_length(const char* at, bool guide) {
  std::int16_t value = read_digits(at + 1);
  if (value == 0) value = 78;
  if (value < 20) value = 20;
  if (value > 255) value = 255;
  output::put_messagef(output::kSystemClass, "１行長さ(Length): %d 文字\n", value);
  if (!guide) base::set_option(&base::OptionSet::line_length, value);
}

void apply_choice(const ChoiceSwitch& sw, const char* at, bool guide) {
  char next = at[1];
  std::int16_t value = sw.fallback;
  if (next != '\0' && find_letter(sw.accepted, next) != nullptr) value = static_cast<std::int16_t>(next - '0');
  if (sw.label[0] != '\0') report(sw.label);
  report(sw.lines[value]);
  if (!guide) base::set_option(sw.field, sw.inverted ? static_cast<std::int16_t>(1 - value) : value);
}

void apply_letter(char letter, const char* at, bool guide) {
  switch (letter) {
    case 'a':
      apply_assist(at, guide);
      return;
    case 'b':
      apply_columns(at, guide);
      return;
    case 'c':
      apply_comment_interval(at, guide);
      return;
    case 'e':
      apply_edit(at, guide);
      return;
    case 'l':
      apply_length(at, guide);
      return;
    default:
      break;
  }
  for (const ChoiceSwitch& sw : kChoices)
    if (sw.letter == letter) apply_choice(sw, at, guide);
}

void put_status_line() {
  const base::OptionSet& o = base::options();
  output::put_messagef(output::kGuideClass, o.trace_level != 0 ? kStatusLineTraced : kStatusLine, o.assist_level,
                       o.display, o.edit, o.line_length, o.format, o.maintain, o.part, o.separate,
                       o.undefined_keeps_source, o.analysis_level);
}

// Under format 4 line_length holds one column's width; these give the full line length and back.
void widen_line_length() {
  const base::OptionSet& o = base::options();
  if (o.format == 4) base::set_option(&base::OptionSet::line_length, static_cast<std::int16_t>(2 * o.line_length + 9));
}
void narrow_line_length() {
  const base::OptionSet& o = base::options();
  if (o.format == 4)
    base::set_option(&base::OptionSet::line_length, static_cast<std::int16_t>((o.line_length - 9) / 2));
}

}  // namespace

void apply_options(base::TextBuf& text) {
  const bool guide = output::guide_mode();
  widen_line_length();

  char* start = text.data();
  base::Text256 explained;
  if (guide) {
    output::put_message(output::kGuideClass, kGuideLine);
    // Only the switch being typed is explained. The caller's text (the editor's line) keeps its
    // case: the explanation works on a copy.
    const char* last = last_letter(text.c_str());
    explained.assign(last != nullptr ? last : text.c_str());
    start = explained.data();
  }

  if (*start == '\0') {
    put_status_line();
    if (!guide) output::hold_guide_rows();
    narrow_line_length();
    return;
  }

  base::ascii_lower_text(start);
  // A letter that is no switch is named, once, rather than passed over in silence. Q, H and ? are
  // the command line's own (quiet, usage).
  if (!guide) {
    base::Text<32> refused;
    for (const char* p = start; *p != '\0'; p += sjis_length(p))
      if (is_ascii_letter(*p) && find_letter(kLetterOrder, *p) == nullptr && *p != 'q' && *p != 'h' &&
          find_letter(refused.c_str(), *p) == nullptr && refused.size() + 1 < refused.capacity())
        refused.push_back(*p);
    for (const char* p = refused.c_str(); *p != '\0'; ++p)
      output::put_messagef(output::kErrorClass, "  ## %c というオプションスイッチはありません。##\n",
                           base::ascii_upper(*p));
  }
  for (const char* letter = kLetterOrder; *letter != '\0'; ++letter) {
    const char* at = find_letter(start, *letter);
    if (at != nullptr) apply_letter(*letter, at, guide);
  }

  narrow_line_length();
  if (!guide) report("\n");
}

void apply_options(std::string_view text) {
  base::Text256 copy(text);
  apply_options(copy);
}

}  // namespace settings
