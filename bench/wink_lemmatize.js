// wink-lemmatizer on the words of standard input, one a line: each word's noun, verb and adjective
// lemma, one line per word (bench/paired_bench.cpp --wink). The module is found through NODE_PATH
// (bench/common.sh installs it with npm in the build directory).
'use strict';
const fs = require('fs');
const lemmatizer = require('wink-lemmatizer');
const words = fs.readFileSync(0, 'latin1').split('\n');
const out = [];
for (const w of words) {
  if (w === '') continue;
  const lower = w.toLowerCase();
  out.push(lemmatizer.noun(lower) + ' ' + lemmatizer.verb(lower) + ' ' + lemmatizer.adjective(lower));
}
fs.writeSync(1, out.join('\n') + '\n');
