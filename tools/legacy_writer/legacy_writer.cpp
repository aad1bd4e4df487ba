/*
 * Turns a current ebook, or records built by hand, into the older ebook file set. Positions and
 * names become keyed records: a key plus a packed little-endian byte record. ReadCurrentEbook
 * fills the record lists. WriteLegacySet then deals the position records over the main blocks and
 * writes the name block last, each through WriteKeyedFile as a data file plus an index of keys and
 * offsets. Texts are stored as Windows-1252 bytes, with a warning for each text that loses
 * characters.
 */
#include "legacy_writer/legacy_writer.h"

#include <algorithm>
#include <fstream>

#include "core/board_key.h"
#include "core/errors.h"
#include "core/fen.h"
#include "core/utils.h"
#include "legacy/keyed_file.h"
#include "store/book45.h"
#include "store/sqlite.h"

namespace tav::legacy::writer {

namespace {

namespace fs = std::filesystem;
using namespace keyed_layout;

// Block k, counted from 0, takes letter k in its extensions, so block 0 gives ".2MD" and ".2MX".
constexpr const char* kBlockLetters = "MNOPQRSTUVWXYZ";

// Low byte first; PutU32 keeps the same little-endian order.
void PutU16(std::string& out, std::uint16_t value) {
  out += char(value & 0xFF);
  out += char(value >> 8);
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// Prompts for a store used without anybody to ask: messages are dropped
// (every failure also raises), questions answered No.
class SilentPrompts : public Prompts {
 public:
  void Message(const std::string&) override {}
  void Information(const std::string&) override {}
  void Error(const std::string&) override {}
  Answer Question(const std::string&, bool) override { return Answer::kNo; }
  Answer Confirm(const std::string&) override { return Answer::kCancel; }
  void Beep() override {}
};

std::string Bytes(const std::string& utf8, const std::string& what,
                  std::vector<std::string>& warnings) {
  std::string bytes;
  // Characters that cannot be converted are already '?' in the bytes; `what` names the text in the
  // warning.
  if (!Utf8ToCp1252(utf8, bytes)) warnings.push_back(what + ": characters outside Windows-1252");
  return bytes;
}

bool WriteFile(const fs::path& file, const std::string& bytes, std::string& error) {
  if (fs::exists(file)) {
    error = file.string() + " exists and is not replaced";
    return false;
  }
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // The stream is checked after close, so a failure while flushing the last bytes also counts as a
  // write error.
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace

bool WriteKeyedFile(const fs::path& dataFile, const fs::path& indexFile,
                    std::vector<TKeyedRecord> records, std::string& error) {
  std::sort(records.begin(), records.end(),
            [](const TKeyedRecord& a, const TKeyedRecord& b) { return a.Key < b.Key; });
  // The data header holds the magic, the record count and a zero word. The index header holds the
  // magic, the count and the longest key length, which is at least 1 even with no records.
  std::string data(kDataMagic, sizeof kDataMagic);
  PutU32(data, std::uint32_t(records.size()));
  PutU32(data, 0);
  std::string index(kIndexMagic, sizeof kIndexMagic);
  PutU32(index, std::uint32_t(records.size()));
  std::size_t longest = 1;
  for (const TKeyedRecord& r : records) longest = std::max(longest, r.Key.size());
  PutU32(index, std::uint32_t(longest));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TKeyedRecord& r = records[i];
    if (r.Key.empty() || r.Key.size() > kMaxKeyLength) {
      error = "a key of " + std::to_string(r.Key.size()) + " bytes cannot be written";
      return false;
    }
    // Comparing neighbours finds every duplicate only because the sort above put equal keys side
    // by side.
    if (i > 0 && records[i - 1].Key == r.Key) {
      error = "a key is given twice";
      return false;
    }
    // Offsets are 32-bit, so the check runs before appending and counts the record's length prefix
    // too.
    if (data.size() + kRecordLengthSize + r.Record.size() > 0xFFFFFFFFu) {
      error = "the data file would pass 4 GiB";
      return false;
    }
    // An index entry is the key length byte, the key, then the data-file offset of this record's
    // length prefix; the first record's offset equals the data header size.
    index += char(r.Key.size());
    index += r.Key;
    PutU32(index, std::uint32_t(data.size()));
    PutU32(data, std::uint32_t(r.Record.size()));
    data += r.Record;
  }
  return WriteFile(dataFile, data, error) && WriteFile(indexFile, index, error);
}

std::string EncodePositionRecord(const TLegacyPosition& p) {
  std::string r(6, '\0');
  r.append(p.Board.begin(), p.Board.end());
  // One nibble each, high to low, with the low nibble zero: static 9, backsolved 9 and certainty 3
  // give 0x9930, stored as bytes 0x30 0x99.
  PutU16(r, std::uint16_t(((p.StaticRate & 15) << 12) | ((p.BacksolvedRate & 15) << 8) |
                          ((p.Certainty & 15) << 4)));
  PutU16(r, p.TotalVariations);
  PutU16(r, std::uint16_t(p.NumericAssessment));
  r += char(p.OpeningCode.size());
  // Only the stored count changes; every candidate in the vector is still written below.
  r += char(p.CandidateCountField.value_or(int(p.Candidates.size())));
  r += char(p.UnCandidates.size());
  // The header gives the script length before the comment length, while the body stores the
  // comment first.
  PutU16(r, std::uint16_t(p.Script.size()));
  PutU16(r, std::uint16_t(p.CommentLengthField.value_or(int(p.Comment.size()))));
  r += p.OpeningCode;
  for (const TLegacyCandidate& c : p.Candidates) {
    r += char(c.Move.FromSquare);
    r += char(c.Move.ToSquare);
    r += char(c.Move.PromotionPiece);
    r += char(c.Move.Diacritic);
    // One flag byte per candidate: green 1, yellow 2, red 4, so green with red gives 5.
    r += char((c.GreenHighlight ? 1 : 0) | (c.YellowHighlight ? 2 : 0) | (c.RedHighlight ? 4 : 0));
  }
  for (const TLegacyUnCandidate& u : p.UnCandidates) {
    r.append(u.Bytes.begin(), u.Bytes.end());
    PutU16(r, u.RightsWord);
  }
  r += p.Comment;
  r += p.Script;
  return r;
}

std::string EncodeNameRecord(const TLegacyName& n) {
  std::string r(4, '\0');
  r.append(n.Board.begin(), n.Board.end());
  // A longer name is cut to kMaxNameLength bytes, and the length byte records the cut length.
  const std::size_t length = std::min(n.Name.size(), name_layout::kMaxNameLength);
  r += char(length);
  r += n.Name.substr(0, length);
  r.resize(name_layout::kRecordSize, '\0');
  return r;
}

std::string NameKey(const std::string& name) {
  return name.substr(0, name_layout::kKeyLength);
}

bool Utf8ToCp1252(std::string_view utf8, std::string& bytes) {
  bytes.clear();
  bool all = true;
  for (char32_t c : DecodeUtf8(std::string(utf8))) {
    // ASCII maps to itself. Any other code point is sought by trying each byte 0x80..0xFF until
    // one maps to it, so a Chinese ideograph ends as '?'.
    int byte = c < 0x80 ? int(c) : -1;
    for (int b = 0x80; b < 0x100 && byte < 0; ++b) {
      if (Cp1252CodePoint(static_cast<unsigned char>(b)) == c) byte = b;
    }
    // Conversion goes on after a miss, so the other characters still reach `bytes`.
    all &= byte >= 0;
    bytes += byte >= 0 ? char(byte) : '?';
  }
  return all;
}

int CertaintyToLegacy(int certainty) {
  // The scales run opposite, 0 giving 3 and 3 giving 0; anything outside 0..3, such as -1 or 7,
  // gives 3.
  return certainty >= 0 && certainty <= 3 ? 3 - certainty : 3;
}

std::string CommentToRtf(const std::vector<std::string>& lines) {
  // Fixed header: code page 1252, one Arial font, one colour, and \fs20 for 10-point text, since
  // \fs counts half-points.
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
      "{\\colortbl ;\\red0\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs20 ";
  for (const std::string& line : lines) {
    for (char32_t c : DecodeUtf8(line)) {
      if (c == '\\' || c == '{' || c == '}') {
        rtf += '\\';
        rtf += char(c);
      } else if (c == '\t') {
        rtf += "\\tab ";
      } else if (c >= 0x20 && c < 0x80) {
        rtf += char(c);
      } else {
        // Control characters other than tab reach here and match no branch, so they are dropped.
        std::string byte;
        // A character the code page holds is written as \' plus the two hex digits of its byte.
        if (c >= 0x80 && Utf8ToCp1252(EncodeUtf8(c), byte)) {
          static const char* kHex = "0123456789abcdef";
          const auto b = static_cast<unsigned char>(byte[0]);
          rtf += "\\'";
          rtf += kHex[b >> 4];
          rtf += kHex[b & 15];
        } else if (c >= 0x10000) {
          const char32_t v = c - 0x10000;
          rtf += "\\u" + std::to_string(int(0xD800 + (v >> 10)) - 65536) + "?";
          rtf += "\\u" + std::to_string(int(0xDC00 + (v & 0x3FF)) - 65536) + "?";
        } else if (c >= 0x80) {
          // Code points from 0x8000 up are likewise written as value minus 65536.
          rtf += "\\u" + std::to_string(c < 0x8000 ? int(c) : int(c) - 65536) + "?";
        }
      }
    }
    rtf += "\\par\r\n";
  }
  rtf += "}";
  return rtf;
}

bool WriteLegacySet(const fs::path& fileName, std::vector<TKeyedRecord> positions,
                    std::vector<TKeyedRecord> names, int blocks, std::string& error) {
  if (blocks < 1 || blocks > 10) {
    error = "the number of blocks is 1 to 10";
    return false;
  }
  const std::string name = fileName.filename().string();
  std::string upper = name;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  // Case is ignored, so "book.2md" works. Text after ".2MD" is left out of the base, and ".2MD" at
  // the very start leaves no base and is refused.
  const std::size_t cut = upper.find(".2MD");
  if (cut == std::string::npos || cut == 0) {
    error = "the file name must contain \".2MD\"";
    return false;
  }
  const fs::path base = fileName.parent_path() / name.substr(0, cut);
  // For "BOOK.2MD" with three blocks: BOOK.2MD/.2MX, BOOK.2ND/.2NX, BOOK.2OD/.2OX, and names in
  // BOOK.2JD/.2JX.
  const auto file = [&](char letter, char kind) {
    return fs::path(base.string() + ".2" + letter + kind);
  };
  std::sort(positions.begin(), positions.end(),
            [](const TKeyedRecord& a, const TKeyedRecord& b) { return a.Key < b.Key; });
  std::vector<std::vector<TKeyedRecord>> parts(static_cast<std::size_t>(blocks));
  // With three blocks, sorted positions 0, 3, 6 go to block 0 and 1, 4, 7 go to block 1.
  for (std::size_t i = 0; i < positions.size(); ++i)
    parts[i % std::size_t(blocks)].push_back(std::move(positions[i]));
  for (int k = 0; k < blocks; ++k) {
    if (!WriteKeyedFile(file(kBlockLetters[k], 'D'), file(kBlockLetters[k], 'X'),
                        std::move(parts[std::size_t(k)]), error))
      return false;
  }
  return WriteKeyedFile(file('J', 'D'), file('J', 'X'), std::move(names), error);
}

bool ReadCurrentEbook(const std::string& ebookFile, std::vector<TKeyedRecord>& positions,
                      std::vector<TKeyedRecord>& names, std::vector<std::string>& warnings,
                      std::string& error) {
  SilentPrompts prompts;
  TBook45 book(prompts);
  try {
    book.OpenDatabaseReadOnly(ebookFile);
    std::vector<std::string> keys;
    {
      sql::Statement s = book.Connection().Prepare("SELECT fboard FROM tMainPosition");
      while (s.Step()) keys.push_back(s.Text(0));
    }
    for (const std::string& key : keys) {
      TPositionInformation info;
      info.Board = MakeChessBoardFromString(key);
      std::vector<std::string> comment;
      book.FillInEverything(info, &comment);
      const std::string where = "position " + GetEPDString(info.Board);
      TLegacyPosition p;
      p.Board = LegacyBoardFrom(info.Board);
      p.StaticRate = info.StaticInformantRate;
      p.BacksolvedRate = info.BacksolvedInformantRate;
      p.Certainty = std::uint8_t(CertaintyToLegacy(info.Certainty));
      p.TotalVariations = info.TotalVariationsInTree;
      p.NumericAssessment = std::int16_t(info.NumericAssessment);
      p.OpeningCode = Bytes(info.OpeningCode, where, warnings);
      for (int i = 0; i < info.NumberOfCandidates; ++i) {
        const TCandidateRecord& c = info.CandidateArray[i];
        p.Candidates.push_back({c.Move, c.GreenHighlight, c.YellowHighlight, c.RedHighlight});
      }
      for (int i = 0; i < info.NumberOfUnCandidates; ++i) {
        const TUnMove& u = info.UnCandidateArray[i];
        const auto bytes = UnMoveToBytes(u);
        TLegacyUnCandidate legacy;
        std::copy_n(bytes.begin(), 8, legacy.Bytes.begin());
        legacy.RightsWord =
            RightsWordFrom(u.WhiteOnMove, u.WhiteCanCastleKingside, u.WhiteCanCastleQueenside,
                           u.BlackCanCastleKingside, u.BlackCanCastleQueenside, u.EnPassantSquare);
        p.UnCandidates.push_back(legacy);
      }
      // A comment of only empty lines stays empty instead of becoming RTF with blank paragraphs.
      if (std::any_of(comment.begin(), comment.end(), [](auto& l) { return !l.empty(); }))
        p.Comment = CommentToRtf(comment);
      // The comment length field is 16 bits, so a longer RTF text aborts the whole read.
      if (p.Comment.size() > 0xFFFF) {
        error = where + ": the comment is too long for an older ebook";
        return false;
      }
      for (const std::string& line : info.fScriptCommands)
        p.Script += Bytes(line, where, warnings) + "\r";
      positions.push_back({LegacyBoardKey(p.Board), EncodePositionRecord(p)});
    }
    std::string name;
    // The walk starts from the empty name. A name whose board is not found is skipped.
    while (book.GetBoardNameAfter(name)) {
      ChessBoardType board;
      if (!book.GetBoardForThisName(name, board)) continue;
      TLegacyName n;
      n.Board = LegacyBoardFrom(board);
      n.Name = Bytes(name, "name " + name, warnings);
      // The key is taken from the converted bytes, so it matches the name that EncodeNameRecord
      // stores.
      names.push_back({NameKey(n.Name), EncodeNameRecord(n)});
    }
  } catch (const std::exception& e) {
    // An exception from the store, including one from opening it, ends the read with its message
    // as the error.
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace tav::legacy::writer
