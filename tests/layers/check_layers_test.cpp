// The layer check (tools/check_layers.sh) on small trees of its own: what it lets pass and each
// kind of include it refuses, so that the check on the program's tree can be trusted to fail.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// A tree: the layer table's rows (`| n | name | modules |`) and the sources, path -> text.
struct Tree {
  std::vector<std::string> rows;
  std::map<std::string, std::string> sources;
};

struct Case {
  const char* name;
  Tree tree;
  bool passes;
  std::vector<std::string> reported;  // lines (or parts of lines) the check prints
};

std::string layer_doc(const std::vector<std::string>& rows) {
  std::string doc = "# Architecture\n\n## Layers\n\n| Layer | Name | Modules |\n|---|---|---|\n";
  for (const std::string& r : rows) doc += r + "\n";
  return doc + "\n## Kept apart\n\n| Modules | Never include |\n|---|---|\n| `low/*` | `keys/*` |\n";
}

// Runs the check on `tree` written under `dir`; the exit status, and what it printed in `out`.
int check(const fs::path& dir, const Tree& tree, std::string& out) {
  fs::remove_all(dir);
  fs::create_directories(dir / "docs");
  testsupport::write_file(dir / "docs/architecture.md", layer_doc(tree.rows));
  for (const auto& [path, text] : tree.sources) {
    fs::create_directories((dir / path).parent_path());
    testsupport::write_file(dir / path, text);
  }
  const fs::path log = dir / "check.log";
  const std::string command =
      "bash '" LEXIMO_SOURCE_DIR "/tools/check_layers.sh' '" + dir.string() + "' >'" + log.string() + "' 2>&1";
  const int w = std::system(command.c_str());
  out = testsupport::read_file(log);
  return WIFEXITED(w) ? WEXITSTATUS(w) : -1;
}

const std::vector<std::string> kTwoLayers = {"| 0 | low | `low/*` |", "| 1 | up | `up/*` |"};

TEST(CheckLayers, PassesTheOrderAndRefusesEachBreachOfIt) {
  const std::vector<Case> cases = {
      {"includes downwards and within a folder",
       {kTwoLayers,
        {{"low/a.h", "#pragma once\n"},
         {"low/a.cpp", "#include \"low/a.h\"\n"},
         {"up/b.cpp", "#include \"up/b.h\"\n#include \"low/a.h\"\n"},
         {"up/b.h", "#pragma once\n"}}},
       true,
       {}},
      {"an include up a layer",
       {kTwoLayers, {{"low/a.cpp", "#include \"up/b.h\"\n"}, {"up/b.h", "#pragma once\n"}}},
       false,
       {"low/a.cpp:1: includes up/b.h of layer 1 (up) from layer 0 (low)"}},
      {"a source of no layer",
       {{"| 0 | low | `low/a` |"}, {{"low/a.cpp", ""}, {"low/stray.cpp", ""}}},
       false,
       {"low/stray.cpp: belongs to no layer"}},
      {"a folder in two layers",
       {{"| 0 | low | `low/a` |", "| 1 | up | `low/*` |"}, {{"low/a.cpp", ""}, {"low/b.cpp", ""}}},
       false,
       {"folder low/ spans layers"}},
      {"two folders of one layer that include each other, through a third",
       {{"| 0 | low | `low/*` `mid/*` `top/*` |"},
        {{"low/a.cpp", "#include \"mid/b.h\"\n"},
         {"mid/b.h", "#include \"top/c.h\"\n"},
         {"top/c.h", "#include \"low/a.h\"\n"},
         {"low/a.h", ""}}},
       false,
       {"folders in an include circle: low/ mid/ top/"}},
      {"an include its layer is kept apart from",
       {{"| 0 | keys | `keys/*` |", "| 1 | low | `low/*` |"},
        {{"low/a.cpp", "#include \"keys/k.h\"\n"}, {"keys/k.h", ""}}},
       false,
       {"low/a.cpp:1: includes keys/k.h, which its layer is kept apart from"}},
  };
  const fs::path root = fs::temp_directory_path() / ("lxm_layers_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    const int status = check(root, c.tree, out);
    EXPECT_EQ(status, c.passes ? 0 : 1) << out;
    for (const std::string& line : c.reported) EXPECT_NE(out.find(line), std::string::npos) << out;
  }
  fs::remove_all(root);
}

}  // namespace
