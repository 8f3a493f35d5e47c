#include "base/sjis.h"

#include <array>

namespace base {

namespace {

// Full-width forms of the printable ASCII characters 0x20..0x7E, in ASCII order (the JIS X 0208
// correspondences as code page 932 encodes them).
constexpr std::array<std::uint16_t, 95> kFullwidthAscii = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  //   ! " # $ % & '
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,  // ( ) * + , - . /
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,  // 0 .. 7
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,  // 8 9 : ; < = > ?
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,  // @ A .. G
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,  // H .. O
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,  // P .. W
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,  // X Y Z [ \ ] ^ _
    0x8165, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,  // ` a .. g
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,  // h .. o
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,  // p .. w
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8150,          // x y z { | } ~
};

// Every form lies in lead bytes 0x81 and 0x82; the reverse table is indexed by
// (lead - 0x81) * 0xC0 + (trail - 0x40).
constexpr unsigned kReverseFirst = 0x8140;
constexpr std::size_t kReverseSize = 2 * 0xC0;

constexpr std::size_t reverse_index(unsigned code) { return ((code >> 8) - 0x81) * 0xC0 + ((code & 0xFF) - 0x40); }

constexpr std::array<char, kReverseSize> make_reverse() {
  std::array<char, kReverseSize> r{};
  for (std::size_t i = 0; i < kFullwidthAscii.size(); ++i)
    r[reverse_index(kFullwidthAscii[i])] = static_cast<char>(0x20 + i);
  return r;
}

constexpr std::array<char, kReverseSize> kReverse = make_reverse();

static_assert(kReverse[reverse_index(0x8140)] == ' ');
static_assert(kReverse[reverse_index(0x818F)] == '\\');
static_assert(kReverse[reverse_index(0x8150)] == '~');
static_assert(kReverse[reverse_index(0x829A)] == 'z');

}  // namespace

char fullwidth_to_ascii(unsigned code) {
  unsigned lead = code >> 8;
  unsigned trail = code & 0xFF;
  if (code < kReverseFirst || (lead != 0x81 && lead != 0x82) || trail < 0x40 || trail > 0xFF) return 0;
  return kReverse[reverse_index(code)];
}

unsigned ascii_to_fullwidth(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u > 0x7E) return 0;
  return kFullwidthAscii[u - 0x20];
}

const char* sjis_strchr(const char* s, unsigned ch) {
  for (const char* p = s;; p += sjis_length(p)) {
    if (sjis_code(p) == ch) return p;
    if (*p == '\0') return nullptr;
  }
}

char* sjis_strchr(char* s, unsigned ch) { return const_cast<char*>(sjis_strchr(static_cast<const char*>(s), ch)); }

void ascii_lower_text(char* s) {
  for (char* p = s; *p != '\0'; p += sjis_length(p)) *p = ascii_lower(*p);
}

void ascii_upper_text(char* s) {
  for (char* p = s; *p != '\0'; p += sjis_length(p)) *p = ascii_upper(*p);
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (ascii_lower(*a) != ascii_lower(*b)) return false;
  return *a == *b;
}

}  // namespace base
