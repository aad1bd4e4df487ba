#pragma once
// The engine's state that changes while it runs, in one object: main makes
// one, tests make their own, and the commands, the search and the reports
// are passed it. Tables built once at start-up (attacks, hash keys,
// evaluation tables) stay global.
#include "book.h"
#include "config.h"
#include "epd.h"
#include "game.h"
#include "input.h"
#include "output.h"
#include "position.h"
#include "protocol.h"
#include "search.h"
#include "settings.h"
#include "tablebase.h"
#include "tt.h"

namespace corvane {

struct Engine {
  Output out;
  Config config;
  Settings settings;
  Modes modes;
  Position position;  // the game board
  GameRecord game;
  HashTables hash;
  Tablebases tablebases;
  Book book;
  SearchState search;
  TestSuite testSuite;
  LoopState loop;
  LineReader input{0, out};  // standard input
};

}  // namespace corvane
