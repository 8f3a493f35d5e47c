#include "output/epub_book.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/sjis.h"
#include "output/html_result.h"
#include "output/markup.h"
#include "output/message.h"
#include "output/session.h"
#include "output/unit_model.h"
#include "output/zip_container.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "platform/textcode.h"

namespace output::epub {
namespace {

// The book's files. The package document, the navigation document and the chapters are written
// by this module only, in the forms below, which it reads back when a later run adds a chapter.
constexpr const char* kMimetypeName = "mimetype";
constexpr std::string_view kMimetype = "application/epub+zip";
constexpr const char* kContainerName = "META-INF/container.xml";
constexpr const char* kPackageName = "EPUB/package.opf";
constexpr const char* kNavName = "EPUB/nav.xhtml";
constexpr const char* kStyleName = "EPUB/style.css";

constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles>\n"
    "<rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "</rootfiles>\n"
    "</container>\n";

// The start of every XHTML document of the book, up to its title.
constexpr std::string_view kXhtmlStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"ja\" "
    "xml:lang=\"ja\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\"/>\n"
    "<title>";
constexpr std::string_view kXhtmlHeadEnd =
    "</title>\n"
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n"
    "</head>\n"
    "<body>\n";
constexpr std::string_view kXhtmlEnd = "</body>\n</html>\n";

// A navigation entry as the navigation document holds it, one a line.
constexpr std::string_view kNavEntryStart = "<li><a href=\"";
constexpr std::string_view kNavEntryMiddle = "\">";
constexpr std::string_view kNavEntryEnd = "</a></li>";

// The longest title taken from a first line, in bytes.
constexpr std::size_t kTitleLimit = 80;

struct BookState {
  bool active = false;
  std::string name;
  std::string body;  // the chapter's markup, UTF-8
  // The chapter's title: the document's name, and the first line of the run's text as far as it
  // has come (Shift-JIS, as written).
  bool name_taken = false;
  std::string document_name;
  std::string first_line;
  bool line_ended = false;  // a line break came after the first line's text
  bool line_done = false;   // the first line is known: it is a heading or it is not
  bool heading = false;     // the first unit is that one line alone, short enough for a title
  bool too_long = false;
};

BookState g_book;

// Text that goes into the book's XML: UTF-8, escaped.
std::string escaped_utf8(std::string_view shift_jis) {
  std::string markup;
  markup::append_escaped(markup, shift_jis);
  platform::Cp932ToUtf8 to_utf8(false);
  std::string out;
  to_utf8.feed(markup, out);
  return out;
}

// The title from a document's name: its last component, in the program's Shift-JIS (a name
// given in UTF-8 is converted).
std::string title_from_name(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (!platform::looks_like_utf8(name, true)) return std::string(name);
  platform::Utf8Decoder decoder;
  std::string out;
  decoder.feed(name, out);
  decoder.finish(out);
  return out;
}

// Blanks, tabs and line breaks made one blank, none at either end.
std::string one_line(std::string_view text) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < text.size(); i += base::sjis_length(text, i)) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out.append(text.substr(i, base::sjis_length(text, i)));
  }
  return out;
}

// Follows the first text of the run for the chapter's title: the document's name, and the first
// line up to where it is known whether the first unit is that one line alone (a heading).
void note_title_text(std::string_view text) {
  BookState& b = g_book;
  if (!b.name_taken) {
    b.name_taken = true;
    if (!source_name().empty()) b.document_name = title_from_name(source_name());
  }
  if (b.line_done) return;
  for (std::size_t i = 0; i < text.size(); i += base::sjis_length(text, i)) {
    const std::size_t n = base::sjis_length(text, i);
    const bool blank = text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n';
    if (text[i] == '\n' && !one_line(b.first_line).empty()) b.line_ended = true;
    if (b.line_ended) {
      if (!blank) b.line_done = true;  // more text in the unit: the first line is no heading
      if (b.line_done) return;
      continue;
    }
    if (b.first_line.size() + n > kTitleLimit) {
      b.too_long = true;
      continue;
    }
    b.first_line.append(text.substr(i, n));
  }
}

// The first unit has ended: a first line that was all of it is a heading.
void note_title_unit_end() {
  BookState& b = g_book;
  if (b.line_done || one_line(b.first_line).empty()) return;
  b.line_done = true;
  b.heading = !b.too_long;
}

// The chapter's title: a heading the text begins with, else the document's name, else (text
// typed or read from standard input) the beginning of the first line.
std::string chapter_title() {
  const BookState& b = g_book;
  std::string title = one_line(b.heading || b.document_name.empty() ? b.first_line : b.document_name);
  return title.empty() ? "LEXIMO" : title;
}

// The book as a writer of the unit model: the markup goes into the chapter, in UTF-8.
class BookWriter final : public markup::UnitWriter {
 public:
  void separator(std::string_view text) override {
    note_title_text(text);
    UnitWriter::separator(text);
  }
  void word(const unit::Word& w) override {
    note_title_text(w.source);
    UnitWriter::word(w);
  }
  void end_unit() override {
    note_title_unit_end();
    UnitWriter::end_unit();
  }

 protected:
  ResultWrite emit() override {
    std::string& out = pending();
    if (!out.empty()) {
      platform::Cp932ToUtf8 to_utf8(false);
      to_utf8.feed(out, g_book.body);
      out.clear();
    }
    return ResultWrite::written;
  }
};

BookWriter g_writer;

ResultWrite write_text(std::string_view text) {
  if (!g_book.active) return ResultWrite::none;
  return g_writer.text(text);
}

// The time the book is made, in UTC: now, or SOURCE_DATE_EPOCH when it is set (a reproducible
// book for tests and builds).
std::time_t book_time() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long t = std::strtoll(epoch, &end, 10);
    if (end != epoch && *end == '\0' && t >= 0) return static_cast<std::time_t>(t);
  }
  return std::time(nullptr);
}

std::string utc_stamp(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// A random (version 4) UUID naming a new book.
std::string new_identifier() {
  std::random_device random;
  unsigned char b[16];
  for (unsigned char& c : b) c = static_cast<unsigned char>(random() & 0xFF);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char out[64];
  std::snprintf(out, sizeof out, "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

// One chapter of the book: its file (in EPUB/) and its title, escaped.
struct Chapter {
  std::string file;
  std::string title;
};

// What a book of this program says of itself: its identifier and title (escaped, as written) and
// its chapters in order.
struct Book {
  std::string identifier;
  std::string title;
  std::vector<Chapter> chapters;
};

// The text between `open` and the next `close` after it; false when either is missing.
bool between(std::string_view text, std::string_view open, std::string_view close, std::string& out) {
  const std::size_t from = text.find(open);
  if (from == std::string_view::npos) return false;
  const std::size_t to = text.find(close, from + open.size());
  if (to == std::string_view::npos) return false;
  out.assign(text.substr(from + open.size(), to - from - open.size()));
  return true;
}

// Reads a book that this program wrote; false for anything else (another program's book, a file
// that is no ZIP archive), which a chapter cannot safely be added to.
bool read_book(const zip::Archive& archive, Book& book) {
  if (archive.entry_count() < 1 || archive.entry_name(0) != kMimetypeName || !archive.entry_stored(0)) return false;
  std::string mimetype, package, nav;
  if (!archive.read(kMimetypeName, mimetype) || mimetype != kMimetype) return false;
  if (!archive.read(kPackageName, package) || !archive.read(kNavName, nav)) return false;
  if (!between(package, "<dc:identifier id=\"book-id\">", "</dc:identifier>", book.identifier) ||
      !between(package, "<dc:title>", "</dc:title>", book.title))
    return false;
  std::string_view rest = nav;
  for (std::size_t at; (at = rest.find(kNavEntryStart)) != std::string_view::npos;) {
    rest.remove_prefix(at + kNavEntryStart.size());
    const std::size_t middle = rest.find(kNavEntryMiddle);
    const std::size_t end = rest.find(kNavEntryEnd);
    if (middle == std::string_view::npos || end == std::string_view::npos || middle > end) return false;
    Chapter c{std::string(rest.substr(0, middle)),
              std::string(rest.substr(middle + kNavEntryMiddle.size(), end - middle - kNavEntryMiddle.size()))};
    if (!archive.has("EPUB/" + c.file)) return false;
    book.chapters.push_back(std::move(c));
    rest.remove_prefix(end);
  }
  return !book.chapters.empty();
}

std::string chapter_file(std::size_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "chapter-%04zu.xhtml", number);
  return name;
}

std::string package_document(const Book& book, const std::string& modified) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"book-id\" "
      "xml:lang=\"ja\">\n"
      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<dc:identifier id=\"book-id\">" +
      book.identifier +
      "</dc:identifier>\n"
      "<dc:title>" +
      book.title +
      "</dc:title>\n"
      "<dc:language>ja</dc:language>\n"
      "<dc:language>en</dc:language>\n"
      "<dc:creator>LEXIMO</dc:creator>\n"
      "<meta property=\"dcterms:modified\">" +
      modified +
      "</meta>\n"
      "</metadata>\n"
      "<manifest>\n"
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
      "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n";
  for (std::size_t i = 0; i < book.chapters.size(); ++i)
    out += "<item id=\"c" + std::to_string(i + 1) + "\" href=\"" + book.chapters[i].file +
           "\" media-type=\"application/xhtml+xml\"/>\n";
  out += "</manifest>\n<spine>\n";
  for (std::size_t i = 0; i < book.chapters.size(); ++i) out += "<itemref idref=\"c" + std::to_string(i + 1) + "\"/>\n";
  out += "</spine>\n</package>\n";
  return out;
}

std::string navigation_document(const Book& book) {
  std::string out(kXhtmlStart);
  out += book.title;
  out += kXhtmlHeadEnd;
  out += "<nav epub:type=\"toc\" id=\"toc\">\n<h1 class=\"title\">" + escaped_utf8("目次") + "</h1>\n<ol>\n";
  for (const Chapter& c : book.chapters) {
    out += kNavEntryStart;
    out += c.file;
    out += kNavEntryMiddle;
    out += c.title;
    out += kNavEntryEnd;
    out += '\n';
  }
  out += "</ol>\n</nav>\n";
  out += kXhtmlEnd;
  return out;
}

std::string chapter_document(const std::string& title, const std::string& body) {
  std::string out(kXhtmlStart);
  out += title;
  out += kXhtmlHeadEnd;
  out += "<article class=\"run\">\n<h1 class=\"title\">" + title + "</h1>\n";
  out += body;
  out += "</article>\n";
  out += kXhtmlEnd;
  return out;
}

// The book's old bytes: false, after the message, when the file is there but cannot be read or is
// no book of this program's.
bool old_book(const std::string& name, std::string& bytes, zip::Archive& archive, Book& book) {
  bytes.clear();
  if (!platform::file_exists(platform::resolve_name(name))) return archive.open({});
  if (!platform::read_whole_file(name, bytes)) {
    put_messagef(kErrorClass, " ERROR : 本 %s が読めません。\n", name.c_str());
    return false;
  }
  if (bytes.empty()) return archive.open({});
  if (!archive.open(bytes) || !read_book(archive, book)) {
    put_messagef(kErrorClass, " ERROR : %s は LEXIMO の本ではないので、章を加えられません。\n", name.c_str());
    return false;
  }
  return true;
}

// Makes the book with the new chapter and puts it in its file.
bool write_book(const std::string& name, std::string title, const std::string& body) {
  zip::Archive archive;
  std::string bytes;
  Book book;
  if (!old_book(name, bytes, archive, book)) return false;
  const std::time_t now = book_time();
  const bool new_book = book.chapters.empty();
  if (new_book) {
    book.identifier = new_identifier();
    book.title = title;
  }
  std::string file = chapter_file(book.chapters.size() + 1);
  for (std::size_t n = book.chapters.size() + 2; archive.has("EPUB/" + file); ++n) file = chapter_file(n);
  book.chapters.push_back({file, std::move(title)});
  bool ok = true;
  if (new_book) {
    // The mimetype first and stored: a reader knows the book by its first bytes.
    ok = archive.put(kMimetypeName, std::string(kMimetype), false, now) &&
         archive.put(kContainerName, std::string(kContainer), true, now);
  }
  std::string style(markup::kStyle);
  style += "h1.title{font-size:1.2em;margin:.6em 0}\n";
  ok = ok && archive.put(kStyleName, std::move(style), true, now) &&
       archive.put("EPUB/" + file, chapter_document(book.chapters.back().title, body), true, now) &&
       archive.put(kNavName, navigation_document(book), true, now) &&
       archive.put(kPackageName, package_document(book, utc_stamp(now)), true, now);
  std::string made;
  ok = ok && archive.finish(made);
  return ok && platform::replace_file(name, made);
}

}  // namespace

bool is_book_name(const char* name) { return html::has_suffix(name, ".epub"); }

bool begin_result(const char* name) {
  g_book = BookState{};
  g_writer.reset();
  if (!zip::available()) {
    if (zip::built_with_libzip())
      put_messagef(kErrorClass, " ERROR : libzip を読み込めないので、EPUB の本 %s は書けません。\n", name);
    else
      put_messagef(kErrorClass, " ERROR : このLEXIMOは libzip なしで作られたので、EPUB の本 %s は書けません。\n", name);
    set_output_lost();  // the result asked for is not written
    return false;
  }
  {
    // Refused now rather than at the end of the run: a file that no chapter can be added to.
    zip::Archive archive;
    std::string bytes;
    Book book;
    if (!old_book(name, bytes, archive, book)) {
      set_output_lost();
      return false;
    }
  }
  g_book.active = true;
  g_book.name = name;
  set_result_writer(write_text);
  unit::attach_result_writer(g_writer);
  return true;
}

void end_result() {
  BookState& b = g_book;
  if (!b.active) return;
  g_writer.close();
  g_writer.flush();
  set_result_writer(nullptr);
  unit::detach_result_writer(g_writer);
  const std::string name = b.name;
  const std::string body = std::move(b.body);
  const std::string title = chapter_title();
  g_book = BookState{};
  g_writer.reset();
  if (body.empty()) return;
  if (!write_book(name, escaped_utf8(title), body)) {
    set_output_lost();
    report_result_write_failure();
  }
}

bool active() { return g_book.active; }

}  // namespace output::epub
