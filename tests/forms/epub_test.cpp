// The EPUB book through the real program with the bundled dictionaries: the books of the samples
// and a book two runs appended to pass epubcheck with no error and no warning, the container
// begins with the stored mimetype, a run adds one chapter and leaves the others as they were,
// a source text stays text, a headless browser finds every gloss of a chapter above its word,
// and a book that cannot be written or added to is never damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "output/zip_container.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/browser_layout.h"
#include "tests/support/files.h"

namespace {

using namespace formstest;

// The command that runs epubcheck, or "" when it is not installed. Debian's /usr/bin/epubcheck is
// the jar itself, which runs only where the kernel knows jars; java runs it anywhere.
std::string epubcheck_command() {
  if (fs::exists("/usr/share/java/epubcheck.jar") && have("java")) return "java -jar /usr/share/java/epubcheck.jar";
  if (have("epubcheck")) return "epubcheck";
  return "";
}

// The elements the book's documents hold; any other tag came from the source text.
const std::set<std::string> kOwnTags = {"?xml",    "!DOCTYPE", "html", "head", "meta", "title", "link",  "body",
                                        "article", "h1",       "p",    "ruby", "rt",   "span",  "small", "details",
                                        "summary", "div",      "b",    "nav",  "ol",   "li",    "a"};

void expect_only_own_tags(const std::string& xhtml) {
  std::regex tag("<(/?)([^\\s>/]*)");
  for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), tag); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(kOwnTags.count((*it)[2].str())) << "foreign markup: " << it->str();
}

class Book : public Forms {
 protected:
  // epubcheck's verdict on a book: its closing lines when it found anything, else "".
  std::string epubcheck_report(const fs::path& book) {
    const Shell r = sh(epubcheck_command() + " '" + book.string() + "'");
    if (r.status == 0 && r.out.find("No errors or warnings detected.") != std::string::npos) return "";
    return r.out.empty() ? "epubcheck exit status " + std::to_string(r.status) : r.out;
  }

  // An entry of the book ("" when it has none).
  static std::string entry(const fs::path& book, const std::string& name) {
    output::zip::Archive archive;
    std::string content;
    if (!archive.open(testsupport::read_file(book)) || !archive.read(name, content)) return "";
    return content;
  }
};

// The first bytes of the file: a local header of the entry "mimetype", stored (method 0), with
// no extra field, holding "application/epub+zip".
void expect_mimetype_first(const std::string& book) {
  ASSERT_GT(book.size(), 58u);
  EXPECT_EQ(book.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(book[8], 0);  // compression method, low byte
  EXPECT_EQ(book[9], 0);
  EXPECT_EQ(book[26], 8);  // name length
  EXPECT_EQ(book[28], 0);  // extra field length
  EXPECT_EQ(book[29], 0);
  EXPECT_EQ(book.substr(30, 28), "mimetypeapplication/epub+zip");
}

TEST_F(Book, AFileNoChapterCanBeAddedToIsRefusedAndLeftAlone) {
  // A file of that name which this program did not make: no chapter is added to it.
  testsupport::write_file(path("notes.epub"), "my own notes\n");
  testsupport::write_file(path("doc.txt"), "The Hare slept.\n");
  const Shell r = sh("$LEXIMO user doc.txt notes.epub -q");
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_EQ(testsupport::read_file(path("notes.epub")), "my own notes\n");
  EXPECT_NE(r.out.find(" ERROR : notes.epub は LEXIMO の本ではないので、章を加えられません。\n"), std::string::npos)
      << r.out;
  // A program built with libzip loads it when a book is first written: the book tests below run.
  EXPECT_EQ(output::zip::available(), output::zip::built_with_libzip());
  if (output::zip::available()) return;
  // A program built without libzip refuses every book, with a message, and makes no file.
  const Shell none = sh("$LEXIMO user doc.txt new.epub -q");
  EXPECT_EQ(none.status, 4);
  EXPECT_NE(none.out.find("このLEXIMOは libzip なしで作られたので、EPUB の本 new.epub は書けません。"),
            std::string::npos)
      << none.out;
  EXPECT_FALSE(fs::exists(path("new.epub")));
}

TEST_F(Book, SamplesAndAnAppendedBookPassEpubcheck) {
  if (!output::zip::available()) GTEST_SKIP() << "built without libzip: books are refused";
  std::vector<fs::path> books;
  // A chapter is titled by the heading its text begins with, else by the document's name (prose.txt
  // begins with a paragraph).
  const std::map<std::string, std::string> titles = {{"fable.txt", "The Hare and the Tortoise"},
                                                     {"prose.txt", "prose.txt"},
                                                     {"technical.txt", "Finding a Word Quickly"}};
  for (const char* sample : {"fable.txt", "prose.txt", "technical.txt"}) {
    SCOPED_TRACE(sample);
    const fs::path book = path(std::string(sample) + ".epub");
    // Part-of-speech labels and comments at every use, so that every kind of element appears.
    run(kSource / "samples" / sample, book.string(), "-p3c1");
    const std::string bytes = testsupport::read_file(book);
    expect_mimetype_first(bytes);
    const std::string chapter = entry(book, "EPUB/chapter-0001.xhtml");
    EXPECT_GT(count_of(chapter, "<ruby"), 100u);
    EXPECT_GT(count_of(chapter, "<details class=\"comments\">"), 0u);
    EXPECT_NE(chapter.find("<title>" + titles.at(sample) + "</title>"), std::string::npos);
    EXPECT_NE(chapter.find("<h1 class=\"title\">" + titles.at(sample) + "</h1>"), std::string::npos);
    EXPECT_NE(entry(book, "EPUB/style.css").find("ruby,.undefined{"), std::string::npos);
    expect_only_own_tags(chapter);
    books.push_back(book);
  }

  // A second run adds a chapter: the first stays byte for byte, the navigation lists both.
  const fs::path two = path("two.epub");
  run(kSource / "samples" / "fable.txt", two.string());
  const std::string first_chapter = entry(two, "EPUB/chapter-0001.xhtml");
  const std::string first_package = entry(two, "EPUB/package.opf");
  run(kSource / "samples" / "prose.txt", two.string());
  expect_mimetype_first(testsupport::read_file(two));
  EXPECT_EQ(entry(two, "EPUB/chapter-0001.xhtml"), first_chapter);
  EXPECT_NE(entry(two, "EPUB/chapter-0002.xhtml").find("<h1 class=\"title\">prose.txt</h1>"), std::string::npos);
  const std::string nav = entry(two, "EPUB/nav.xhtml");
  EXPECT_NE(nav.find("<li><a href=\"chapter-0001.xhtml\">The Hare and the Tortoise</a></li>\n"
                     "<li><a href=\"chapter-0002.xhtml\">prose.txt</a></li>\n"),
            std::string::npos)
      << nav;
  const std::string package = entry(two, "EPUB/package.opf");
  EXPECT_NE(package.find("<itemref idref=\"c1\"/>\n<itemref idref=\"c2\"/>\n"), std::string::npos) << package;
  // The book keeps its identity and the title of its first chapter.
  auto identifier = [](const std::string& opf) { return opf.substr(opf.find("urn:uuid:"), 45); };
  EXPECT_EQ(identifier(package), identifier(first_package));
  EXPECT_NE(package.find("<dc:title>The Hare and the Tortoise</dc:title>"), std::string::npos);
  books.push_back(two);

  const std::string check = epubcheck_command();
  if (check.empty()) GTEST_SKIP() << "epubcheck is not installed (CI installs it, see .ci/run)";
  for (const fs::path& book : books) EXPECT_EQ(epubcheck_report(book), "") << book;
}

TEST_F(Book, SourceTextStaysTextAndTitlesComeFromTheFirstLineWithoutAName) {
  if (!output::zip::available()) GTEST_SKIP() << "built without libzip: books are refused";
  testsupport::write_file(path("evil.txt"), kHostileText);
  // From standard input there is no document name: the first line is the title.
  const Shell r = sh("$LEXIMO user - evil.epub -q < evil.txt");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string chapter = entry(path("evil.epub"), "EPUB/chapter-0001.xhtml");
  expect_only_own_tags(chapter);
  EXPECT_EQ(chapter.find("<script"), std::string::npos);
  EXPECT_EQ(chapter.find("<i>"), std::string::npos);
  for (const char* escaped : {"&lt;<ruby", "&lt;/", "&amp;<", "&quot;", "&#39;", "&gt;"})
    EXPECT_NE(chapter.find(escaped), std::string::npos) << escaped;
  EXPECT_NE(chapter.find("\xE6\x97\xA5\xE6\x9C\xAC"), std::string::npos);  // 日本 in UTF-8
  EXPECT_NE(chapter.find("<title>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; Tom &amp;amp; Jerry&#39;s"),
            std::string::npos)
      << chapter.substr(0, 600);
  EXPECT_NE(chapter.find("<span class=\"undefined\" title=\"?\">Zzyzx</span>"), std::string::npos);
  if (!epubcheck_command().empty()) {
    EXPECT_EQ(epubcheck_report(path("evil.epub")), "");
  }
}

// .to in a document changes to a book, which then gets the rest of the run; the first result file
// keeps its own form.
TEST_F(Book, ToChoosesTheBookByItsName) {
  if (!output::zip::available()) GTEST_SKIP() << "built without libzip: books are refused";
  testsupport::write_file(path("doc.txt"), "The Fox ran.\n\n.to Second.EPUB\n\nThe Tortoise won.\n");
  std::ofstream(path("test.cfg"), std::ios::app) << "DOCUMENTCOMMANDS=ALL\n";  // this document's .to may run
  run(path("doc.txt"), "first.html");
  const std::string html = testsupport::read_file(path("first.html"));
  EXPECT_NE(html.find(">Fox<"), std::string::npos);
  EXPECT_EQ(html.find(">Tortoise<"), std::string::npos);
  const std::string chapter = entry(path("Second.EPUB"), "EPUB/chapter-0001.xhtml");
  EXPECT_NE(chapter.find(">Tortoise<"), std::string::npos);
  EXPECT_EQ(chapter.find(">Fox<"), std::string::npos);
}

TEST_F(Book, ChapterLaysOutInABrowserAsTheHtmlResultDoes) {
  if (!output::zip::available()) GTEST_SKIP() << "built without libzip: books are refused";
  if (!have("chromium"))
    GTEST_SKIP() << "chromium is not installed: the browser layout test is skipped (CI installs it, see .ci/run)";
  run(kSource / "samples" / "fable.txt", path("fable.epub").string());
  // The chapter as the book holds it, beside its style sheet, with the measuring script before
  // the end of its body (in CDATA: the page is XML).
  const fs::path pages = path("pages");
  fs::create_directories(pages);
  testsupport::write_file(pages / "style.css", entry(path("fable.epub"), "EPUB/style.css"));
  std::string chapter = entry(path("fable.epub"), "EPUB/chapter-0001.xhtml");
  const std::size_t body_end = chapter.rfind("</body>");
  ASSERT_NE(body_end, std::string::npos);
  chapter.insert(body_end, std::string("<script>//<![CDATA[\n") + testsupport::kLayoutScript + "//]]></script>\n");
  testsupport::write_file(pages / "chapter.xhtml", chapter);
  const std::string report = testsupport::browser_layout_report(dir_, pages / "chapter.xhtml");
  EXPECT_EQ(testsupport::layout_figure(report, "fails"), 0) << report;
  EXPECT_GT(testsupport::layout_figure(report, "rubies"), 150) << report;
  EXPECT_GE(testsupport::layout_figure(report, "idioms"), 5) << report;
  EXPECT_GT(testsupport::layout_figure(report, "lines"), 15) << report;
  std::printf("the chapter in the browser: %s\n", report.c_str());
}

// A full disk while the book is written: the old book stays as it was, no new file is left
// beside it, and the run ends as one that lost its result (status 4), saying so once.
TEST_F(Book, AFullDiskLeavesTheOldBook) {
  if (!output::zip::available()) GTEST_SKIP() << "built without libzip: books are refused";
  testsupport::write_file(path("short.txt"), "The Hare slept.\n");
  run(path("short.txt"), path("old.epub").string());
  Shell r;
  if (!on_full_disk("cp old.epub small/book.epub && head -c 1000000 /dev/zero > small/filler 2>/dev/null;",
                    "$LEXIMO user '" + (kSource / "samples" / "fable.txt").string() +
                        "' small/book.epub -q; echo leximo-status=\\$?; cmp small/book.epub old.epub && echo "
                        "book-intact; ls -A small",
                    r))
    GTEST_SKIP() << "no private mount namespace with a tmpfs here (needs root): " << r.out;
  EXPECT_NE(r.out.find("leximo-status=4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("book-intact\nbook.epub\nfiller\n"), std::string::npos) << r.out;
  EXPECT_EQ(count_of(r.out, kWriteFailed), 1u) << r.out;
}

}  // namespace
