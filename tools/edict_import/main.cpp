// leximo-import-edict: builds the large dictionary (NAME.dic and NAME.syn) from the EDICT file and
// WordNet's exception lists, as installed by the Debian packages edict and wordnet-base.
//
//   leximo-import-edict [--edict FILE] [--wordnet DIR] [--shadow DIC] [--chain-user BASE]
//                       [--chain-base BASE --base-part DIC...] [--plural-ending SPEC] [--comparative-ending SPEC]
//                       [--superlative-ending SPEC] [--explain KEY] OUTPUT-BASE
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "tools/edict_import/builder.h"
#include "tools/edict_import/convert.h"
#include "tools/edict_import/gloss.h"
#include "tools/edict_import/output.h"
#include "tools/edict_import/references.h"
#include "tools/edict_import/shadow.h"
#include "tools/edict_import/textio.h"
#include "tools/edict_import/wordnet.h"

namespace {

// Seconds on the monotonic clock (<chrono> does not compile with the Shift-JIS execution charset).
double now_seconds() {
  timespec t{};
  // Only the difference between two readings has a meaning, and changes to the system's wall clock
  // do not disturb it.
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Returns the exit status for a bad command line, so callers can write "return usage()". Failures
// during the run itself exit with 1.
int usage() {
  std::fprintf(stderr,
               "usage: leximo-import-edict [--edict FILE] [--wordnet DIR] [--shadow DIC] [--chain-user BASE]\n"
               "                           [--chain-base BASE --base-part DIC...] [--plural-ending SPEC] "
               "[--comparative-ending SPEC]\n"
               "                           [--superlative-ending SPEC] [--explain KEY] OUTPUT-BASE\n"
               "Writes OUTPUT-BASE.dic and OUTPUT-BASE.syn (defaults: /usr/share/edict/edict and\n"
               "/usr/share/wordnet). --shadow names the dictionary text that stands before the large\n"
               "dictionary in its chain (the basic dictionary); --chain-user writes BASE.syn for the\n"
               "chain BASE -> basic -> large and an empty BASE.dic when there is none; --chain-base\n"
               "writes BASE.dic and BASE.syn from the dictionaries named by --base-part (without\n"
               "extension, in chain order: tech, then basic), which then stand before the large\n"
               "dictionary in that chain and are its shadow; --explain\n"
               "lists the ranked candidates of one headword or idiom key on standard error.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string edict = "/usr/share/edict/edict";
  std::string wordnet = "/usr/share/wordnet";
  std::string shadow_path, output, explain, chain_user, chain_base;
  std::vector<std::string> base_parts;
  edict_import::EndingOptions endings;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--edict")
      ok = value(edict);
    else if (a == "--wordnet")
      ok = value(wordnet);
    else if (a == "--shadow")
      ok = value(shadow_path);
    else if (a == "--explain")
      ok = value(explain);
    else if (a == "--chain-user")
      ok = value(chain_user);
    else if (a == "--chain-base")
      ok = value(chain_base);
    else if (a == "--base-part")
      ok = value(base_parts.emplace_back());
    else if (a == "--plural-ending")
      ok = value(endings.plural);
    else if (a == "--comparative-ending")
      ok = value(endings.comparative);
    else if (a == "--superlative-ending")
      ok = value(endings.superlative);
    else if (!a.empty() && a[0] == '-')
      ok = false;
    else if (output.empty())
      output = a;
    else
      ok = false;
    if (!ok) return usage();
  }
  if (output.empty() || chain_base.empty() != base_parts.empty()) return usage();
  for (const std::string* spec : {&endings.plural, &endings.comparative, &endings.superlative}) {
    if (spec->find_first_of(" \t;") != std::string::npos || (!spec->empty() && (*spec)[0] == '_')) {
      std::fprintf(stderr, "leximo-import-edict: an ending may not hold blanks, tabs or \";\" nor start with \"_\"\n");
      return 2;
    }
  }

  double started = now_seconds();
  edict_import::EucToSjis converter;
  if (!converter.ready()) {
    std::fprintf(stderr, "leximo-import-edict: this system's iconv cannot convert EUC-JP to CP932\n");
    return 1;
  }
  edict_import::Lexicon lexicon;
  const bool have_lexicon = lexicon.load(wordnet);
  if (!have_lexicon)
    std::fprintf(stderr,
                 "leximo-import-edict: no WordNet index files in %s; parts of speech are guessed from EDICT alone\n",
                 wordnet.c_str());

  platform::Stream in(1 << 20);
  if (!in.open(edict.c_str(), "r")) {
    std::fprintf(stderr, "leximo-import-edict: cannot read %s (install the package edict)\n", edict.c_str());
    return 1;
  }
  lexicon.load_counts(wordnet);
  // The exception lists name bases that the index files may lack (den: denned, denning): they are
  // words of the list's part of speech as well.
  std::vector<edict_import::Exception> exceptions;
  const bool have_exceptions = edict_import::load_exceptions(wordnet, exceptions);
  for (const auto& e : exceptions)
    for (const auto& base : e.bases) lexicon.add(e.letter, base);
  edict_import::Builder builder(lexicon, converter);
  std::string line;
  std::size_t lines = 0, skipped = 0;
  while (edict_import::read_line(in, line)) {
    ++lines;
    if (!builder.add_line(line)) ++skipped;
  }
  std::vector<edict_import::WordRecord> words = builder.finish();
  if (!explain.empty())
    for (const auto& note : builder.explain(explain)) std::fprintf(stderr, "%s\n", note.c_str());

  if (!have_exceptions)
    std::fprintf(stderr, "leximo-import-edict: no WordNet exception lists in %s; no reference entries\n",
                 wordnet.c_str());
  // The dictionaries that stand before the large one are made into one first: they are the shadow.
  if (!chain_base.empty()) {
    if (!edict_import::write_chain_base(chain_base, base_parts)) {
      std::fprintf(stderr, "leximo-import-edict: cannot read a --base-part or write %s.dic or %s.syn\n",
                   chain_base.c_str(), chain_base.c_str());
      return 1;
    }
    if (shadow_path.empty()) shadow_path = chain_base + ".dic";
  }
  edict_import::ShadowDictionary shadow;
  bool have_shadow = false;
  if (!shadow_path.empty()) {
    have_shadow = shadow.load(shadow_path);
    if (!have_shadow)
      std::fprintf(stderr, "leximo-import-edict: cannot read %s; references are made for this dictionary alone\n",
                   shadow_path.c_str());
  }
  const std::size_t derived_verbs = edict_import::add_derived_verbs(words, lexicon, builder.verb_classes());
  std::vector<std::string> names;
  const std::size_t name_count = edict_import::load_names(wordnet, names)
                                     ? edict_import::add_names(words, names, lexicon, have_shadow ? &shadow : nullptr)
                                     : 0;
  const edict_import::Lexicon* known = have_lexicon ? &lexicon : nullptr;
  std::size_t regular = edict_import::drop_regular_forms(words, have_shadow ? &shadow : nullptr, known);
  std::vector<edict_import::ReferenceRecord> refs = edict_import::make_references(
      words, exceptions, have_shadow ? &shadow : nullptr, builder.verb_classes(), endings, known);

  edict_import::OutputStats stats;
  if (!edict_import::write_dictionary(output, words, refs, stats)) {
    std::fprintf(stderr, "leximo-import-edict: cannot write %s.dic or %s.syn\n", output.c_str(), output.c_str());
    return 1;
  }
  if (!chain_user.empty()) {
    std::string large_name = output.substr(output.rfind('/') + 1);
    const std::string parent_name = chain_base.empty() ? "basic" : chain_base.substr(chain_base.rfind('/') + 1);
    if (!edict_import::write_chain_user(chain_user, parent_name, large_name)) {
      std::fprintf(stderr, "leximo-import-edict: cannot write %s.syn or %s.dic\n", chain_user.c_str(),
                   chain_user.c_str());
      return 1;
    }
  }
  double seconds = now_seconds() - started;
  std::printf("EDICT lines read:       %zu (%zu entries used, %zu not entries)\n", lines, builder.entries(), skipped);
  std::printf("candidate translations: %zu\n", builder.candidates());
  std::printf("exception forms read:   %zu%s\n", exceptions.size(),
              have_shadow ? (" (shadow dictionary: " + std::to_string(shadow.size()) + " headwords)").c_str() : "");
  std::printf("weak regular forms left to the grammar rules: %zu\n", regular);
  std::printf("verbs from their nouns: %zu\n", derived_verbs);
  std::printf("names from WordNet:     %zu\n", name_count);
  std::printf("records written:        %zu (%zu words, %zu idioms, %zu references; %zu with comments)\n", stats.records,
              stats.words, stats.idioms, stats.references, stats.comments);
  std::printf("index capacity:         %u\n", stats.index_size);
  std::printf("%s.dic:  %llu bytes, written in %.1f s\n", output.c_str(),
              static_cast<unsigned long long>(stats.dic_bytes), seconds);
  return 0;
}
