#include <gtest/gtest.h>

#include <string>

#include "base/sjis.h"
#include "base/text.h"

namespace {

// The longest prefix of at most `limit` bytes that does not end inside a double-byte character,
// reading characters from the start.
std::size_t prefix_by_reading(const std::string& s, std::size_t limit) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t step = (base::is_lead(s[i]) && i + 1 < s.size()) ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

// Every text of up to six bytes drawn from a single byte, bytes that may lead or trail, a byte
// that may only trail and one that may do neither, cut at every length: directly, by truncate and
// by an append into the room that is left.
TEST(TextCut, CutsWhereReadingFromTheStartWould) {
  const char bytes[] = {'a', '\x81', '\xFC', '\x40', '\xA0'};
  constexpr std::size_t kKinds = sizeof bytes;
  std::string s;
  for (std::size_t len = 0; len <= 6; ++len) {
    std::size_t combinations = 1;
    for (std::size_t k = 0; k < len; ++k) combinations *= kKinds;
    for (std::size_t c = 0; c < combinations; ++c) {
      s.clear();
      for (std::size_t k = 0, v = c; k < len; ++k, v /= kKinds) s.push_back(bytes[v % kKinds]);
      for (std::size_t limit = 0; limit <= len + 1; ++limit) {
        const std::size_t want = prefix_by_reading(s, limit);
        ASSERT_EQ(base::sjis_prefix(s, limit), want) << "limit " << limit << " of " << testing::PrintToString(s);
        base::Text<16> t(s);
        t.truncate(limit);
        ASSERT_EQ(t.size(), want);
        base::Text<8> room;  // seven bytes of text, of which `limit` are left
        room.assign(std::string(7 - limit, '.'));
        EXPECT_EQ(room.append(s), want == s.size());
        ASSERT_EQ(room.size(), 7 - limit + want);
      }
    }
  }
}

}  // namespace
