#!/usr/bin/env node
// Writes the first reading npm pinyin-pro gives each Chinese character of
// GB2312 (the characters the drill data can hold): "char<TAB>reading" lines,
// readings with tone marks, in GB2312 order. datatool verify compares the
// readings of py.dat with this table.
//   node tools/datatool/pinyin-pro.js [OUT]   (default tools/datatool/pinyin-pro.tsv)
'use strict';
const fs = require('fs');
const path = require('path');

const modules = path.join(__dirname, '..', 'npm', 'node_modules');
const { pinyin } = require(path.join(modules, 'pinyin-pro'));
const version = require(path.join(modules, 'pinyin-pro', 'package.json')).version;

const decoder = new TextDecoder('gb18030', { fatal: true });
const lines = [
  `# The first reading npm pinyin-pro@${version} gives each GB2312 character (the character alone).`,
  '# Made by tools/datatool/pinyin-pro.js; do not edit.',
];
for (let row = 0xb0; row <= 0xf7; ++row) {
  for (let cell = 0xa1; cell <= 0xfe; ++cell) {
    const ch = decoder.decode(Uint8Array.of(row, cell));
    if (!/^\p{Script=Han}$/u.test(ch)) {
      continue; // the empty cells at the end of row 0xD7 (private use in GB18030)
    }
    const reading = pinyin(ch);
    if (!/^\p{L}+$/u.test(reading.normalize('NFC'))) {
      throw new Error(`no reading for ${ch}: ${reading}`);
    }
    lines.push(`${ch}\t${reading}`);
  }
}
const out = process.argv[2] || path.join(__dirname, 'pinyin-pro.tsv');
fs.writeFileSync(out, lines.join('\n') + '\n');
