// The browser's side of the layout tests of the HTML result and the EPUB book: a page is loaded
// in headless Chromium at a phone's width with a script that measures the boxes of the glosses
// and their words and reports what it finds (every gloss above its word, no two glosses
// overlapping, each idiom's gloss across its words).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/files.h"

namespace testsupport {

// The measuring script, without its element.
inline constexpr const char* kLayoutScript = R"JS(
(function () {
  var fails = [];
  function box(e) { return e.getBoundingClientRect(); }
  var glosses = [], tops = {};
  document.querySelectorAll('ruby').forEach(function (ruby) {
    var word = ruby.querySelector('.word'), rt = ruby.querySelector('rt');
    var w = box(word), g = box(rt), name = word.textContent;
    if (word.getClientRects().length !== 1) fails.push('word split over lines: ' + name);
    if (g.bottom > w.top + 0.5) fails.push('gloss not above its word: ' + name);
    if (g.right <= w.left || g.left >= w.right) fails.push('gloss beside its word: ' + name);
    glosses.push({box: g, name: name});
    tops[Math.round(w.top)] = true;
  });
  for (var i = 0; i < glosses.length; ++i)
    for (var j = i + 1; j < glosses.length; ++j) {
      var a = glosses[i].box, b = glosses[j].box;
      if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
        fails.push('glosses overlap: ' + glosses[i].name + ' / ' + glosses[j].name);
    }
  var idioms = document.querySelectorAll('.idiom');
  idioms.forEach(function (idiom) {
    var g = box(idiom.querySelector('.gloss'));
    var left = 1e9, right = -1e9, top = 1e9;
    idiom.querySelectorAll('.words .word, .words rt').forEach(function (e) {
      var r = box(e);
      left = Math.min(left, r.left); right = Math.max(right, r.right); top = Math.min(top, r.top);
    });
    var name = idiom.querySelector('.gloss').textContent;
    if (g.left > left + 0.5 || g.right < right - 0.5) fails.push('idiom gloss does not span its words: ' + name);
    if (g.bottom > top + 0.5) fails.push('idiom gloss not above its words: ' + name);
  });
  var report = document.createElement('pre');
  report.id = 'layout-report';
  report.textContent = 'rubies=' + glosses.length + ' idioms=' + idioms.length + ' lines=' +
      Object.keys(tops).length + ' fails=' + fails.length + '\n' + fails.join('\n') + '\nend-of-report';
  document.body.appendChild(report);
})();
)JS";

// Loads `file` (a page that runs kLayoutScript at its end) in headless Chromium, with a profile
// of its own in `dir`, and returns the script's report ("no report" when it gave none).
inline std::string browser_layout_report(const std::filesystem::path& dir, const std::filesystem::path& file) {
  static int runs = 0;
  const std::filesystem::path profile = dir / ("profile" + std::to_string(++runs));
  std::string cmd =
      "timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync --user-data-dir='" +
      profile.string() + "' " + (::geteuid() == 0 ? "--no-sandbox " : "") +
      "--window-size=390,844 --dump-dom 'file://" + file.string() + "' >'" + (dir / "dom.html").string() + "' 2>'" +
      (dir / "chromium.log").string() + "'";
  const int status = std::system(cmd.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "chromium failed: " + read_file(dir / "chromium.log");
  const std::string dom = read_file(dir / "dom.html");
  const std::size_t from = dom.find("<pre id=\"layout-report\">");
  const std::size_t to = dom.find("end-of-report", from);
  if (from == std::string::npos || to == std::string::npos) return "no report";
  return dom.substr(from + 24, to - from - 24);
}

// A figure of the report ("fails=0"): -1 when it has none of that name.
inline int layout_figure(const std::string& report, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex(name + "=(\\d+)"))) return -1;
  return std::stoi(m[1].str());
}

}  // namespace testsupport
