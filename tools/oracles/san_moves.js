#!/usr/bin/env node
// Reads one FEN per line on standard input and prints, per line, the legal
// moves of that position in short algebraic notation as chess.js writes them,
// separated by blanks ("ERROR <text>" when chess.js refuses the FEN).
'use strict';
const { Chess } = require('chess.js');
const readline = require('readline');

const out = [];
const rl = readline.createInterface({ input: process.stdin, terminal: false });
rl.on('line', (line) => {
  const fen = line.trim();
  if (fen === '') return;
  try {
    out.push(new Chess(fen).moves().join(' '));
  } catch (e) {
    out.push('ERROR ' + e.message);
  }
});
rl.on('close', () => {
  process.stdout.write(out.join('\n') + (out.length ? '\n' : ''));
});
