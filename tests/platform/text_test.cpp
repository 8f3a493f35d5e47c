#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, AppendCutsAtCapacityWithoutSplittingDoubleByte) {
  base::Text<6> t;  // five bytes of text
  EXPECT_TRUE(t.assign("ab"));
  // "日" is two bytes in Shift-JIS: "ab" + 日 = 4 bytes fits, a second 日 would need 6.
  EXPECT_FALSE(t.append("日日"));
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(std::string(t.c_str()), std::string("ab") + "日");
  EXPECT_FALSE(t.append("xy"));
  EXPECT_EQ(t.size(), 5u);
  EXPECT_EQ(t.c_str()[5], '\0');
}

TEST(Text, FormattedAppendIsBounded) {
  base::Text256 t;
  std::string big(1000, 'x');
  EXPECT_FALSE(t.assignf("%s", big.c_str()));
  EXPECT_EQ(t.size(), 255u);
  EXPECT_TRUE(t.assignf("%d-%s", 42, "ok"));
  EXPECT_EQ(t.view(), "42-ok");
}

TEST(Text, TruncateAndSyncNeverLeaveHalfACharacter) {
  base::Text<16> t("a漢字");
  t.truncate(4);  // would cut 字 in half
  EXPECT_EQ(std::string(t.c_str()), std::string("a漢"));
  // A raw write that ends in a lone lead byte.
  t.data()[0] = 'z';
  t.data()[1] = static_cast<char>(0x8A);
  t.data()[2] = '\0';
  t.sync();
  EXPECT_EQ(t.view(), "z");
}

TEST(Text, CopyKeepsOwnStorage) {
  base::Text<8> a("abc");
  base::Text<8> b(a);
  b.append("d");
  EXPECT_EQ(a.view(), "abc");
  EXPECT_EQ(b.view(), "abcd");
}

}  // namespace
