// The HTML result through the real program with the bundled dictionaries: a result file named
// *.html gets a valid HTML5 document (checked by tidy, an HTML5 validator) in which every special
// character of the source is escaped and only the program's own elements appear; appended runs
// keep it one valid document; and a headless browser reading the fable's result finds every gloss
// above its word, no two glosses of a line overlapping and each idiom's gloss across its words.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/options.h"
#include "documents/units.h"
#include "output/html_result.h"
#include "output/message.h"
#include "output/session.h"
#include "platform/terminal.h"
#include "tests/support/browser_layout.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource(LEXIMO_SOURCE_DIR);

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The document is UTF-8, while the test's narrow literals are compiled to Shift-JIS.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The elements the program writes; any other tag in a result came from the source text.
const std::set<std::string> kOwnTags = {"!DOCTYPE", "html",    "head",    "meta", "title", "style",
                                        "body",     "article", "p",       "ruby", "rt",    "span",
                                        "small",    "details", "summary", "div",  "b"};

// Every "<" of the document opens or closes one of the program's own elements.
void expect_only_own_tags(const std::string& html) {
  std::regex tag("<(/?)([^\\s>/]*)");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(kOwnTags.count((*it)[2].str())) << "foreign markup: " << it->str();
}

class HtmlResult : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_html_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    testsupport::copy_bundled_data(dir_);
    testsupport::write_program_config(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program quietly on a document with a result file and the given options.
  void run(const fs::path& document, const std::string& result, const std::string& options = "") {
    std::string cmd = "cd '" + dir_.string() + "' && LEXIMOCFG='" + (dir_ / "test.cfg").string() + "' '" +
                      LEXIMO_BINARY + "' user '" + document.string() + "' " + result + " -q " + options +
                      " </dev/null >'" + (dir_ / "screen.txt").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << cmd;
  }

  // tidy's verdict: empty when the document is valid HTML5 without warnings.
  std::string tidy_report(const fs::path& file) {
    const fs::path report = dir_ / "tidy.txt";
    int status = std::system(("tidy -errors -quiet '" + file.string() + "' >'" + report.string() + "' 2>&1").c_str());
    std::string text = testsupport::read_file(report);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "(tidy exit status " + std::to_string(status) + ")";
    return text;
  }

  fs::path dir_;
};

TEST_F(HtmlResult, SamplesAreValidHtml5) {
  if (!have("tidy")) GTEST_SKIP() << "tidy is not installed (CI installs it, see .ci/run)";
  for (const char* sample : {"fable.txt", "prose.txt", "technical.txt"}) {
    SCOPED_TRACE(sample);
    const fs::path result = dir_ / (std::string(sample) + ".html");
    // Part-of-speech labels and comments at every use, so that every kind of element appears.
    run(kSource / "samples" / sample, result.string(), "-p3c1");
    const std::string html = testsupport::read_file(result);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_GT(count_of(html, "<ruby"), 100u);
    EXPECT_GT(count_of(html, "<details class=\"comments\">"), 0u);
    EXPECT_GT(count_of(html, "<small class=\"part\">"), 100u);
    EXPECT_EQ(tidy_report(result), "");
    expect_only_own_tags(html);
  }
}

// The fable's lines that the README shows: words with glosses, idioms over their words, the
// comment of an entry, and an undefined word without a gloss.
TEST_F(HtmlResult, WordsIdiomsCommentsAndUndefinedWords) {
  std::ofstream(dir_ / "doc.txt", std::ios::binary) << "The Hare, lying down by the wayside, fell fast asleep. Zzyzx\n";
  run(dir_ / "doc.txt", "out.html");
  const std::string html = testsupport::read_file(dir_ / "out.html");
  EXPECT_NE(html.find(utf8(u8"<ruby title=\"n: ウサギ\"><span class=\"word\">Hare</span><rt lang=\"ja\">野ウサギ</rt>"
                           u8"</ruby>")),
            std::string::npos);
  // The idiom's translation spans lying and down; lying keeps its own gloss under it.
  EXPECT_NE(html.find(utf8(
                u8"<span class=\"idiom\"><span class=\"gloss\" lang=\"ja\" title=\"横たわること\">横になっている"
                u8"</span><span class=\"words\"><ruby title=\"v: うそをつくこと\"><span class=\"word\">lying</span>"
                u8"<rt lang=\"ja\">横たわっている</rt></ruby> <ruby")),
            std::string::npos)
      << html;
  const std::size_t down = html.find(">down</span>");
  ASSERT_NE(down, std::string::npos);
  EXPECT_EQ(html.find("</span></span>", down), html.find("</rt></ruby>", down) + 12) << "the idiom ends after down";
  EXPECT_EQ(count_of(html, "<span class=\"idiom\">"), 3u);  // lie down, by the wayside, fall fast asleep
  EXPECT_NE(html.find("<span class=\"undefined\" title=\"?\">Zzyzx</span>"), std::string::npos);
  EXPECT_NE(html.find(utf8(u8"<div><b>lie</b>\tv\t横たわる\tうそをつく\t; ｢うそをつく｣ (lied)")), std::string::npos);
  EXPECT_NE(html.find(utf8(u8"<details class=\"comments\"><summary>注釈</summary>")), std::string::npos);
}

TEST_F(HtmlResult, SourceTextCannotInjectMarkup) {
  // A script element, an entity, quotes, a Shift-JIS word and a lead byte with no trail byte
  // before a "<".
  std::ofstream(dir_ / "doc.txt", std::ios::binary)
      << "<script>alert(\"x\")</script> Tom &amp; Jerry's \"cat\" <b onclick='x'>bold</b> 日本 \x81<i>it</i>\n";
  run(dir_ / "doc.txt", "evil.html");
  const std::string html = testsupport::read_file(dir_ / "evil.html");
  expect_only_own_tags(html);
  for (const char* escaped : {"&lt;<ruby", "&lt;/", "&amp;<span", "&quot;", "&#39;", "&gt;"})
    EXPECT_NE(html.find(escaped), std::string::npos) << escaped;
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b onclick"), std::string::npos);
  EXPECT_EQ(html.find("&amp;\""), std::string::npos);
  // The document is UTF-8: the Shift-JIS word comes out as its UTF-8 bytes.
  EXPECT_NE(html.find("\xE6\x97\xA5\xE6\x9C\xAC"), std::string::npos);
  if (have("tidy")) {
    EXPECT_EQ(tidy_report(dir_ / "evil.html"), "");
  }
}

TEST_F(HtmlResult, AppendedRunsAndToKeepOneValidDocument) {
  std::ofstream(dir_ / "a.txt", std::ios::binary) << "The Hare slept.\n";
  // .to in a document switches the result to another file, which gets a document of its own.
  std::ofstream(dir_ / "b.txt", std::ios::binary) << "The Fox ran.\n\n.to second.htm\n\nThe Tortoise won.\n";
  std::ofstream(dir_ / "test.cfg", std::ios::app) << "DOCUMENTCOMMANDS=ALL\n";  // this document's .to may run
  run(dir_ / "a.txt", "book.HTML");
  run(dir_ / "b.txt", "book.HTML");
  const std::string book = testsupport::read_file(dir_ / "book.HTML");
  EXPECT_EQ(count_of(book, "<!DOCTYPE html>"), 1u);
  EXPECT_EQ(count_of(book, "<article class=\"run\">"), 2u);
  EXPECT_EQ(count_of(book, "</article>"), 2u);
  EXPECT_EQ(book.find("</body>"), std::string::npos);
  EXPECT_NE(book.find(">Fox<"), std::string::npos);
  EXPECT_EQ(book.find(">Tortoise<"), std::string::npos);
  const std::string second = testsupport::read_file(dir_ / "second.htm");
  EXPECT_EQ(second.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(second.find(">Tortoise<"), std::string::npos);
  if (have("tidy")) {
    EXPECT_EQ(tidy_report(dir_ / "book.HTML"), "");
    EXPECT_EQ(tidy_report(dir_ / "second.htm"), "");
  }
}

class BrowserLayout : public HtmlResult {
 protected:
  // Loads the page (an appended document stays valid, so the script simply runs at its end) and
  // returns the script's report.
  std::string layout_report(const std::string& page) {
    const fs::path file = dir_ / "page.html";
    std::ofstream(file, std::ios::binary) << page << "<script>" << testsupport::kLayoutScript << "</script>\n";
    return testsupport::browser_layout_report(dir_, file);
  }

  static int figure(const std::string& report, const std::string& name) {
    return testsupport::layout_figure(report, name);
  }
};

TEST_F(BrowserLayout, GlossesStandAboveTheirWordsAndIdiomsSpanTheirWords) {
  if (!have("chromium"))
    GTEST_SKIP() << "chromium is not installed: the browser layout test is skipped (CI installs it, see .ci/run)";
  run(kSource / "samples" / "fable.txt", "fable.html");
  const std::string html = testsupport::read_file(dir_ / "fable.html");

  const std::string report = layout_report(html);
  EXPECT_EQ(figure(report, "fails"), 0) << report;
  EXPECT_GT(figure(report, "rubies"), 150) << report;
  EXPECT_GE(figure(report, "idioms"), 5) << report;
  EXPECT_GT(figure(report, "lines"), 15) << report;  // a phone's width: the paragraphs wrap

  // The same page without its style: the glosses lose their layout and the check says so.
  const std::size_t style = html.find("<style>");
  const std::size_t style_end = html.find("</style>");
  ASSERT_NE(style, std::string::npos);
  const std::string bare = html.substr(0, style) + html.substr(style_end + 8);
  const std::string bare_report = layout_report(bare);
  EXPECT_GT(figure(bare_report, "fails"), 0) << bare_report;
  std::printf("with the style: %s\nwithout it: %.300s\n", report.c_str(), bare_report.c_str());
}

// In the program itself: messages copied to the result file and text written to it outside
// put_message (an editor's command line) reach the HTML result escaped, as system blocks, and
// the article closes with the file.
TEST(HtmlMessages, MessagesAndWrittenTextAreEscapedSystemBlocks) {
  base::reset_options();
  output::reset_colour_codes();
  std::string screen;
  platform::terminal_capture(&screen);
  const std::string path = ::testing::TempDir() + "html_messages_" + std::to_string(::getpid()) + ".html";
  ::unlink(path.c_str());
  ASSERT_TRUE(documents::open_result_document(path.c_str()));
  ASSERT_TRUE(output::html::active());
  output::put_message(output::kSystemClass, "file <a&b>.txt\x1b[7m\a\n");
  output::put_message(output::kErrorClass, "ERROR : \"x\"\n");
  output::put_message(output::kEditClass, "not copied\n");  // class 1 is not copied by default
  EXPECT_EQ(output::write_result(".to <i>'q'.html"), output::ResultWrite::written);
  documents::close_result_document();
  EXPECT_FALSE(output::html::active());
  platform::terminal_capture(nullptr);
  const std::string html = testsupport::read_file(path);
  ::unlink(path.c_str());
  EXPECT_NE(html.find("<article class=\"run\">\n<span class=\"system\">file &lt;a&amp;b&gt;.txt\n</span>\n"
                      "<span class=\"system error\">ERROR : &quot;x&quot;\n</span>\n"
                      "<span class=\"system\">.to &lt;i&gt;&#39;q&#39;.html</span>\n</article>\n"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("not copied"), std::string::npos);
  base::reset_options();
}

}  // namespace
