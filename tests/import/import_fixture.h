// Helpers of the importer tests: EDICT sample lines are written in UTF-8 in the test source and
// converted to EUC-JP as the package ships them; expected Japanese is written as ordinary string
// literals, which the build turns into Shift-JIS.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/edict_import/builder.h"
#include "tools/edict_import/gloss.h"
#include "tools/edict_import/output.h"

namespace importtest {

// UTF-8 (a u8 literal) to EUC-JP.
inline std::string euc(std::u8string_view utf8) {
  iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(reinterpret_cast<const char*>(utf8.data()));
  std::size_t in_left = utf8.size(), out_left = out.size();
  char* dst = out.data();
  iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

// Builds the records of some EDICT lines (UTF-8) with a given lexicon.
inline std::vector<edict_import::WordRecord> build(const std::vector<std::u8string_view>& lines,
                                                   const edict_import::Lexicon& lexicon,
                                                   edict_import::VerbClasses* classes = nullptr) {
  edict_import::EucToSjis converter;
  edict_import::Builder builder(lexicon, converter);
  for (auto line : lines) builder.add_line(euc(line));
  if (classes != nullptr) *classes = builder.verb_classes();
  return builder.finish();
}

// The record lines of some EDICT lines, in dictionary order.
inline std::vector<std::string> records(const std::vector<std::u8string_view>& lines,
                                        const edict_import::Lexicon& lexicon = edict_import::Lexicon()) {
  return edict_import::order_records(build(lines, lexicon), {});
}

}  // namespace importtest
