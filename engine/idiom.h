// Idioms and comments. An idiom is a dictionary record keyed by several words joined by "+"; it is
// attached to a word when the words that follow it in the source text match the rest of the key.
// A comment is the text after ";" in a record; records with comments (and idiom records) that are
// used are registered in the comment slot table, from which the result layout shows those that are
// due, at the interval of the C switch.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace engine {

// --- The text position: the source text after the word being translated. ---

// Sets the text that the idiom matcher reads (the layout sets it to its cursor just after each word
// before translating the word). The matcher only reads through copies of this pointer; the text
// must stay live and unchanged until the position is set again. nullptr (the start-up state) means
// no following text, so no idiom can match.
void set_text_position(const char* text);
// The text position; never nullptr ("" when none is set).
const char* text_position();
// The number of the text that the position is in: it changes each time the position is cleared
// (the text has been translated), and is 0 while no position is set. Whoever keeps a pointer into
// the text keeps this number with it and drops the pointer when the number has changed.
std::uint32_t text_run();

// --- Watching one word's translation. ---

// What a word's translation did that its result depends on beyond the word: whether it read the
// text position otherwise than by an idiom search that found nothing, the idiom searches that found
// nothing (by their headwords), and the records it registered for the comment display, in order.
// engine/translate keeps the result of a translation that read no text but those searches,
// registers the records again when it hands the result out, and hands it out only where the same
// searches find nothing again (idiom_search_finds).
constexpr int kWatchedComments = 16;
constexpr int kWatchedSearches = 8;
struct TranslationWatch {
  bool read_text = false;
  int comments = 0;  // registrations noted; more than kWatchedComments were too many to note
  struct Registration {
    int dictionary;
    std::uint32_t record_offset;
  } registered[kWatchedComments];  // the first `comments` of them are set
  int searches = 0;                // idiom searches that found nothing, noted in order
  struct Search {
    base::Text<64> word;  // the headword searched for
    int frames = 0;       // the traced frames open when the search began (output::open_frames)
  } searched[kWatchedSearches];
};
// Notes into `watch` from now on; nullptr stops noting. The watch must stay live until then.
void set_translation_watch(TranslationWatch* watch);
TranslationWatch* translation_watch();

// --- The idiom search. ---

// How far the idioms found since reset_idiom_end reach into the text position's text: the text
// just after the last word covered by the longest of them, or nullptr when none was found. The
// layout hands it to the unit model, which sets an idiom's span over the words it covers.
const char* idiom_end();
// The key of that idiom, as its record writes it ("lie+down"); empty when none was found.
const base::Text256& idiom_key();
void reset_idiom_end();

// Looks for an idiom whose first word is `word` and whose remaining elements match the text
// position, in the user, technical and basic dictionary in turn. On success the idiom record is
// registered for the comment display (setcomment) and its first and second translations are
// copied to `first` and `second` (both cleared first). The current dictionary and its record
// offset are left as they were. Returns 1 found, 0 not. Traced as "findidiom".
int findidiom(const char* word, base::TextBuf& first, base::TextBuf& second);

// The traced frames that one findidiom may open, its own included (the look-ups of the text words
// it compares, down to the index).
constexpr int kIdiomSearchFrames = 8;

// Whether findidiom(word) would find an idiom at the text position now, asked without any of its
// effects: the idiom end and key, the comment display, the current dictionary and its record
// offset stay as they are, and nothing is traced. True also when the answer cannot be worked out
// that way (traced runs, a memory that could not be kept): then the caller takes the long way.
bool idiom_search_finds(const char* word);

// The idiom search in the current dictionary. On success the dictionary's text stream stands at
// the idiom's translation fields and its record_offset at the idiom record. Traced as "findidiom2".
int findidiom2(const char* word);

// 1 when the text word at `text` matches the idiom key element `element` (which may go on with
// "+" and more elements): as written (wordcmp), reduced to it by one regular change rule, or
// through a reference entry whose target is it. Leaves the current dictionary and its probe state
// as it found them. Traced as "wordspcmp".
int wordspcmp(const char* element, const char* text);

// --- Comments. ---

constexpr int kCommentSlotCount = 100;

// One registered record: its dictionary (0 user, 1 technical, 2 basic), its offset in that
// dictionary's text file and its use counter (0 = free slot).
struct CommentSlot {
  int dictionary = 0;
  std::uint32_t record_offset = 0;
  std::int32_t counter = 0;
};

// Registers the record at `record_offset` of dictionary `dictionary` for the comment display: a new
// record takes the first free slot with its counter at the interval + 1 (due at once), a known one
// counts one more use. Nothing happens while the comment interval is 0 (or below) or when all
// slots hold other records. Traced as "setcomment".
void setcomment(int dictionary, std::uint32_t record_offset);

// Slot i (0..kCommentSlotCount-1; others give slot 0), for inspection.
const CommentSlot& comment_slot(int i);

// The first slot at or after `from` whose counter is greater than the comment interval, or -1 when
// there is none or the interval is 0 (or below: comments off).
int next_due_comment(int from);
// Marks slot i as shown: its counter goes back to 1, so it is due again after `interval` more uses.
void mark_comment_shown(int i);
// Reads slot i's record into `record` (cleared first): makes the slot's dictionary current,
// positions its text stream at the record and reads the record with its continuation lines (at
// most 3999 bytes), then adds a line feed (give a buffer of more than 4000 bytes, Text4256, so that
// it always fits). 0 (record empty) when the slot is free or its dictionary is not open, else 1.
int read_comment_record(int i, base::TextBuf& record);

// Empties the comment slot table.
void reset_comments();

}  // namespace engine
