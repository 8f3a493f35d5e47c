// Whole-document benchmark: a generated English text of 100,000 words translated by the real
// program against a generated chain of three dictionaries (200,000 records in all, with a rule file
// of suffix and prefix rules and translation change rules), results to a file, quietly; and in the
// same run `hunspell -d en_US -s` stemming the same tokens. Prints the words per second of both,
// their ratio, and the peak private memory (heap and anonymous mappings, sampled from
// /proc/PID/smaps_rollup) of both processes.
//
//   document_bench generate DIR          writes the dictionaries, the document and the token list
//   document_bench run LEXIMO DIR [N]    times N runs of each (best run counts); DIR as generated
//   document_bench chain LEXIMO CHAIN DOC TOKENS WORK [N [SDCV_DIR]]
//                                        the same comparison on a given chain (a name the program
//                                        finds in its dictionary directory), document and token
//                                        list, writing into WORK; with SDCV_DIR also `sdcv -n -e`
//                                        looking up the same tokens (given as its arguments) exactly
//                                        in the StarDict dictionaries of that directory. Start-up with valid indexes is
//                                        timed over 4N runs of an empty document (best and median).
//
// bench/compare.sh drives generate and run and adds the profile; bench/compare_large.sh drives
// chain with the large dictionary.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Number of tokens make_document produces, exactly one per turn of its loop. It is also the
// default word count in report, so the words per second printed by run_all hold only for a
// document generated with the same value; after changing it, generate again before running.
constexpr std::uint32_t kWords = 100000;
// The three record counts are totals that include the hand-written entries: write_fillers tops
// each dictionary up to its count. For the user dictionary, 3 listed words leave 4997 fillers. A
// count must stay at or above the listed entries, because the subtraction is unsigned and would
// wrap to a huge filler count.
constexpr std::uint32_t kUserRecords = 5000;
constexpr std::uint32_t kTechnicalRecords = 35000;
constexpr std::uint32_t kBasicRecords = 160000;

// ---------------------------------------------------------------------------------------------
// Vocabulary. Forms are listed as written in text, base form first; "!" marks an irregular form,
// which the dictionary holds as a reference entry to the base form (the rules cannot derive it).

struct Word {
  // Space-separated, and split must find at least one form, since callers take element 0 without a
  // check. Only the base form and the "!" forms reach a dictionary file; the unmarked ones appear
  // in the document alone, so looking them up needs the rules. For "go goes !went going !gone" the
  // dictionary gets go, went and gone.
  const char* forms;
  // Written into the part-of-speech field as it stands. A reference entry repeats it after an
  // equals sign, so "went" is stored with "=v". It may hold more than one letter, as "cr" does for
  // "that".
  const char* part;
  const char* first;   // first translation
  // Never leave this null: write_entry streams it straight to the file, and the underscore is what
  // keeps the field present in the line.
  const char* second;  // second translation, "_" for none
};

// Function words: the bulk of running text.
constexpr Word kFunctionWords[] = {
    {.forms = "the", .part = "r", .first = "その", .second = "_"},
    {.forms = "of", .part = "p", .first = "の", .second = "_"},
    {.forms = "and", .part = "c", .first = "そして", .second = "と"},
    {.forms = "to", .part = "p", .first = "へ", .second = "に"},
    {.forms = "a", .part = "r", .first = "ある", .second = "一つの"},
    {.forms = "in", .part = "p", .first = "の中で", .second = "に"},
    {.forms = "is", .part = "v", .first = "である", .second = "です"},
    {.forms = "that", .part = "cr", .first = "それ", .second = "ということ"},
    {.forms = "it", .part = "n", .first = "それ", .second = "_"},
    {.forms = "for", .part = "p", .first = "のために", .second = "_"},
    {.forms = "was", .part = "v", .first = "であった", .second = "でした"},
    {.forms = "on", .part = "p", .first = "の上に", .second = "に"},
    {.forms = "are", .part = "v", .first = "である", .second = "です"},
    {.forms = "as", .part = "pc", .first = "として", .second = "のように"},
    {.forms = "with", .part = "p", .first = "と共に", .second = "で"},
    {.forms = "he", .part = "n", .first = "彼", .second = "_"},
    {.forms = "they", .part = "n", .first = "彼ら", .second = "_"},
    {.forms = "at", .part = "p", .first = "で", .second = "に"},
    {.forms = "be", .part = "v", .first = "である", .second = "いる"},
    {.forms = "this", .part = "r", .first = "この", .second = "これ"},
    {.forms = "from", .part = "p", .first = "から", .second = "_"},
    {.forms = "by", .part = "p", .first = "によって", .second = "のそばに"},
    {.forms = "or", .part = "c", .first = "または", .second = "_"},
    {.forms = "have", .part = "v", .first = "持つ", .second = "している"},
    {.forms = "had", .part = "v", .first = "持っていた", .second = "していた"},
    {.forms = "not", .part = "d", .first = "ない", .second = "_"},
    {.forms = "but", .part = "c", .first = "しかし", .second = "_"},
    {.forms = "what", .part = "n", .first = "何", .second = "_"},
    {.forms = "all", .part = "r", .first = "すべての", .second = "_"},
    {.forms = "were", .part = "v", .first = "であった", .second = "でした"},
    {.forms = "we", .part = "n", .first = "私たち", .second = "_"},
    {.forms = "when", .part = "c", .first = "いつ", .second = "時"},
    {.forms = "there", .part = "d", .first = "そこに", .second = "_"},
    {.forms = "can", .part = "x", .first = "できる", .second = "_"},
    {.forms = "an", .part = "r", .first = "ある", .second = "一つの"},
    {.forms = "which", .part = "n", .first = "どれ", .second = "_"},
    {.forms = "their", .part = "r", .first = "彼らの", .second = "_"},
    {.forms = "if", .part = "c", .first = "もし", .second = "_"},
    {.forms = "do", .part = "v", .first = "する", .second = "_"},
    {.forms = "will", .part = "x", .first = "だろう", .second = "_"},
    {.forms = "each", .part = "r", .first = "それぞれの", .second = "_"},
    {.forms = "about", .part = "p", .first = "について", .second = "_"},
    {.forms = "how", .part = "d", .first = "どのように", .second = "_"},
    {.forms = "up", .part = "d", .first = "上へ", .second = "_"},
    {.forms = "out", .part = "d", .first = "外へ", .second = "_"},
    {.forms = "them", .part = "n", .first = "彼らを", .second = "_"},
    {.forms = "then", .part = "d", .first = "それから", .second = "_"},
    {.forms = "she", .part = "n", .first = "彼女", .second = "_"},
    {.forms = "many", .part = "r", .first = "多くの", .second = "_"},
    {.forms = "some", .part = "r", .first = "いくつかの", .second = "_"},
    {.forms = "so", .part = "d", .first = "それで", .second = "_"},
    {.forms = "these", .part = "r", .first = "これらの", .second = "_"},
    {.forms = "would", .part = "x", .first = "だろう", .second = "_"},
    {.forms = "other", .part = "r", .first = "他の", .second = "_"},
    {.forms = "into", .part = "p", .first = "の中へ", .second = "_"},
    {.forms = "has", .part = "v", .first = "持つ", .second = "している"},
    {.forms = "more", .part = "d", .first = "もっと", .second = "_"},
    {.forms = "her", .part = "r", .first = "彼女の", .second = "_"},
    {.forms = "two", .part = "r", .first = "二つの", .second = "_"},
    {.forms = "like", .part = "p", .first = "のような", .second = "_"},
    {.forms = "him", .part = "n", .first = "彼を", .second = "_"},
    {.forms = "see", .part = "v", .first = "見る", .second = "_"},
    {.forms = "no", .part = "r", .first = "ない", .second = "_"},
    {.forms = "could", .part = "x", .first = "できた", .second = "_"},
    {.forms = "than", .part = "c", .first = "よりも", .second = "_"},
    {.forms = "been", .part = "v", .first = "であった", .second = "_"},
    {.forms = "who", .part = "n", .first = "誰", .second = "_"},
    {.forms = "its", .part = "r", .first = "その", .second = "_"},
    {.forms = "now", .part = "d", .first = "今", .second = "_"},
    {.forms = "my", .part = "r", .first = "私の", .second = "_"},
    {.forms = "over", .part = "p", .first = "の上に", .second = "_"},
    {.forms = "down", .part = "d", .first = "下へ", .second = "_"},
    {.forms = "only", .part = "d", .first = "だけ", .second = "_"},
    {.forms = "also", .part = "d", .first = "もまた", .second = "_"},
    {.forms = "after", .part = "p", .first = "の後に", .second = "_"},
    {.forms = "our", .part = "r", .first = "私たちの", .second = "_"},
    {.forms = "any", .part = "r", .first = "どんな", .second = "_"},
    {.forms = "very", .part = "d", .first = "とても", .second = "_"},
    {.forms = "through", .part = "p", .first = "を通して", .second = "_"},
    {.forms = "where", .part = "d", .first = "どこに", .second = "_"},
    {.forms = "most", .part = "d", .first = "最も", .second = "_"},
    {.forms = "before", .part = "p", .first = "の前に", .second = "_"},
    {.forms = "must", .part = "x", .first = "ねばならない", .second = "_"},
    {.forms = "between", .part = "p", .first = "の間に", .second = "_"},
    {.forms = "under", .part = "p", .first = "の下に", .second = "_"},
    {.forms = "while", .part = "c", .first = "の間", .second = "_"},
    {.forms = "should", .part = "x", .first = "べきだ", .second = "_"},
    {.forms = "because", .part = "c", .first = "なぜなら", .second = "_"},
    {.forms = "every", .part = "r", .first = "すべての", .second = "_"},
    {.forms = "without", .part = "p", .first = "なしに", .second = "_"},
    {.forms = "again", .part = "d", .first = "再び", .second = "_"},
    {.forms = "still", .part = "d", .first = "まだ", .second = "_"},
    {.forms = "never", .part = "d", .first = "決して", .second = "_"},
    {.forms = "upon", .part = "p", .first = "の上に", .second = "_"},
    {.forms = "whether", .part = "c", .first = "かどうか", .second = "_"},
    {.forms = "against", .part = "p", .first = "に反対して", .second = "_"},
    {.forms = "those", .part = "r", .first = "それらの", .second = "_"},
    {.forms = "such", .part = "r", .first = "そのような", .second = "_"},
};

// The order matters, since skewed favours low indexes: the regular verbs at the front turn up in
// the text far more often than the irregular ones towards the end. A past form equal to the base,
// as in "read reads read reading", needs no "!" because the base entry already covers it. A base
// may be listed twice with different translations, as "govern" is, and then yields two entries.
constexpr Word kVerbs[] = {
    // base, third person, past, present participle[, past participle]
    {.forms = "walk walks walked walking", .part = "v", .first = "歩く", .second = "歩行する"},
    {.forms = "work works worked working", .part = "v", .first = "働く", .second = "作動する"},
    {.forms = "look looks looked looking", .part = "v", .first = "見る", .second = "_"},
    {.forms = "call calls called calling", .part = "v", .first = "呼ぶ", .second = "_"},
    {.forms = "ask asks asked asking", .part = "v", .first = "尋ねる", .second = "_"},
    {.forms = "need needs needed needing", .part = "v", .first = "必要とする", .second = "_"},
    {.forms = "seem seems seemed seeming", .part = "v", .first = "思われる", .second = "_"},
    {.forms = "help helps helped helping", .part = "v", .first = "助ける", .second = "手伝う"},
    {.forms = "turn turns turned turning", .part = "v", .first = "回す", .second = "曲がる"},
    {.forms = "start starts started starting", .part = "v", .first = "始める", .second = "_"},
    {.forms = "show shows showed showing", .part = "v", .first = "示す", .second = "見せる"},
    {.forms = "play plays played playing", .part = "v", .first = "遊ぶ", .second = "演奏する"},
    {.forms = "move moves moved moving", .part = "v", .first = "動かす", .second = "動く"},
    {.forms = "live lives lived living", .part = "v", .first = "住む", .second = "生きる"},
    {.forms = "believe believes believed believing", .part = "v", .first = "信じる", .second = "_"},
    {.forms = "happen happens happened happening", .part = "v", .first = "起こる", .second = "_"},
    {.forms = "include includes included including", .part = "v", .first = "含む", .second = "_"},
    {.forms = "continue continues continued continuing", .part = "v", .first = "続ける", .second = "_"},
    {.forms = "change changes changed changing", .part = "v", .first = "変える", .second = "変わる"},
    {.forms = "follow follows followed following", .part = "v", .first = "従う", .second = "続く"},
    {.forms = "stop stops stopped stopping", .part = "v", .first = "止める", .second = "止まる"},
    {.forms = "create creates created creating", .part = "v", .first = "創造する", .second = "作る"},
    {.forms = "open opens opened opening", .part = "v", .first = "開く", .second = "開ける"},
    {.forms = "add adds added adding", .part = "v", .first = "加える", .second = "_"},
    {.forms = "allow allows allowed allowing", .part = "v", .first = "許す", .second = "_"},
    {.forms = "offer offers offered offering", .part = "v", .first = "申し出る", .second = "提供する"},
    {.forms = "remember remembers remembered remembering", .part = "v", .first = "覚えている", .second = "_"},
    {.forms = "love loves loved loving", .part = "v", .first = "愛する", .second = "_"},
    {.forms = "consider considers considered considering", .part = "v", .first = "考える", .second = "_"},
    {.forms = "appear appears appeared appearing", .part = "v", .first = "現れる", .second = "_"},
    {.forms = "wait waits waited waiting", .part = "v", .first = "待つ", .second = "_"},
    {.forms = "serve serves served serving", .part = "v", .first = "仕える", .second = "出す"},
    {.forms = "die dies died dying", .part = "v", .first = "死ぬ", .second = "_"},
    {.forms = "expect expects expected expecting", .part = "v", .first = "期待する", .second = "_"},
    {.forms = "stay stays stayed staying", .part = "v", .first = "留まる", .second = "泊まる"},
    {.forms = "reach reaches reached reaching", .part = "v", .first = "届く", .second = "達する"},
    {.forms = "raise raises raised raising", .part = "v", .first = "上げる", .second = "育てる"},
    {.forms = "pass passes passed passing", .part = "v", .first = "通る", .second = "渡す"},
    {.forms = "report reports reported reporting", .part = "v", .first = "報告する", .second = "_"},
    {.forms = "decide decides decided deciding", .part = "v", .first = "決める", .second = "_"},
    {.forms = "pull pulls pulled pulling", .part = "v", .first = "引く", .second = "_"},
    {.forms = "carry carries carried carrying", .part = "v", .first = "運ぶ", .second = "_"},
    {.forms = "try tries tried trying", .part = "v", .first = "試す", .second = "努める"},
    {.forms = "study studies studied studying", .part = "v", .first = "勉強する", .second = "研究する"},
    {.forms = "plan plans planned planning", .part = "v", .first = "計画する", .second = "_"},
    {.forms = "drop drops dropped dropping", .part = "v", .first = "落とす", .second = "_"},
    {.forms = "watch watches watched watching", .part = "v", .first = "見守る", .second = "見る"},
    {.forms = "touch touches touched touching", .part = "v", .first = "触れる", .second = "_"},
    {.forms = "fix fixes fixed fixing", .part = "v", .first = "直す", .second = "固定する"},
    {.forms = "use uses used using", .part = "v", .first = "使う", .second = "_"},
    {.forms = "hope hopes hoped hoping", .part = "v", .first = "望む", .second = "_"},
    {.forms = "act acts acted acting", .part = "v", .first = "行動する", .second = "演じる"},
    {.forms = "inform informs informed informing", .part = "v", .first = "知らせる", .second = "_"},
    {.forms = "develop develops developed developing", .part = "v", .first = "発達させる", .second = "開発する"},
    {.forms = "govern governs governed governing", .part = "v", .first = "統治する", .second = "_"},
    {.forms = "agree agrees agreed agreeing", .part = "v", .first = "同意する", .second = "_"},
    {.forms = "govern governs governed governing", .part = "v", .first = "治める", .second = "_"},
    {.forms = "go goes !went going !gone", .part = "v", .first = "行く", .second = "_"},
    {.forms = "take takes !took taking !taken", .part = "v", .first = "取る", .second = "連れて行く"},
    {.forms = "make makes !made making", .part = "v", .first = "作る", .second = "させる"},
    {.forms = "come comes !came coming", .part = "v", .first = "来る", .second = "_"},
    {.forms = "know knows !knew knowing !known", .part = "v", .first = "知る", .second = "知っている"},
    {.forms = "think thinks !thought thinking", .part = "v", .first = "思う", .second = "考える"},
    {.forms = "give gives !gave giving !given", .part = "v", .first = "与える", .second = "_"},
    {.forms = "find finds !found finding", .part = "v", .first = "見つける", .second = "_"},
    {.forms = "tell tells !told telling", .part = "v", .first = "話す", .second = "教える"},
    {.forms = "become becomes !became becoming", .part = "v", .first = "なる", .second = "_"},
    {.forms = "leave leaves !left leaving", .part = "v", .first = "去る", .second = "残す"},
    {.forms = "feel feels !felt feeling", .part = "v", .first = "感じる", .second = "_"},
    {.forms = "bring brings !brought bringing", .part = "v", .first = "持ってくる", .second = "_"},
    {.forms = "begin begins !began beginning !begun", .part = "v", .first = "始める", .second = "始まる"},
    {.forms = "keep keeps !kept keeping", .part = "v", .first = "保つ", .second = "_"},
    {.forms = "hold holds !held holding", .part = "v", .first = "持つ", .second = "開催する"},
    {.forms = "write writes !wrote writing !written", .part = "v", .first = "書く", .second = "_"},
    {.forms = "stand stands !stood standing", .part = "v", .first = "立つ", .second = "_"},
    {.forms = "hear hears !heard hearing", .part = "v", .first = "聞く", .second = "_"},
    {.forms = "mean means !meant meaning", .part = "v", .first = "意味する", .second = "_"},
    {.forms = "meet meets !met meeting", .part = "v", .first = "会う", .second = "_"},
    {.forms = "run runs !ran running", .part = "v", .first = "走る", .second = "経営する"},
    {.forms = "speak speaks !spoke speaking !spoken", .part = "v", .first = "話す", .second = "_"},
    {.forms = "read reads read reading", .part = "v", .first = "読む", .second = "_"},
    {.forms = "grow grows !grew growing !grown", .part = "v", .first = "成長する", .second = "育てる"},
    {.forms = "lose loses !lost losing", .part = "v", .first = "失う", .second = "負ける"},
    {.forms = "fall falls !fell falling !fallen", .part = "v", .first = "落ちる", .second = "_"},
    {.forms = "send sends !sent sending", .part = "v", .first = "送る", .second = "_"},
    {.forms = "build builds !built building", .part = "v", .first = "建てる", .second = "築く"},
    {.forms = "understand understands !understood understanding", .part = "v", .first = "理解する", .second = "_"},
    {.forms = "draw draws !drew drawing !drawn", .part = "v", .first = "描く", .second = "引く"},
    {.forms = "break breaks !broke breaking !broken", .part = "v", .first = "壊す", .second = "破る"},
    {.forms = "spend spends !spent spending", .part = "v", .first = "費やす", .second = "過ごす"},
    {.forms = "win wins !won winning", .part = "v", .first = "勝つ", .second = "_"},
    {.forms = "teach teaches !taught teaching", .part = "v", .first = "教える", .second = "_"},
    {.forms = "buy buys !bought buying", .part = "v", .first = "買う", .second = "_"},
    {.forms = "sit sits !sat sitting", .part = "v", .first = "座る", .second = "_"},
};

// The document uses only the first two forms of a row. Nouns without a plural of their own repeat
// the singular, as "money money" does, so that the plural choice still yields a word. "!lives"
// marks a plural that gets its own reference entry, while "families" is left to the rules.
constexpr Word kNouns[] = {
    // singular, plural
    {.forms = "time times", .part = "n", .first = "時間", .second = "回"},
    {.forms = "year years", .part = "n", .first = "年", .second = "_"},
    {.forms = "way ways", .part = "n", .first = "道", .second = "方法"},
    {.forms = "day days", .part = "n", .first = "日", .second = "_"},
    {.forms = "thing things", .part = "n", .first = "物", .second = "事"},
    {.forms = "world worlds", .part = "n", .first = "世界", .second = "_"},
    {.forms = "life !lives", .part = "n", .first = "生活", .second = "生命"},
    {.forms = "hand hands", .part = "n", .first = "手", .second = "_"},
    {.forms = "part parts", .part = "n", .first = "部分", .second = "役"},
    {.forms = "child !children", .part = "n", .first = "子供", .second = "_"},
    {.forms = "eye eyes", .part = "n", .first = "目", .second = "_"},
    {.forms = "woman !women", .part = "n", .first = "女性", .second = "_"},
    {.forms = "place places", .part = "n", .first = "場所", .second = "_"},
    {.forms = "week weeks", .part = "n", .first = "週", .second = "_"},
    {.forms = "case cases", .part = "n", .first = "場合", .second = "事件"},
    {.forms = "point points", .part = "n", .first = "点", .second = "要点"},
    {.forms = "government governments", .part = "n", .first = "政府", .second = "_"},
    {.forms = "company companies", .part = "n", .first = "会社", .second = "仲間"},
    {.forms = "number numbers", .part = "n", .first = "数", .second = "番号"},
    {.forms = "group groups", .part = "n", .first = "集団", .second = "_"},
    {.forms = "problem problems", .part = "n", .first = "問題", .second = "_"},
    {.forms = "fact facts", .part = "n", .first = "事実", .second = "_"},
    {.forms = "man !men", .part = "n", .first = "男", .second = "人間"},
    {.forms = "house houses", .part = "n", .first = "家", .second = "_"},
    {.forms = "country countries", .part = "n", .first = "国", .second = "田舎"},
    {.forms = "city cities", .part = "n", .first = "都市", .second = "_"},
    {.forms = "question questions", .part = "n", .first = "質問", .second = "問題"},
    {.forms = "family families", .part = "n", .first = "家族", .second = "_"},
    {.forms = "system systems", .part = "n", .first = "体系", .second = "制度"},
    {.forms = "program programs", .part = "n", .first = "計画", .second = "番組"},
    {.forms = "story stories", .part = "n", .first = "物語", .second = "_"},
    {.forms = "word words", .part = "n", .first = "単語", .second = "言葉"},
    {.forms = "book books", .part = "n", .first = "本", .second = "_"},
    {.forms = "student students", .part = "n", .first = "学生", .second = "_"},
    {.forms = "school schools", .part = "n", .first = "学校", .second = "_"},
    {.forms = "state states", .part = "n", .first = "状態", .second = "州"},
    {.forms = "night nights", .part = "n", .first = "夜", .second = "_"},
    {.forms = "area areas", .part = "n", .first = "地域", .second = "面積"},
    {.forms = "money money", .part = "n", .first = "金", .second = "_"},
    {.forms = "water waters", .part = "n", .first = "水", .second = "_"},
    {.forms = "room rooms", .part = "n", .first = "部屋", .second = "余地"},
    {.forms = "mother mothers", .part = "n", .first = "母", .second = "_"},
    {.forms = "father fathers", .part = "n", .first = "父", .second = "_"},
    {.forms = "friend friends", .part = "n", .first = "友達", .second = "_"},
    {.forms = "power powers", .part = "n", .first = "力", .second = "権力"},
    {.forms = "hour hours", .part = "n", .first = "時間", .second = "_"},
    {.forms = "game games", .part = "n", .first = "試合", .second = "遊び"},
    {.forms = "line lines", .part = "n", .first = "線", .second = "行"},
    {.forms = "end ends", .part = "n", .first = "終わり", .second = "目的"},
    {.forms = "member members", .part = "n", .first = "会員", .second = "_"},
    {.forms = "law laws", .part = "n", .first = "法律", .second = "_"},
    {.forms = "car cars", .part = "n", .first = "車", .second = "_"},
    {.forms = "name names", .part = "n", .first = "名前", .second = "_"},
    {.forms = "president presidents", .part = "n", .first = "大統領", .second = "社長"},
    {.forms = "team teams", .part = "n", .first = "チーム", .second = "_"},
    {.forms = "minute minutes", .part = "n", .first = "分", .second = "_"},
    {.forms = "idea ideas", .part = "n", .first = "考え", .second = "_"},
    {.forms = "body bodies", .part = "n", .first = "体", .second = "団体"},
    {.forms = "information information", .part = "n", .first = "情報", .second = "_"},
    {.forms = "face faces", .part = "n", .first = "顔", .second = "_"},
    {.forms = "office offices", .part = "n", .first = "事務所", .second = "職務"},
    {.forms = "door doors", .part = "n", .first = "戸", .second = "_"},
    {.forms = "health health", .part = "n", .first = "健康", .second = "_"},
    {.forms = "person persons", .part = "n", .first = "人", .second = "_"},
    {.forms = "art arts", .part = "n", .first = "芸術", .second = "技術"},
    {.forms = "war wars", .part = "n", .first = "戦争", .second = "_"},
    {.forms = "history histories", .part = "n", .first = "歴史", .second = "_"},
    {.forms = "party parties", .part = "n", .first = "政党", .second = "会"},
    {.forms = "result results", .part = "n", .first = "結果", .second = "_"},
    {.forms = "morning mornings", .part = "n", .first = "朝", .second = "_"},
    {.forms = "reason reasons", .part = "n", .first = "理由", .second = "理性"},
    {.forms = "research research", .part = "n", .first = "研究", .second = "_"},
    {.forms = "moment moments", .part = "n", .first = "瞬間", .second = "_"},
    {.forms = "air air", .part = "n", .first = "空気", .second = "_"},
    {.forms = "teacher teachers", .part = "n", .first = "教師", .second = "_"},
    {.forms = "force forces", .part = "n", .first = "力", .second = "軍隊"},
    {.forms = "education education", .part = "n", .first = "教育", .second = "_"},
    {.forms = "foot !feet", .part = "n", .first = "足", .second = "_"},
    {.forms = "boy boys", .part = "n", .first = "少年", .second = "_"},
    {.forms = "age ages", .part = "n", .first = "年齢", .second = "時代"},
    {.forms = "policy policies", .part = "n", .first = "政策", .second = "方針"},
    {.forms = "process processes", .part = "n", .first = "過程", .second = "_"},
    {.forms = "music music", .part = "n", .first = "音楽", .second = "_"},
    {.forms = "market markets", .part = "n", .first = "市場", .second = "_"},
    {.forms = "sense senses", .part = "n", .first = "感覚", .second = "意味"},
    {.forms = "nation nations", .part = "n", .first = "国家", .second = "国民"},
    {.forms = "box boxes", .part = "n", .first = "箱", .second = "_"},
    {.forms = "church churches", .part = "n", .first = "教会", .second = "_"},
    {.forms = "leaf !leaves", .part = "n", .first = "葉", .second = "_"},
    {.forms = "knife !knives", .part = "n", .first = "ナイフ", .second = "_"},
    {.forms = "field fields", .part = "n", .first = "畑", .second = "分野"},
    {.forms = "office offices", .part = "n", .first = "役所", .second = "_"},
    {.forms = "address addresses", .part = "n", .first = "演説", .second = "住所"},
    {.forms = "contest contests", .part = "n", .first = "競争", .second = "_"},
    {.forms = "occasion occasions", .part = "n", .first = "機会", .second = "場合"},
    {.forms = "attention attention", .part = "n", .first = "注意", .second = "_"},
    {.forms = "energy energies", .part = "n", .first = "精力", .second = "エネルギー"},
    {.forms = "hope hopes", .part = "n", .first = "希望", .second = "_"},
    {.forms = "union unions", .part = "n", .first = "連合", .second = "組合"},
    {.forms = "agent agents", .part = "n", .first = "代理人", .second = "_"},
    {.forms = "care care", .part = "n", .first = "世話", .second = "注意"},
    {.forms = "order orders", .part = "n", .first = "順序", .second = "命令"},
    {.forms = "data data", .part = "n", .first = "データ", .second = "_"},
    {.forms = "file files", .part = "n", .first = "ファイル", .second = "書類"},
    {.forms = "network networks", .part = "n", .first = "網", .second = "_"},
    {.forms = "computer computers", .part = "n", .first = "計算機", .second = "_"},
    {.forms = "memory memories", .part = "n", .first = "記憶", .second = "_"},
};

// Rows differ in length, so a position past the base has no fixed meaning: the second form is
// "happier" for happy but "unimportant" for important. The document therefore draws from however
// many forms the row has. An irregular row such as "good !better !best !well goodness" gives four
// dictionary lines: good, better, best and well.
constexpr Word kAdjectives[] = {
    // base, comparative, superlative, then derived words that the rules reach
    {.forms = "happy happier happiest happily happiness unhappy unhappiness",
     .part = "a",
     .first = "幸せな",
     .second = "_"},
    {.forms = "good !better !best !well goodness", .part = "a", .first = "良い", .second = "上手な"},
    {.forms = "new newer newest newly newness", .part = "a", .first = "新しい", .second = "_"},
    {.forms = "great greater greatest greatly greatness", .part = "a", .first = "偉大な", .second = "大きな"},
    {.forms = "little !less !least", .part = "a", .first = "小さい", .second = "少しの"},
    {.forms = "old older oldest", .part = "a", .first = "古い", .second = "年取った"},
    {.forms = "big bigger biggest", .part = "a", .first = "大きい", .second = "_"},
    {.forms = "high higher highest highly", .part = "a", .first = "高い", .second = "_"},
    {.forms = "small smaller smallest", .part = "a", .first = "小さい", .second = "_"},
    {.forms = "large larger largest largely", .part = "a", .first = "大きい", .second = "広い"},
    {.forms = "young younger youngest", .part = "a", .first = "若い", .second = "_"},
    {.forms = "important unimportant importantly", .part = "a", .first = "重要な", .second = "_"},
    {.forms = "public publicly", .part = "a", .first = "公の", .second = "公共の"},
    {.forms = "bad !worse !worst badly", .part = "a", .first = "悪い", .second = "_"},
    {.forms = "able unable ably", .part = "a", .first = "できる", .second = "有能な"},
    {.forms = "kind kinder kindest kindly kindness unkind", .part = "a", .first = "親切な", .second = "_"},
    {.forms = "easy easier easiest easily uneasy", .part = "a", .first = "易しい", .second = "楽な"},
    {.forms = "strong stronger strongest strongly", .part = "a", .first = "強い", .second = "_"},
    {.forms = "clear clearer clearest clearly unclear", .part = "a", .first = "明らかな", .second = "澄んだ"},
    {.forms = "true truly untrue", .part = "a", .first = "本当の", .second = "_"},
    {.forms = "free freer freest freely", .part = "a", .first = "自由な", .second = "無料の"},
    {.forms = "sure surely unsure", .part = "a", .first = "確かな", .second = "_"},
    {.forms = "real really unreal", .part = "a", .first = "本当の", .second = "現実の"},
    {.forms = "full fuller fullest fully fullness", .part = "a", .first = "満ちた", .second = "_"},
    {.forms = "dark darker darkest darkly darkness", .part = "a", .first = "暗い", .second = "_"},
    {.forms = "natural naturally unnatural", .part = "a", .first = "自然な", .second = "_"},
    {.forms = "civil civilly", .part = "a", .first = "市民の", .second = "礼儀正しい"},
    {.forms = "proper properly improper", .part = "a", .first = "適切な", .second = "_"},
    {.forms = "possible possibly impossible", .part = "a", .first = "可能な", .second = "_"},
    {.forms = "simple simpler simplest simply", .part = "a", .first = "簡単な", .second = "単純な"},
    {.forms = "careful carefully careless", .part = "a", .first = "注意深い", .second = "_"},
    {.forms = "quick quicker quickest quickly quickness", .part = "a", .first = "速い", .second = "_"},
    {.forms = "slow slower slowest slowly slowness", .part = "a", .first = "遅い", .second = "_"},
    {.forms = "wide wider widest widely", .part = "a", .first = "広い", .second = "_"},
    {.forms = "deep deeper deepest deeply", .part = "a", .first = "深い", .second = "_"},
    {.forms = "basic basically", .part = "a", .first = "基本的な", .second = "_"},
    {.forms = "urgent urgently", .part = "a", .first = "緊急の", .second = "_"},
    {.forms = "reasonable reasonably unreasonable", .part = "a", .first = "合理的な", .second = "_"},
    {.forms = "satisfactory unsatisfactory", .part = "a", .first = "満足な", .second = "_"},
    {.forms = "anxious anxiously", .part = "a", .first = "心配な", .second = "_"},
    {.forms = "fitting fittingly", .part = "a", .first = "ふさわしい", .second = "_"},
    {.forms = "national nationally", .part = "a", .first = "国の", .second = "_"},
    {.forms = "equal equally unequal equality", .part = "a", .first = "等しい", .second = "平等な"},
    {.forms = "certain certainly uncertain", .part = "a", .first = "確かな", .second = "ある"},
};

// Names and numbers that no dictionary holds: the undefined words of a real text.
constexpr const char* kUnknownWords[] = {
    "London", "Lincoln", "Kyoto", "Fujimoto", "Elsinore", "Dublin",  "Marlowe", "Osaka",
    "1865",   "42",      "2024",  "Thursday", "Boston",   "Ravenna", "Kepler",  "Hokusai",
};

// Idioms of the basic dictionary: a first word, the following words, the translation.
struct Idiom {
  // The words are joined with plus signs and written unchanged as the headword field, the same
  // shape write_fillers gives its generated idioms. An idiom line has no part-of-speech field,
  // only the words, this translation and an underscore.
  const char* words;
  const char* first;
};
// Each idiom is one line beginning with a letter, so it counts as a record and reduces the number
// of fillers added to the basic dictionary.
constexpr Idiom kIdioms[] = {
    {.words = "in+order+to", .first = "するために"},
    {.words = "as+well+as", .first = "と同様に"},
    {.words = "take+care+of", .first = "世話をする"},
    {.words = "at+the+end", .first = "最後に"},
    {.words = "in+the+world", .first = "世界中で"},
    {.words = "each+other", .first = "お互いに"},
    {.words = "a+number+of", .first = "いくつかの"},
    {.words = "in+fact", .first = "実際に"},
    {.words = "such+as", .first = "のような"},
    {.words = "because+of", .first = "のために"},
    {.words = "as+if", .first = "まるで"},
    {.words = "in+spite+of", .first = "にもかかわらず"},
    {.words = "at+least", .first = "少なくとも"},
    {.words = "at+all", .first = "全く"},
    {.words = "up+to", .first = "まで"},
    {.words = "out+of", .first = "から外へ"},
};

// Words the technical and user dictionaries hold as well: the first dictionary that has a word wins.
constexpr Word kTechnicalWords[] = {
    {.forms = "program", .part = "n", .first = "プログラム", .second = "_"},
    {.forms = "file", .part = "n", .first = "ファイル", .second = "_"},
    {.forms = "memory", .part = "n", .first = "メモリ", .second = "記憶装置"},
    {.forms = "system", .part = "n", .first = "システム", .second = "_"},
    {.forms = "process", .part = "n", .first = "プロセス", .second = "処理"},
    {.forms = "network", .part = "n", .first = "ネットワーク", .second = "_"},
    {.forms = "run", .part = "v", .first = "実行する", .second = "_"},
    {.forms = "open", .part = "v", .first = "開く", .second = "オープンする"},
};
// These headwords also stand in kNouns with other or additional translations, so a lookup that
// reaches the wrong dictionary shows in the result. Keep the list free of "!" forms: generate
// subtracts the number of rows from the record total, which fits only while each row gives exactly
// one line.
constexpr Word kUserWords[] = {
    {.forms = "union", .part = "n", .first = "連邦", .second = "_"},
    {.forms = "address", .part = "n", .first = "演説", .second = "_"},
    {.forms = "president", .part = "n", .first = "大統領", .second = "_"},
};

// ---------------------------------------------------------------------------------------------
// Rules of the basic dictionary's settings file: kind, base part of speech, pattern, replacement,
// the two translation endings, the inflected part of speech. Tab-separated, "_" for empty.
constexpr const char* kRules[] = {
    // conjugation of verbs
    "s\tv\ts\t_\t_\t_\tv",
    "s\tv\tes\t_\t_\t_\tv",
    "s\tv\ties\ty\t_\t_\tv",
    "s\tv\ted\t_\tた\tた\tv",
    "s\tv\td\t_\tた\tた\tv",
    "s\tv\tied\ty\tた\tた\tv",
    "s\tv\t??ed\t?\tた\tた\tv",
    "s\tv\ting\t_\tている\tている\tv",
    "s\tv\ting\te\tている\tている\tv",
    "s\tv\t??ing\t?\tている\tている\tv",
    "s\tv\tying\tie\tている\tている\tv",
    // plurals of nouns
    "s\tn\ts\t_\t_\t_\tn",
    "s\tn\tes\t_\t_\t_\tn",
    "s\tn\ties\ty\t_\t_\tn",
    "s\tn\tves\tf\t_\t_\tn",
    "s\tn\tves\tfe\t_\t_\tn",
    "s\tn\tmen\tman\t_\t_\tn",
    // comparison of adjectives
    "s\ta\ter\t_\tより\t_\ta",
    "s\ta\tr\t_\tより\t_\ta",
    "s\ta\tier\ty\tより\t_\ta",
    "s\ta\t??er\t?\tより\t_\ta",
    "s\ta\test\t_\t最も\t_\ta",
    "s\ta\tst\t_\t最も\t_\ta",
    "s\ta\tiest\ty\t最も\t_\ta",
    "s\ta\t??est\t?\t最も\t_\ta",
    // derivation
    "S\ta\tly\t_\t$な$に\t$な$に\td",
    "S\ta\tily\ty\t$な$に\t_\td",
    "S\ta\tally\t_\t$な$に\t_\td",
    "S\ta\tbly\tble\t$な$に\t_\td",
    "S\ta\tply\tple\t$な$に\t_\td",
    "S\ta\tness\t_\t$な$さ\t$な$さ\tn",
    "S\ta\tiness\ty\t$な$さ\t$な$さ\tn",
    "S\ta\tity\t_\t$な$性\t_\tn",
    "S\tv\tment\t_\tこと\t_\tn",
    "S\tv\tation\te\tこと\t_\tn",
    "S\tv\tation\t_\tこと\t_\tn",
    "S\tv\tion\t_\tこと\t_\tn",
    "S\tv\ter\t_\t人\t_\tn",
    "S\tv\tr\t_\t人\t_\tn",
    "S\tv\tor\t_\t人\t_\tn",
    "S\tn\tful\t_\tに満ちた\t_\ta",
    "S\tv\table\t_\tことができる\t_\ta",
    "S\tv\table\te\tことができる\t_\ta",
    "S\tv\tible\t_\tことができる\t_\ta",
    "S\ta\tism\t_\t主義\t_\tn",
    "S\ta\tist\t_\t主義者\t_\tn",
    "S\ta\tize\t_\t化する\t_\tv",
    "S\tn\tize\t_\t化する\t_\tv",
    "S\tn\tless\t_\tのない\t_\ta",
    "S\tn\tal\t_\tの\t_\ta",
    "S\tn\tous\t_\tの多い\t_\ta",
    "S\tv\tive\t_\t的な\t_\ta",
    "S\ta\ten\t_\tくする\t_\tv",
    "S\tn\tship\t_\t関係\t_\tn",
    "S\tn\thood\t_\t時代\t_\tn",
    // prefixes
    "P\ta\tun\t_\t非\t非\ta",
    "P\tv\tun\t_\t逆に\t_\tv",
    "P\tv\tre\t_\t再び\t再び\tv",
    "P\ta\tin\t_\t不\t_\ta",
    "P\ta\tim\t_\t不\t_\ta",
    "P\tv\tdis\t_\t不\t_\tv",
    "P\tn\tnon\t_\t非\t_\tn",
    "P\tv\tpre\t_\t前もって\t_\tv",
    "P\tv\tmis\t_\t誤って\t_\tv",
    "P\tv\tover\t_\t過度に\t_\tv",
    "P\tv\tunder\t_\t不十分に\t_\tv",
    "P\tn\tanti\t_\t反\t_\tn",
    "P\tv\tco\t_\t共に\t_\tv",
    "P\tv\tde\t_\t逆に\t_\tv",
    "P\tn\tsub\t_\t下位\t_\tn",
    "P\tn\tinter\t_\t相互\t_\tn",
    "P\tn\tsuper\t_\t超\t_\tn",
    "P\tv\tout\t_\t以上に\t_\tv",
    "P\tn\tsemi\t_\t半\t_\tn",
    "P\tn\tex\t_\t元\t_\tn",
};

// First-translation change rules: the part-of-speech set, the text, its replacement.
constexpr const char* kChangeRules[] = {
    "1\tv\tく_た\tいた",       "1\tv\tぐ_た\tいだ",           "1\tv\tむ_た\tんだ",         "1\tv\tぶ_た\tんだ",
    "1\tv\tぬ_た\tんだ",       "1\tv\tす_た\tした",           "1\tv\tる_た\tた",           "1\tv\tう_た\tった",
    "1\tv\tつ_た\tった",       "1\tv\tく_ている\tいている",   "1\tv\tむ_ている\tんでいる", "1\tv\tす_ている\tしている",
    "1\tv\tる_ている\tている", "1\tv\tう_ている\tっている",   "1\tv\tつ_ている\tっている", "1\ta\tい_より\tいより",
    "2\tv\tる_た\tた",         "2\tv\tする_ている\tしている", "2\tv\tく_た\tいた",
};

// ---------------------------------------------------------------------------------------------
// Deterministic pseudo-random numbers (the same data on every machine).
struct Random {
  // The whole state of the generator. One instance, seeded in generate, feeds the fillers of the
  // three dictionaries and then the document, so a draw added or removed anywhere changes
  // everything generated after it, the text included.
  std::uint64_t s;
  // A linear congruential step modulo 2^64, where unsigned overflow is the intended wrap. The low
  // bits of such a generator repeat with short periods, so only the top 31 bits are returned,
  // giving 0 to 2147483647.
  std::uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(s >> 33);
  }
  // Plain remainder: the slight preference for small values is negligible for the small ranges
  // used here. With n = 0 it returns 0 and leaves the state untouched, so such a call does not
  // shift the later draws.
  std::uint32_t below(std::uint32_t n) { return n ? next() % n : 0; }
  // Index 0..n-1 with a Zipf-like preference for small indexes.
  std::uint32_t skewed(std::uint32_t n) {
    // Dividing by 2^31 matches the 31-bit range of next, and the added half keeps u strictly
    // between 0 and 1.
    double u = (next() + 0.5) / 2147483648.0;  // (0, 1)
    // Cubing pushes u towards zero. For n = 100, u = 0.5 gives 12, so about half of the draws land
    // on the first 13 indexes, and index 0 alone gets the cube root of 1/100, about 21 percent of
    // them.
    std::uint32_t k = static_cast<std::uint32_t>(n * u * u * u);
    // The clamp guards the upper edge. n must be at least 1: with 0 there is no valid index and n
    // - 1 wraps to 4294967295.
    return k < n ? k : n - 1;
  }
};

// Runs of spaces and spaces at either end give no empty items, because a piece is stored only when
// it has a length. An empty input gives an empty vector, which matters to callers that go on to
// index element 0.
std::vector<std::string> split(std::string_view s) {
  std::vector<std::string> out;
  std::size_t p = 0;
  // p may end up one past the size after the last piece, since q is then the size itself; the
  // comparison with < ends the loop in that case too.
  while (p < s.size()) {
    std::size_t q = s.find(' ', p);
    if (q == std::string_view::npos) q = s.size();
    if (q > p) out.emplace_back(s.substr(p, q - p));
    p = q + 1;
  }
  return out;
}

// A filler headword of 6 to 10 letters from a scrambled number: unique, and never an English word
// of the vocabulary (every filler word holds a "q" or "x" away from where English puts them).
std::string filler_word(std::uint32_t i, std::uint32_t salt) {
  // Multiplying by a large odd constant modulo 2^32 spreads neighbouring numbers far apart, so
  // consecutive fillers do not share their beginnings. The salt shifts the starting point, giving
  // each dictionary its own sequence of words for the same i.
  std::uint32_t x = (i + salt * 7919u) * 2654435761u;
  // Folds the high bits into the low ones, because the first letter is taken from the remainder by
  // 26.
  x ^= x >> 15;
  std::string w;
  // Length of the scrambled part only, 6 to 10 letters; the digits appended below come on top. For
  // i = 27 it is 8, the suffix adds 2, and the word has 10 letters.
  const std::uint32_t len = 6 + (i % 5);
  std::uint32_t v = x;
  for (std::uint32_t k = 0; k < len - 1; ++k) {
    w.push_back(static_cast<char>('a' + v % 26));
    // A 32-bit value holds at most seven base-26 digits, so division alone would leave the eighth
    // and ninth letters of a long word at "a". Adding a different multiple each round keeps v
    // filled; the sum wraps modulo 2^32, which is harmless here.
    v = v / 26 + (k + 1) * 1103515245u;
  }
  // The second letter becomes "x" for an odd salt and "q" for an even one. The loop above produced
  // one letter fewer than len to leave room for it, so the resize that follows changes nothing in
  // length.
  w.insert(w.begin() + 1, "qx"[salt % 2]);
  w.resize(len);
  // The number itself at the end keeps the words distinct.
  std::uint32_t n = i;
  // Base-26 digits of i, lowest first: 27 becomes "bb" and 28 becomes "cb". The test comes after
  // the body so that 0 still contributes its one letter, "a".
  do {
    w.push_back(static_cast<char>('a' + n % 26));
    n /= 26;
  } while (n);
  return w;
}

// Repeated letters are weights: of eight equally likely slots, nouns have three, verbs and
// adjectives two each, adverbs one. The draw in write_fillers uses the literal 8, so the array and
// that number must change together.
const char* kParts[] = {"n", "v", "a", "d", "n", "n", "v", "a"};

// Four tab-separated fields and a newline, with no escaping: none of the arguments may contain a
// tab or a line break. Null pointers are not accepted either, an absent translation being passed
// as "_".
void write_entry(std::ofstream& out, std::string_view head, const char* part, const char* first, const char* second) {
  out << head << '\t' << part << '\t' << first << '\t' << second << '\n';
}

// Filler records: word entries with one or two translations, some with comments, continuation
// lines or idioms, as a hand-made dictionary has them.
void write_fillers(std::ofstream& out, std::uint32_t count, std::uint32_t salt, Random& rnd) {
  // Each turn writes exactly one line that begins with a letter, whatever branch it takes, so
  // count is the exact number of records added. generate relies on this to reach its totals.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string w = filler_word(i, salt);
    // One draw decides the shape of the record: 0 to 2 an idiom, 3 to 11 an entry with a comment
    // on its line, 12 to 15 an entry with a continuation line, and the rest a plain entry.
    const std::uint32_t kind = rnd.below(100);
    // The idiom borrows the previous filler as its second word, and for i = 0 there is none, since
    // i - 1 would wrap. A first record that draws a low kind therefore becomes an ordinary entry
    // with a comment.
    if (kind < 3 && i > 0) {
      out << w << '+' << filler_word(i - 1, salt) << "\t熟語" << i % 977 << "\t_\n";
      // Leaving here skips the two draws for part of speech and second translation, so an idiom
      // uses one random number where another record uses three.
      continue;
    }
    // Chained << evaluates its operands from left to right, so the part of speech is always drawn
    // before the second translation. Splitting or reordering this statement would change the
    // generated data. About one filler in three gets a second translation; the others carry the
    // underscore.
    out << w << '\t' << kParts[rnd.below(8)] << "\t訳語" << i % 1000 << '\t'
        << (rnd.below(3) == 0 ? "別訳" + std::to_string(i % 500) : std::string("_"));
    if (kind < 12) out << " ;用例 " << i % 311;
    out << '\n';
    // The continuation starts with a tab, so it belongs to the entry above and
    // count_lines_starting_with_letter does not count it as a record.
    if (kind >= 12 && kind < 16) out << "\t;補足 " << i % 97 << '\n';
  }
}

// Two views of the same words in the same order: text has capitals at sentence starts, punctuation
// and line breaks, while tokens holds the bare words. Both stemmer and translator thus get the
// same number of words.
struct Generated {
  std::string text;
  std::vector<std::string> tokens;
};

// The document: sentences of words drawn with a preference for frequent words, function words
// most of all, inflected as the text would have them; paragraphs of a few lines.
Generated make_document(Random& rnd) {
  Generated g;
  // The form lists are split once up front, because the loop below picks from them tens of
  // thousands of times. The "!" marks are still in place here and are removed by strip when a form
  // is chosen.
  std::vector<std::vector<std::string>> verbs, nouns, adjectives;
  for (const Word& w : kVerbs) verbs.push_back(split(w.forms));
  for (const Word& w : kNouns) nouns.push_back(split(w.forms));
  for (const Word& w : kAdjectives) adjectives.push_back(split(w.forms));
  const std::uint32_t functions = sizeof kFunctionWords / sizeof kFunctionWords[0];

  // Takes its argument by value because it edits the copy; the stored form lists must keep their
  // marks intact. "!went" becomes "went", and a form without a mark passes through unchanged.
  auto strip = [](std::string s) {
    if (!s.empty() && s[0] == '!') s.erase(0, 1);
    return s;
  };
  std::string line;
  // The first sentence has a fixed length of 8 words; the later lengths are drawn when the
  // sentence before them ends.
  std::uint32_t in_sentence = 0, sentence_length = 8, lines = 0;
  for (std::uint32_t n = 0; n < kWords; ++n) {
    std::string w;
    // The thresholds below are cumulative, giving 48 percent function words, 20 nouns, 16 verbs,
    // 12 adjectives and 4 percent words from kUnknownWords. To change one share, move its bound
    // and check the width of the next band.
    const std::uint32_t pick = rnd.below(100);
    if (pick < 48) {
      w = split(kFunctionWords[rnd.skewed(functions)].forms)[0];
    } else if (pick < 68) {
      const auto& f = nouns[rnd.skewed(static_cast<std::uint32_t>(nouns.size()))];
      // The draw stands before the size test so that it is made for each noun, with or without a
      // second form. The plural is used one time in three.
      w = strip(f[rnd.below(3) == 0 && f.size() > 1 ? 1 : 0]);
    } else if (pick < 84) {
      const auto& f = verbs[rnd.skewed(static_cast<std::uint32_t>(verbs.size()))];
      // All forms of the verb are equally likely, so "go", with five forms, appears as "went" in a
      // fifth of its uses.
      w = strip(f[rnd.below(static_cast<std::uint32_t>(f.size()))]);
    } else if (pick < 96) {
      const auto& f = adjectives[rnd.skewed(static_cast<std::uint32_t>(adjectives.size()))];
      // Half of the time the base form is taken outright, otherwise any form including the base.
      // For "happy", with seven forms, the base thus comes out in 8 of 14 cases.
      w = strip(f[rnd.below(2) == 0 ? 0 : rnd.below(static_cast<std::uint32_t>(f.size()))]);
    } else {
      w = kUnknownWords[rnd.below(sizeof kUnknownWords / sizeof kUnknownWords[0])];
    }
    // Stored before the capital, comma and full stop are added. Moving this line further down
    // would hand the stemmer "The" where the list should say "the".
    g.tokens.push_back(w);
    // Only lower-case ASCII letters are changed, so a sentence may start with "1865" or "London"
    // unaltered. in_sentence is still 0 here because it is incremented further down.
    if (in_sentence == 0 && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
    if (!line.empty()) line.push_back(' ');
    line += w;
    ++in_sentence;
    // The second condition closes the last sentence even when it is short of its length, so the
    // text always ends with a full stop.
    if (in_sentence == sentence_length || n + 1 == kWords) {
      line.push_back('.');
      in_sentence = 0;
      // Between 5 and 20 words. The count runs on across line breaks, so sentences may span lines
      // and the translator has to join them.
      sentence_length = 5 + rnd.below(16);
    } else if (rnd.below(12) == 0) {
      line.push_back(',');
    }
    // The line is cut after the word that takes it to 70 bytes or more, so words are never split
    // and lines run slightly over 70. The words are plain ASCII, so bytes equal letters here.
    if (line.size() >= 70) {
      g.text += line;
      g.text.push_back('\n');
      line.clear();
      // A blank line after every seventh line separates the paragraphs.
      if (++lines % 7 == 0) g.text.push_back('\n');
    }
  }
  // The last line is usually shorter than 70 bytes and so was not flushed in the loop; without
  // this its words would be in tokens but not in the text.
  if (!line.empty()) g.text += line + "\n";
  return g;
}

// One line for each base form plus one for each "!" form, in table order. The number of lines
// written can therefore exceed count, which is why generate counts the basic dictionary from its
// file instead of from the table sizes.
void write_words(std::ofstream& out, const Word* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Word& w = words[i];
    std::vector<std::string> forms = split(w.forms);
    write_entry(out, forms[0], w.part, w.first, w.second);
    // Starts at 1 because element 0 is the base entry just written. For "go goes !went going
    // !gone" this adds "went" and "gone", both referring to "go", and passes over "goes" and
    // "going".
    for (std::size_t k = 1; k < forms.size(); ++k) {
      // An irregular form refers to the base form, with the part of speech of the entry.
      if (forms[k][0] == '!') out << forms[k].substr(1) << "\t=" << w.part << '\t' << forms[0] << "\t_\t_\n";
    }
  }
}

// This is what counts as a record: comments start with a semicolon, continuation lines with a tab,
// and blank lines have no first character, so none of them is included. Reference entries and
// idioms are. A file that cannot be opened counts as 0.
std::uint32_t count_lines_starting_with_letter(const std::string& path) {
  std::ifstream in(path);
  std::string l;
  std::uint32_t n = 0;
  while (std::getline(in, l))
    if (!l.empty() && ((l[0] >= 'a' && l[0] <= 'z') || (l[0] >= 'A' && l[0] <= 'Z'))) ++n;
  return n;
}

// The order of the blocks is part of the result: they share one generator, so the same seed gives
// the same files only while user, technical and basic dictionary and then the document are
// produced in this sequence. mkdir creates the last path component only, and a directory that
// already exists is simply reused.
int generate(const std::string& dir) {
  ::mkdir(dir.c_str(), 0755);
  // The fixed seed makes two generations with the same tables identical, so timings from different
  // machines or builds refer to the same input.
  Random rnd{12345};
  const std::string base = dir + "/";

  {
    std::ofstream syn(base + "user.syn");
    // The directory is written into the settings as it was given on the command line. With a
    // relative DIR the chain is found only when the program resolves it from the same place, and
    // after moving the directory the files have to be generated again.
    syn << "; user dictionary of the document benchmark\nVER=500\nMULTI=2\nPARENT=" << base
        << "tech\nGRANDPARENT=" << base << "basic\nFORMAT=(訳語)(第二訳語)\n";
    // One rule of the user's own comes before the basic dictionary's.
    syn << "S\tn\tism\t_\t主義\t_\tn\n";
    std::ofstream dic(base + "user.dic");
    write_words(dic, kUserWords, sizeof kUserWords / sizeof kUserWords[0]);
    // The rows are subtracted by count, which is exact here because no user word has an irregular
    // form: 3 rows plus 4997 fillers make 5000. Salt 1 keeps these fillers apart from those of the
    // other two dictionaries.
    write_fillers(dic, kUserRecords - sizeof kUserWords / sizeof kUserWords[0], 1, rnd);
  }
  {
    std::ofstream syn(base + "tech.syn");
    syn << "; technical dictionary\nVER=500\nMULTI=2\nANNOUNCE=専門用語辞書\n";
    std::ofstream dic(base + "tech.dic");
    write_words(dic, kTechnicalWords, sizeof kTechnicalWords / sizeof kTechnicalWords[0]);
    write_fillers(dic, kTechnicalRecords - sizeof kTechnicalWords / sizeof kTechnicalWords[0], 2, rnd);
  }
  {
    std::ofstream syn(base + "basic.syn");
    syn << "; basic dictionary: settings, then the grammar rules\nVER=500\nMULTI=2\n";
    syn << "; regular change rules\n";
    // The rule strings go out verbatim with only a newline added, so each must already carry its
    // tabs and all its fields, underscores included.
    for (const char* r : kRules) syn << r << '\n';
    syn << "; translation change rules\n";
    for (const char* r : kChangeRules) syn << r << '\n';
    std::ofstream dic(base + "basic.dic");
    dic << "; basic dictionary of the document benchmark\n\n";
    write_words(dic, kFunctionWords, sizeof kFunctionWords / sizeof kFunctionWords[0]);
    write_words(dic, kVerbs, sizeof kVerbs / sizeof kVerbs[0]);
    write_words(dic, kNouns, sizeof kNouns / sizeof kNouns[0]);
    write_words(dic, kAdjectives, sizeof kAdjectives / sizeof kAdjectives[0]);
    for (const Idiom& i : kIdioms) dic << i.words << '\t' << i.first << "\t_\n";
    // Closing flushes the buffered lines to disk; counting while the stream is still open could
    // miss the tail and add too many fillers.
    dic.close();
    // Read back from the file because reference entries make the number of lines larger than the
    // number of table rows. The two leading lines, a comment and a blank, are not counted.
    const std::uint32_t so_far = count_lines_starting_with_letter(base + "basic.dic");
    // Append mode is essential: opening the file the ordinary way would empty it and drop all the
    // vocabulary written above.
    std::ofstream more(base + "basic.dic", std::ios::app);
    write_fillers(more, kBasicRecords - so_far, 3, rnd);
  }
  Generated doc = make_document(rnd);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // document.
  std::ofstream(base + "doc.txt") << doc.text;
  std::ofstream tokens(base + "tokens.txt");
  for (const std::string& t : doc.tokens) tokens << t << '\n';
  tokens.close();

  // Recounted from the finished files, so the printed total shows what is really on disk. The
  // streams of the three dictionaries were closed at the end of their blocks, so nothing is still
  // buffered.
  const std::uint32_t records = count_lines_starting_with_letter(base + "user.dic") +
                                count_lines_starting_with_letter(base + "tech.dic") +
                                count_lines_starting_with_letter(base + "basic.dic");
  std::printf(
      "generated in %s: %u records in three dictionaries, %zu regular change rules, %zu change rules, "
      "%zu words of text\n",
      dir.c_str(), records, sizeof kRules / sizeof kRules[0], sizeof kChangeRules / sizeof kChangeRules[0],
      doc.tokens.size());
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Running a program and measuring it.

struct Measure {
  // Measured from just before the fork to the moment the exit is noticed, so it includes process
  // creation and exec, and up to about one polling pause at the end.
  double wall_s = 0;
  double cpu_s = 0;
  // The largest of the periodic samples, so a short spike between two samples is not seen. It is
  // -1 when the process ended before the first sample after its exec.
  long peak_private_kb = 0;  // heap and anonymous mappings
  long peak_rss_kb = 0;      // everything resident, mapped files included
  // The exit code, or 128 plus the signal number, so a process killed by signal 11 gives 139. The
  // initial -1 remains when no process was started; callers treat anything but 0 as failure.
  int status = -1;
};

// The monotonic clock is not moved by changes to the time of day, so differences between two calls
// are usable as durations. The absolute value has no meaning here.
double now_s() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// A "Key: value kB" field of /proc/PID/smaps_rollup (or of another file of /proc/PID), -1 when absent.
long smaps_field(pid_t pid, const char* field, const char* file = "smaps_rollup") {
  // A process that has already gone gives an unreadable or empty file, and the function then
  // returns -1. In run this is harmless, since a maximum is kept and -1 never replaces it.
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string key, unit;
  long v;
  while (in >> key) {
    // The whole first word must match, colon included, so "Anonymous:" is not confused with longer
    // keys that begin alike.
    if (key == field) {
      in >> v;
      return v;
    }
    // Skips the rest of the line so that the next word read is again a key. This also gets past
    // the header line of smaps_rollup, which does not have the key and value form.
    in.ignore(1 << 20, '\n');
  }
  return -1;
}

// The name `in` that stands for a terminal: the program's standard input is then a new
// pseudo-terminal on which nobody types, as when a user runs the program from a shell.
constexpr const char* kTerminal = "(terminal)";

// True once the process runs the program `target` (a resolved path), that is after its exec.
bool runs_program(pid_t pid, const std::string& target) {
  // readlink does not terminate the string, so only the n bytes it returned are used for the
  // comparison. On failure n is -1 and the answer is false.
  char buf[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  // Until the exec the link still names this benchmark itself. A script would never match, because
  // the link then names its interpreter, so the programs measured must be binaries for the memory
  // figures to appear.
  return n > 0 && std::string_view(buf, static_cast<std::size_t>(n)) == target;
}

// Runs `argv` with standard input from `in` and standard output to `out`, sampling its memory
// every millisecond. Only samples taken after the exec count: until then the child is a copy of
// this process, whose pages the kernel would otherwise charge to it (even ru_maxrss keeps the
// high-water mark of the memory it had before its exec). The peak resident size is the largest
// VmHWM seen, so growth in the last millisecond before the exit may be missed.
Measure run(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  // Returned with status -1 if the terminal cannot be set up.
  Measure m;
  char resolved[4096];
  // The kernel reports the executable with symbolic links resolved, so the path has to be resolved
  // too, or runs_program would never match a linked program. If it cannot be resolved the name is
  // used as given, and the exec will most likely fail with 127.
  const std::string target = ::realpath(args[0].c_str(), resolved) ? resolved : args[0];
  bool execed = false;
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the child's exec. The cast only
  // satisfies the signature of execv, which does not modify them. Building the array before the
  // fork leaves the child nothing but system calls to do.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string input = in;
  int master = -1;
  // O_NOCTTY keeps the new terminal from becoming this process's own controlling terminal; it is
  // meant for the child alone. grantpt and unlockpt must succeed before the other side can be
  // opened.
  if (in == kTerminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return m;
    // ptsname returns a pointer to a static buffer, so the name is copied at once.
    input = ::ptsname(master);
  }
  // Taken after the terminal is prepared, so that its set-up does not count as run time.
  const double t0 = now_s();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // the terminal's own session, so that it is the program's controlling terminal
    // A terminal is opened for reading and writing, as a shell would hand it over. Having just
    // called setsid, the child leads a session without a terminal, so on Linux this open makes it
    // the controlling one.
    int fi = ::open(input.c_str(), master >= 0 ? O_RDWR : O_RDONLY);
    // Receives standard output and standard error alike, which is why the failure messages point
    // to the screen file. It is truncated on each run, so it shows the last run only.
    int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 127 is the code a shell uses for a command it cannot run, and the failed exec below gives it
    // too. _exit is used instead of exit so that output buffered by the parent before the fork is
    // not written a second time.
    if (fi < 0 || fo < 0) ::_exit(127);
    ::dup2(fi, 0);
    ::dup2(fo, 1);
    ::dup2(fo, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  for (;;) {
    int status;
    rusage u{};
    // WNOHANG makes this a poll: 0 means still running, and the loop goes on to take a sample. On
    // exit the usage belongs to this one child, whereas getrusage would add up all the children so
    // far.
    pid_t r = ::wait4(pid, &status, WNOHANG, &u);
    if (r == pid) {
      m.wall_s = now_s() - t0;
      // User plus system time. It can be larger than the wall time when the program uses several
      // threads.
      m.cpu_s = u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
      // Marks the memory as unknown, so that a very short run is not reported as having used 0 KB.
      if (!execed) m.peak_rss_kb = m.peak_private_kb = -1;  // ended before any sample after its exec
      m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // Kept open until the child has ended: closing the master side earlier would hang up the
      // terminal, and the program would see the end of its input or be stopped by SIGHUP.
      if (master >= 0) ::close(master);
      return m;
    }
    // Once the exec has been seen it stays seen, which saves one readlink per sample. Sampling
    // starts in the same turn, not a pause later.
    if (!execed) execed = runs_program(pid, target);
    if (execed) {
      const long anon = smaps_field(pid, "Anonymous:");
      if (anon > m.peak_private_kb) m.peak_private_kb = anon;
      // The kernel keeps this high-water mark itself and starts it afresh at the exec, so unlike
      // the anonymous figure it also covers peaks that fall between two samples.
      const long hwm = smaps_field(pid, "VmHWM:", "status");
      if (hwm > m.peak_rss_kb) m.peak_rss_kb = hwm;
    }
    // A short pause until the exec is seen, so that even a run of a few milliseconds is sampled.
    const timespec pause{.tv_sec = 0, .tv_nsec = execed ? 1000000 : 100000};
    ::nanosleep(&pause, nullptr);
  }
}

// Returns a full path because run uses execv, which does not search PATH. An empty string means
// not found in either place, and callers then leave out the comparison without treating it as an
// error.
std::string find_hunspell() {
  for (const char* p : {"/usr/bin/hunspell", "/usr/local/bin/hunspell"})
    if (::access(p, X_OK) == 0) return p;
  return "";
}

// Wall time, CPU time and resident size all come from the fastest run, while the private memory is
// the highest of all runs. Runs of 1.2 s with 500 KB and 1.0 s with 450 KB give 1.0 s with 500 KB.
// n must be at least 1; otherwise the result keeps status -1.
Measure best_of(int n, const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  Measure best;
  for (int i = 0; i < n; ++i) {
    Measure m = run(args, in, out);
    // A failed run ends the series and is returned in place of the best, so checking the status of
    // the result covers each of the runs.
    if (m.status != 0) return m;
    // The first run has to be taken unconditionally, because the initial wall time of 0 could not
    // be beaten.
    if (i == 0 || m.wall_s < best.wall_s) {
      // Saved before the assignment below, which overwrites the peak of the earlier runs.
      long peak = std::max(best.peak_private_kb, m.peak_private_kb);
      best = m;
      best.peak_private_kb = peak;
    } else {
      best.peak_private_kb = std::max(best.peak_private_kb, m.peak_private_kb);
    }
  }
  return best;
}

// start is a run on an empty or one-word input, and subtracting it estimates the speed of the
// translation alone. 100,000 words in 0.5 s with a start-up of 0.1 s print as 200,000 words/s and
// 250,000 without it. The floor of one microsecond prevents a division by zero when both times are
// nearly equal.
void report(const char* label, const Measure& m, const Measure& start, std::uint32_t words = kWords) {
  std::printf(
      "%-30s: %u words in %.3f s wall (%.3f s CPU): %.0f words/s; start-up %.3f s (%.0f words/s "
      "without it); peak private memory %ld KB, peak RSS %ld KB\n",
      label, words, m.wall_s, m.cpu_s, words / m.wall_s, start.wall_s, words / std::max(1e-6, m.wall_s - start.wall_s),
      m.peak_private_kb, m.peak_rss_kb);
}

int run_all(const std::string& leximo, const std::string& dir, int repeat) {
  const std::string base = dir + "/";
  // The dictionary is named without an extension: generate wrote user.syn and user.dic under this
  // base, and the settings lead on to the other two dictionaries.
  const std::vector<std::string> lx = {leximo, base + "user", base + "doc.txt", base + "result.txt", "-q"};
  // The first run validates the indexes (building them when missing), so that every timed run
  // starts from ready indexes, as a user's runs do. The result file is opened for appending:
  // only the last run's is kept.
  std::remove((base + "result.txt").c_str());
  // Not part of any figure. A failure here, for example a missing program or directory, ends the
  // benchmark before time is spent on the repeated runs.
  Measure warm = run(lx, "/dev/null", base + "screen.txt");
  if (warm.status != 0) {
    std::fprintf(stderr, "leximo ended with status %d (see %sscreen.txt)\n", warm.status, base.c_str());
    return 1;
  }
  // Start-up and shut-down alone: the same chain with an empty document.
  std::ofstream(base + "empty.txt").close();
  // Sends its result to /dev/null so that the real result file is not touched by the start-up
  // runs.
  const std::vector<std::string> lx_empty = {leximo, base + "user", base + "empty.txt", "/dev/null", "-q"};
  Measure start = best_of(repeat, lx_empty, "/dev/null", "/dev/null");
  Measure piped = best_of(repeat, lx, "/dev/null", base + "screen.txt");
  // The same command as above with a terminal for standard input, so any difference between the
  // two figures comes from how the program deals with its keyboard.
  Measure terminal = best_of(repeat, lx, kTerminal, base + "screen.txt");
  // The timed runs have all appended to the file. Removing it and running once more leaves a
  // single translation, which can then be inspected.
  std::remove((base + "result.txt").c_str());
  run(lx, "/dev/null", base + "screen.txt");
  report("LEXIMO, keyboard a terminal", terminal, start);
  report("LEXIMO, no keyboard (/dev/null)", piped, start);

  const std::string hs = find_hunspell();
  if (hs.empty()) {
    std::printf("hunspell: not installed; no comparison\n");
    // A missing hunspell is no failure: the program's own figures have already been printed.
    return 0;
  }
  const std::vector<std::string> hargs = {hs, "-d", "en_US", "-s"};
  Measure h = best_of(repeat, hargs, base + "tokens.txt", base + "stems.txt");
  if (h.status != 0) {
    std::printf("hunspell: ended with status %d (is hunspell-en-us installed?)\n", h.status);
    return 0;
  }
  // hunspell's start-up is taken from a single word, so its figure includes one look-up, which is
  // negligible next to loading the dictionary.
  std::ofstream(base + "one.txt") << "the\n";
  Measure hstart = best_of(repeat, hargs, base + "one.txt", "/dev/null");
  report("hunspell -d en_US -s", h, hstart);
  // Both programs handle the same number of words, so the ratio of speeds is the inverse ratio of
  // times: 2.0 s for hunspell and 0.5 s here give 4.00. A value above 1 means that the program is
  // faster.
  std::printf(
      "ratio of words per second, LEXIMO / hunspell: %.2f with a terminal, %.2f without (start-up "
      "excluded: %.2f and %.2f)\n",
      h.wall_s / terminal.wall_s, h.wall_s / piped.wall_s,
      (h.wall_s - hstart.wall_s) / std::max(1e-6, terminal.wall_s - start.wall_s),
      (h.wall_s - hstart.wall_s) / std::max(1e-6, piped.wall_s - start.wall_s));
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The same comparison on a chain, document and token list of the caller's (compare_large.sh).

struct ChainRun {
  // The chain is passed to the program unchanged, not as a path under the work directory. work
  // must exist already, since nothing here creates it. An empty sdcv_dir switches the sdcv
  // comparison off.
  std::string leximo, chain, doc, tokens, work, sdcv_dir;
};

// Counts blank lines and a last line without a newline too; a missing file gives 0. The token list
// is expected to have one word per line, so this is the word count behind each speed that
// run_chain prints.
std::uint32_t count_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string l;
  std::uint32_t n = 0;
  while (std::getline(in, l)) ++n;
  return n;
}

// Wall time of `n` runs: the best, the median, and the memory of the best.
struct Spread {
  Measure best;
  double median_s = 0;
};

// Unlike best_of, the memory here is that of the fastest run, not the highest of all. n must be at
// least 1, because the median is read from a list that would otherwise be empty.
Spread spread_of(int n, const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  std::vector<double> walls;
  Spread s;
  for (int i = 0; i < n; ++i) {
    Measure m = run(args, in, out);
    if (m.status != 0) {
      // The failing run is handed back in best with its status, and the median stays 0.
      s.best = m;
      return s;
    }
    if (i == 0 || m.wall_s < s.best.wall_s) s.best = m;
    walls.push_back(m.wall_s);
  }
  std::sort(walls.begin(), walls.end());
  // For an even number of runs this is the upper of the two middle values: with 12 runs, index 6,
  // the seventh smallest. The median shows how typical the best time is.
  s.median_s = walls[walls.size() / 2];
  return s;
}

void report_start(const char* label, const Spread& s, int n) {
  std::printf(
      "%-30s: start-up and shut-down, best %.2f ms, median %.2f ms of %d runs; peak private memory %ld KB, "
      "peak RSS %ld KB\n",
      label, s.best.wall_s * 1e3, s.median_s * 1e3, n, s.best.peak_private_kb, s.best.peak_rss_kb);
}

int run_chain(const ChainRun& r, int repeat) {
  const std::string base = r.work + "/";
  // Counted from the token list, not from the document, so the two must hold the same words for
  // the program's speed to be comparable with the others.
  const std::uint32_t words = count_lines(r.tokens);
  const std::string result = base + "result.txt";
  const std::vector<std::string> lx = {r.leximo, r.chain, r.doc, result, "-q"};
  // The first run validates the indexes (building them when missing), so that the timed runs start
  // from ready indexes. The result file is opened for appending: it is removed before each
  // measure, and the one of the last run is kept.
  std::remove(result.c_str());
  Measure warm = run(lx, "/dev/null", base + "screen.txt");
  if (warm.status != 0) {
    std::fprintf(stderr, "leximo ended with status %d (see %sscreen.txt)\n", warm.status, base.c_str());
    return 1;
  }
  std::ofstream(base + "empty.txt").close();
  const std::vector<std::string> lx_empty = {r.leximo, r.chain, base + "empty.txt", "/dev/null", "-q"};
  // Start-up takes so little time that the polling pause and scheduling weigh heavily on a single
  // run, hence four times as many: 12 for the default repeat of 3.
  const int start_runs = 4 * repeat;
  Spread start = spread_of(start_runs, lx_empty, "/dev/null", "/dev/null");
  Measure piped;
  for (int i = 0; i < repeat; ++i) {
    // Done before each run, so that every timed run starts without a result file and the last one
    // leaves exactly one translation. best_of has no place for this step, so the loop is written
    // out here.
    std::remove(result.c_str());
    Measure m = run(lx, "/dev/null", base + "screen.txt");
    if (m.status != 0) {
      std::fprintf(stderr, "leximo ended with status %d (see %sscreen.txt)\n", m.status, base.c_str());
      return 1;
    }
    // Taken before piped may be replaced, so the highest private memory of all runs is kept with
    // the time of the fastest.
    long peak = std::max(piped.peak_private_kb, m.peak_private_kb);
    if (i == 0 || m.wall_s < piped.wall_s) piped = m;
    piped.peak_private_kb = peak;
  }
  report_start("LEXIMO, empty document", start, start_runs);
  report("LEXIMO (stdin /dev/null)", piped, start.best, words);

  // A wall time of 0 stands for "no figures" from here on: the ratio at the end is skipped for a
  // measure that was never made or that failed.
  Measure h{}, hstart{};
  const std::string hs = find_hunspell();
  if (hs.empty()) {
    std::printf("hunspell: not installed; no comparison\n");
  } else {
    const std::vector<std::string> hargs = {hs, "-d", "en_US", "-s"};
    h = best_of(repeat, hargs, r.tokens, base + "stems.txt");
    if (h.status != 0) {
      std::printf("hunspell: ended with status %d (is hunspell-en-us installed?)\n", h.status);
      // A failed run still has a wall time; clearing it keeps a meaningless ratio from being
      // printed.
      h.wall_s = 0;
    } else {
      std::ofstream(base + "one.txt") << "the\n";
      Spread hs_start = spread_of(start_runs, hargs, base + "one.txt", "/dev/null");
      hstart = hs_start.best;
      report_start("hunspell -d en_US -s, one word", hs_start, start_runs);
      report("hunspell -d en_US -s", h, hstart, words);
    }
  }

  Measure s{}, sstart{};
  if (!r.sdcv_dir.empty()) {
    // Exact look-ups only (-e), the given dictionaries only (-x), UTF-8 in and out (no conversion
    // to the locale), non-interactive (-n) with the words as arguments, all in one run, as a script
    // uses it. (Read from standard input, sdcv runs its interactive loop, whose line history
    // costs time that grows with the square of the number of words.)
    const std::vector<std::string> sargs = {"/usr/bin/sdcv", "-n", "-e", "-x", "-0", "-1", "-2", r.sdcv_dir};
    // A copy, because the plain options are needed again for the one-word run.
    std::vector<std::string> all = sargs;
    {
      std::ifstream in(r.tokens, std::ios::binary);
      // Each token becomes an argument of its own. The kernel limits the total size of a command
      // line, and past that limit the exec fails and the status is 127.
      for (std::string t; std::getline(in, t);) all.push_back(t);
    }
    s = best_of(repeat, all, "/dev/null", base + "sdcv.txt");
    if (s.status != 0) {
      std::printf("sdcv: ended with status %d (too many words for one command line?)\n", s.status);
      s.wall_s = 0;
    } else {
      std::vector<std::string> one = sargs;
      one.push_back("the");
      Spread sd_start = spread_of(start_runs, one, "/dev/null", "/dev/null");
      sstart = sd_start.best;
      report_start("sdcv -e, one word", sd_start, start_runs);
      report("sdcv -e (exact look-ups)", s, sstart, words);
    }
  }

  // Uses piped and start by reference, so it must be called after both are complete. As in
  // run_all, a quotient of wall times stands for the inverse quotient of speeds, since both sides
  // processed the same words.
  auto ratio = [&](const char* other, const Measure& o, const Measure& ostart) {
    if (o.wall_s <= 0) return;
    std::printf("ratio of words per second, LEXIMO / %s: %.2f (start-up of both excluded: %.2f)\n", other,
                o.wall_s / piped.wall_s, (o.wall_s - ostart.wall_s) / std::max(1e-6, piped.wall_s - start.best.wall_s));
  };
  ratio("hunspell -s", h, hstart);
  ratio("sdcv -e", s, sstart);
  // Success even when a comparison program was missing or failed; only a failure of the measured
  // program itself in the warm-up or the timed runs gives 1.
  return 0;
}

}  // namespace

// Each mode checks its own minimum number of arguments, so a known mode with too few of them falls
// through to the usage text. A repeat count that is not a number is read as 0 and raised to 1,
// which keeps the list of timings from being empty; without a count, 3 is used.
int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "generate") == 0) return generate(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "run") == 0)
    return run_all(argv[2], argv[3], argc >= 5 ? std::max(1, std::atoi(argv[4])) : 3);
  // Seven arguments include the program name and the mode. The repeat count is the eighth and the
  // sdcv directory the ninth, so the directory can be given only together with a repeat count.
  if (argc >= 7 && std::strcmp(argv[1], "chain") == 0)
    return run_chain({.leximo = argv[2],
                      .chain = argv[3],
                      .doc = argv[4],
                      .tokens = argv[5],
                      .work = argv[6],
                      .sdcv_dir = argc >= 9 ? argv[8] : ""},
                     argc >= 8 ? std::max(1, std::atoi(argv[7])) : 3);
  std::fprintf(
      stderr,
      "usage: %s generate DIR | run LEXIMO DIR [REPEAT] | chain LEXIMO CHAIN DOC TOKENS WORK [REPEAT [SDCV_DIR]]\n",
      argv[0]);
  // Distinct from the 1 returned when a measured program fails, so a calling script can tell wrong
  // usage from a failed run.
  return 2;
}
