#include "driver/program.h"

#include <string>
#include <vector>

#include "platform/terminal.h"

namespace driver {

namespace {

constexpr const char* kUsage[] = {
    "LEXIMO (辞書名) [入力] [訳文出力] [原文出力] -[ｵﾌﾟｼｮﾝ]\n",
    "  主なオプションの解説  \n",
    "     Dn  : Display  1:画面表示をする              0:しない \n",
    "     En  : Edit 　  1:入力原稿を編集する　　　　　0:しない\n",
    "     Fn  : Format   0:通常書式　　1 :日本語だけ　 2 :原語だけ\n",
    "                    3:日本語の下に原語     4:原語を左、日本語を右\n",
    "     Mn  : Maintain 1:辞書の自動更新　2:未定義語リスト 0:しない\n",
    "     Ln  : Length   出力行の長さ (20<n<256)\n",
    "     Pn  : Part     品詞も出力する。\n",
    "     Q   : Quiet    沈黙して動作する\n",
    "     Sn  : Separate 原文入力の区切り  0:段落  1:改行  2:ピリオド\n",
    "     Un  : Undefined 未定義語の訳は 1:原語 0:空白 \n",
    "\n",
    "実行例   A>leximo c:eng con prn english.dat -ML72F3\n",
    "    辞書ファイル( c:eng.dic, c:eng.inx, c:eng.syn, c:eng.grm)\n",
    "    入力ファイル(con) ---+--LEXIMO----> 訳文ファイル(prn)\n",
    "                      　 +------------> 原文ファイル(english.dat)\n",
    "詳しくは、ＬＥＸＩＭＯ解説書(LEXIMO.HLP)をご覧下さい。\n",
};

}  // namespace

void print_usage() {
  for (const char* line : kUsage) platform::terminal_write(line);
  platform::terminal_flush();
}

int run_program(int argc, char** argv) {
  std::string options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) options += arg;
    else positional.push_back(arg);
  }
  for (char& c : options)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (positional.empty() || options.find('?') != std::string::npos || options.find('h') != std::string::npos) {
    print_usage();
    return 1;
  }
  // The translator's start-up follows the usage check; until it is in place the usage stands.
  print_usage();
  return 1;
}

}  // namespace driver
