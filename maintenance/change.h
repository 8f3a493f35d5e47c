// One change of a dictionary (an insertion, a deletion, a merge, a conversion) made safe against
// other programs on the same dictionary and against a crash half-way.
//
// While a change runs, this program holds the exclusive advisory lock of the dictionary's text file,
// has read the text and index afresh (another program may have changed them since), and the
// index header reads "..... " (provisional). The header gets its magic and the record count back
// only when the change has completed, so a program that ends in the middle of a change leaves an
// index that the next opening, or the next change, rebuilds from the text.
#pragma once

#include <cstdint>

namespace maintenance {

class DictionaryChange {
 public:
  // Makes dictionary `dic` current and starts a change of it. When it cannot start (the dictionary
  // is not open, may not be written, or another program keeps it locked beyond the wait), the
  // reason is shown in class 2 and ok() is false. Inside a change of the same dictionary (an
  // insertion made by a merge) it joins that change: the outer change keeps the lock and finishes.
  explicit DictionaryChange(int dic);
  ~DictionaryChange();
  DictionaryChange(const DictionaryChange&) = delete;
  DictionaryChange& operator=(const DictionaryChange&) = delete;

  bool ok() const { return ok_; }
  // The index was rebuilt during the change (its capacity ran short): the change that holds the
  // lock makes its dictionary current again and marks the index provisional again.
  bool rebuilt();
  // The text no longer matches the index (a write failed half-way, the index had no free slot):
  // the index stays provisional and is rebuilt by the next opening or change.
  // A joined change abandons the change it joined.
  void abandon();
  bool abandoned() const;
  // Completes the change: the text is flushed and put on the disk, then the record count and the
  // magic go back into the index header and the lock is released. A joined change only flushes the
  // text. False (with a message) when a write failed. Called by the destructor when not called.
  // The change's dictionary is current afterwards.
  bool finish();

 private:
  int dic_;
  bool ok_ = false;
  bool outer_ = false;
  bool finished_ = false;
};

// Where the text of dictionary `dic` ends after this program's last append in the change under
// way (the text then ends with a line feed), or -1 when not known: no one else appends meanwhile,
// so the next append needs no look at the file.
std::int64_t known_text_end(int dic);
void set_known_text_end(int dic, std::int64_t end);

// True while this program holds a change of dictionary `dic` (0..2).
bool changing(int dic);

// Shows "could not write the dictionary" for the current dictionary in class 2.
void put_write_failure();

}  // namespace maintenance
