// Building an opening book from PGN: every position after a move of a game
// (up to the cut depth) counted with the game's result, in a pool of at
// most 100,000 entries that is written out, sorted, to numbered temporary
// files beside the book; the files are merged twenty at a time, and the
// last one is renamed over the book. Nothing replaces the old book until
// the new one is complete.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "book.h"
#include "notation.h"
#include "output.h"

namespace corvane {

namespace {

constexpr uint32_t kTableSlots = 1000000;
constexpr size_t kPoolEntries = 100000;
constexpr int kMergeWidth = 20;
constexpr int kGamesPerReport = 1000;
// Longest word kept; longer words are cut.
constexpr size_t kMaxWord = 255;

enum GameState { kIgnore, kWhiteWin, kBlackWin, kDraw };

// Words of a PGN file, with variations, comments and tag lines skipped as
// asked. Every word is at most kMaxWord characters.
class PgnWords {
 public:
  explicit PgnWords(FILE* f) : fFile(f) {}

  bool Next(std::string* word) {
    int c;
    do c = getc(fFile);
    while (c != EOF && IsBlank(c));
    if (c == EOF) return false;
    word->clear();
    while (c != EOF && !IsBlank(c)) {
      if (word->size() < kMaxWord) *word += char(c);
      c = getc(fFile);
    }
    if (c == '\n') ungetc(c, fFile);  // a tag skip stops at this line's end
    return true;
  }
  void SkipLine() {
    int c;
    while ((c = getc(fFile)) != EOF && c != '\n') {
    }
  }
  // Skips to the bracket that closes what the word opened (nesting
  // counted); returns at the end of the file when it never closes.
  void SkipGroup(const std::string& word, char open, char close) {
    int depth = 0;
    for (char c : word) depth += c == open ? 1 : (c == close ? -1 : 0);
    int c;
    while (depth > 0 && (c = getc(fFile)) != EOF) depth += c == open ? 1 : (c == close ? -1 : 0);
  }

 private:
  static bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  }
  FILE* fFile;
};

struct EntryLess {
  bool operator()(const BookEntry& a, const BookEntry& b) const { return a.key < b.key; }
};

// Adds b's counts to a (a's learn value and flags stay).
void Combine(BookEntry& a, const BookEntry& b) {
  a.played += b.played;
  a.whiteWins += b.whiteWins;
  a.blackWins += b.blackWins;
  a.draws += b.draws;
}

std::string CtimeText() {
  time_t now = time(nullptr);
  std::string text = ctime(&now);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A book file written entry by entry, its header rewritten at the end.
class BookWriter {
 public:
  bool Open(const std::string& path, uint32_t depth, const std::string& date) {
    fFile = fopen(path.c_str(), "wb");
    if (!fFile) return false;
    fHeader = {kBookVersion, date, 0, depth};
    uint8_t bytes[kBookHeaderSize];
    EncodeBookHeader(fHeader, bytes);
    return fwrite(bytes, sizeof bytes, 1, fFile) == 1;
  }
  // Entries must come in ascending key order; an equal key is combined
  // with the entry before it.
  bool Add(const BookEntry& e) {
    if (fHasPending && fPending.key == e.key) {
      Combine(fPending, e);
      return true;
    }
    if (fHasPending && !WritePending()) return false;
    fPending = e;
    fHasPending = true;
    return true;
  }
  bool Close() {
    bool ok = fFile != nullptr;
    if (ok && fHasPending) ok = WritePending();
    uint8_t bytes[kBookHeaderSize];
    EncodeBookHeader(fHeader, bytes);
    if (ok) ok = fseek(fFile, 0, SEEK_SET) == 0 && fwrite(bytes, sizeof bytes, 1, fFile) == 1;
    if (fFile && fclose(fFile) != 0) ok = false;
    fFile = nullptr;
    return ok;
  }
  ~BookWriter() {
    if (fFile) fclose(fFile);
  }

 private:
  bool WritePending() {
    uint8_t bytes[kBookEntrySize];
    EncodeBookEntry(fPending, bytes);
    ++fHeader.entries;
    return fwrite(bytes, sizeof bytes, 1, fFile) == 1;
  }
  FILE* fFile = nullptr;
  BookHeader fHeader;
  BookEntry fPending;
  bool fHasPending = false;
};

// Reads the entries of a book file in order.
class BookReader {
 public:
  bool Open(const std::string& path) {
    fFile = fopen(path.c_str(), "rb");
    uint8_t bytes[kBookHeaderSize];
    if (!fFile || fread(bytes, sizeof bytes, 1, fFile) != 1) return false;
    fLeft = DecodeBookHeader(bytes).entries;
    return true;
  }
  // False at the end (or on a read error, then failed() is true).
  bool Next(BookEntry* e) {
    if (fLeft == 0) return false;
    uint8_t bytes[kBookEntrySize];
    if (fread(bytes, sizeof bytes, 1, fFile) != 1) {
      fFailed = true;
      return false;
    }
    --fLeft;
    *e = DecodeBookEntry(bytes);
    return true;
  }
  bool failed() const { return fFailed; }
  ~BookReader() {
    if (fFile) fclose(fFile);
  }

 private:
  FILE* fFile = nullptr;
  uint32_t fLeft = 0;
  bool fFailed = false;
};

class BookBuilder {
 public:
  BookBuilder(const std::string& bookFile, int depth) : fBook(bookFile), fDepth(uint32_t(depth)) {
    const size_t slash = bookFile.rfind('/');
    fFolder = slash == std::string::npos ? "" : bookFile.substr(0, slash + 1);
    fTable.assign(kTableSlots, -1);
    fPool.reserve(kPoolEntries);
  }
  ~BookBuilder() {
    // Whatever is left of the temporary files after a failure.
    for (int n = 0; n < fTemporaries; ++n) remove(Temporary(n).c_str());
    remove((fFolder + "book.tmp").c_str());
  }

  // Counts the position after a move of a game with the given outcome.
  bool Count(uint64_t key, GameState state) {
    int32_t& slot = fTable[key % kTableSlots];
    if (slot < 0 || fPool[size_t(slot)].key != key) {
      if (fPool.size() == kPoolEntries && !FlushPool()) return false;
      BookEntry e;
      e.key = key;
      fPool.push_back(e);
      // The pool may just have been flushed, which emptied the table.
      fTable[key % kTableSlots] = int32_t(fPool.size() - 1);
    }
    BookEntry& e = fPool[size_t(fTable[key % kTableSlots])];
    ++e.played;
    if (state == kWhiteWin) ++e.whiteWins;
    if (state == kBlackWin) ++e.blackWins;
    if (state == kDraw) ++e.draws;
    return true;
  }
  size_t PoolSize() const { return fPool.size(); }

  // Writes the pool, merges, and puts the result in place of the book.
  bool Finish() {
    if (!FlushPool()) return false;
    printf("\n");
    while (fTemporaries >= 2)
      if (!MergeLast()) return false;
    if (rename(Temporary(0).c_str(), fBook.c_str()) != 0) return Error(fBook);
    fTemporaries = 0;
    return true;
  }

 private:
  std::string Temporary(int n) const { return fFolder + "book.tmp." + std::to_string(n); }
  bool Error(const std::string& name) {
    printf("%s: %s\n", name.c_str(), strerror(errno));
    return false;
  }

  bool FlushPool() {
    std::sort(fPool.begin(), fPool.end(), EntryLess());
    const std::string name = Temporary(fTemporaries++);
    BookWriter w;
    bool ok = w.Open(name, fDepth, "1999");
    for (size_t i = 0; ok && i < fPool.size(); ++i) ok = w.Add(fPool[i]);
    if (!w.Close() || !ok) return Error(name);
    fPool.clear();
    std::fill(fTable.begin(), fTable.end(), -1);
    return true;
  }

  // Merges the up to twenty highest-numbered temporary files into the
  // lowest of their numbers.
  bool MergeLast() {
    const int first = std::max(0, fTemporaries - kMergeWidth);
    printf("Merging");
    for (int n = first; n < fTemporaries; ++n) printf(" book.tmp.%d", n);
    printf("\n");
    fflush(stdout);
    const int count = fTemporaries - first;
    std::vector<std::unique_ptr<BookReader>> readers;
    std::vector<BookEntry> heads(static_cast<size_t>(count));
    std::vector<bool> live(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      readers.push_back(std::make_unique<BookReader>());
      if (!readers[k]->Open(Temporary(first + k))) return Error(Temporary(first + k));
      live[k] = readers[k]->Next(&heads[k]);
    }
    const std::string merged = fFolder + "book.tmp";
    BookWriter w;
    bool ok = w.Open(merged, fDepth, CtimeText());
    while (ok) {
      int best = -1;
      for (int k = 0; k < count; ++k)
        if (live[k] && (best < 0 || heads[k].key < heads[best].key)) best = k;
      if (best < 0) break;
      ok = w.Add(heads[best]);
      live[best] = readers[best]->Next(&heads[best]);
    }
    for (auto& r : readers) ok = ok && !r->failed();
    readers.clear();
    if (!w.Close() || !ok) return Error(merged);
    for (int n = first; n < fTemporaries; ++n) remove(Temporary(n).c_str());
    fTemporaries = first;
    if (rename(merged.c_str(), Temporary(fTemporaries).c_str()) != 0) return Error(merged);
    ++fTemporaries;
    return true;
  }

  std::string fBook, fFolder;
  uint32_t fDepth;
  std::vector<int32_t> fTable;  // pool index per key slot, -1 when empty
  std::vector<BookEntry> fPool;
  int fTemporaries = 0;  // book.tmp.0 .. book.tmp.(n - 1) exist
};

}  // namespace

int BuildBook(const char* pgnFile, const char* bookFile, int cutDepth) {
  printf("Creating book %s %d\n", bookFile, cutDepth);
  fflush(stdout);
  FILE* f = fopen(pgnFile, "r");
  if (!f) {
    printf("%s: %s\n", pgnFile, strerror(errno));
    return 1;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, fclose);
  auto builder = std::make_unique<BookBuilder>(bookFile, cutDepth);
  auto p = std::make_unique<Position>();
  SetInitialPosition(*p);
  PgnWords words(f);
  std::string word;
  GameState result = kIgnore;
  bool fenGame = false, inMoves = false;
  int games = 0, ply = 0;
  int64_t lastReport = NowCentis();
  while (words.Next(&word)) {
    if (word[0] == '$') continue;
    if (word[0] == '(') {
      words.SkipGroup(word, '(', ')');
      continue;
    }
    if (word[0] == '{') {
      words.SkipGroup(word, '{', '}');
      continue;
    }
    if (word[0] == ';') {
      words.SkipLine();
      continue;
    }
    if (word[0] == '[') {
      if (inMoves) {
        // A new game's tags: nothing of the last game carries over.
        inMoves = false;
        result = kIgnore;
        fenGame = false;
      }
      if (word == "[Result") {
        std::string value;
        words.Next(&value);
        if (value == "\"1-0\"]")
          result = kWhiteWin;
        else if (value == "\"0-1\"]")
          result = kBlackWin;
        else if (value == "\"1/2-1/2\"]")
          result = kDraw;
        else if (value == "\"*\"]")
          result = kIgnore;
        else {
          printf("Parse error: %s\n", value.c_str());
          return 1;
        }
      } else {
        if (word == "[FEN") {
          printf("SN\n");
          fenGame = true;  // games from a set-up position are not used
        }
        words.SkipLine();
      }
      continue;
    }
    if (isdigit(static_cast<unsigned char>(word[0]))) {
      if (word.compare(0, 2, "1.") == 0 && word.compare(0, 3, "1..") != 0) {
        ++games;
        if (games % kGamesPerReport == 0) {
          char t[32];
          const int64_t now = NowCentis();
          printf("Games %d, positions %d, %s(sec)\n", games, int(builder->PoolSize()),
                 FormatTime(now - lastReport, t));
          fflush(stdout);
          lastReport = now;
        }
        SetInitialPosition(*p);
        ply = 0;
        inMoves = true;
      }
      if (word == "1/2-1/2" || word == "1-0" || word == "0-1") continue;
      word.erase(0, word.rfind('.') + 1);
    }
    word.erase(0, word.find_first_not_of('*'));
    if (word.empty()) continue;
    const GameState state = fenGame ? kIgnore : result;
    if (ply++ >= cutDepth || state == kIgnore) continue;
    const MoveCode m = ParseLegalMove(*p, word);
    if (!m) {
      printf("%s", Diagram(*p, ply - 1).c_str());
      printf("Invalid move: %s\n", word.c_str());
      return 1;
    }
    MakeMove(*p, m);
    if (!builder->Count(PositionKey(*p), state)) return 1;
  }
  if (ferror(f)) {
    printf("%s: %s\n", pgnFile, strerror(errno));
    return 1;
  }
  return builder->Finish() ? 0 : 1;
}

}  // namespace corvane
