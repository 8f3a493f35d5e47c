// The help viewer: pages of a plain Shift-JIS help file shown by topic, with the selection menu at
// the end of each page, a back-page history and free search; and the index that makes topics quick
// to find, appended to the help file itself behind a DOS end-of-file mark the first time it is used.
//
// Help file layout: a page begins with "@@" and its topic keywords (the rest of that line is also
// the heading); "@" alone ends a page, "@" and a blank end it with a selection menu (continued by
// lines that begin with "&"), "@P" is a pause point. The index is 0x1A, a line feed, one line
// "%12ld %s\n" per keyword (offset of the text after "@@", keyword) and the marker line
// "%12ld LEXIHELPindexed\n" with the offset of the first index line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/stream.h"

namespace help {

// Viewer modes: 0 the interactive viewer (.help, .grammar), 1 one page shown inline without a
// prompt (a dictionary comment that refers to a topic).
constexpr int kInteractive = 0;
constexpr int kInline = 1;

// The pages remembered for "back page".
constexpr int kHistoryDepth = 19;

// Reads one index line at the stream position: blanks, a decimal number (other characters before
// the next blank are ignored), and the rest of the line as the keyword (cut to the keyword buffer
// without splitting a character). Returns 2, or 0xFF when the end of the file came first; the
// outputs are 0 and empty until read.
int readinxline(platform::Stream& s, std::int64_t& offset, base::TextBuf& keyword);

// One keyword of the index and the offset of its page (the text after "@@").
struct HelpTopic {
  std::int64_t offset;
  std::string keyword;
};

// Reads the help text of `s` from its start up to `text_end` and returns one entry per keyword of
// every topic line, in file order. A topic line's keywords are its tokens that begin at a letter;
// the tokens "【" and "】" are not keywords. Lines longer than a line buffer are read whole and
// only their start is looked at, so text inside a long line never counts as a topic line.
// At trace level 1 and above each keyword is shown as a progress line (class 1).
std::vector<HelpTopic> scan_help_topics(platform::Stream& s, std::int64_t text_end);

// The offset of the first index line when the file ends with the index marker line, else -1.
std::int64_t indexed_start(platform::Stream& s);

// Appends the index to a help file opened for reading and updating ("r+"): 0x1A, a line feed, the
// index lines and the marker line. Returns the index start, or -1 when writing failed (the error
// left in the stream). The file is indexed as it is, so call it only when indexed_start is -1.
std::int64_t makehelpinx(platform::Stream& s);

// Shows the help file `file` at `topic` in `mode`. A topic written "name@topic" names another help
// file; an empty file name, or one with "*" or "?", opens the file selector. One leading "." of
// the topic is skipped and an empty topic is "menu". A file that is not yet indexed is indexed
// now; one that cannot be written is indexed in memory for the rest of the run instead.
void helpview(const char* file, const char* topic, int mode);

// Empties the page history and the in-memory indexes (the state at start).
void reset_help_state();

}  // namespace help
