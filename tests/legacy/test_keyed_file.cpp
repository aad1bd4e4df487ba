// The keyed-record files: searches, record reads and the checks on damaged
// files.
#include <gtest/gtest.h>

#include <fstream>

#include "legacy/keyed_file.h"
#include "legacy_test_support.h"

namespace tav::legacy::test {
namespace {

namespace fs = std::filesystem;

// Each int becomes one char, so values above 127 give the high bytes that the ordering tests need.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

// Truncates the file and writes raw bytes. The temporary stream is closed at the end of the
// statement, before any later read.
void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Slurp(const fs::path& file) {
  return tav::test::ReadFile(file);
}

// Each test writes a data and index pair in a fresh directory, and file is the single reader under
// test.
class KeyedFileTest : public ::testing::Test {
 protected:
  // Writes a block of the given records and opens it.
  void Make(std::vector<TKeyedRecord> records) {
    // A fatal assertion here ends only Make, not the test that called it.
    std::string error;
    ASSERT_TRUE(writer::WriteKeyedFile(data, index, std::move(records), error)) << error;
    std::string reason;
    ASSERT_TRUE(file.Open(data, index, reason)) << reason;
  }
  TempDir dir;
  fs::path data = dir / "b.2MD";
  fs::path index = dir / "b.2MX";
  KeyedFile file;
};

TEST_F(KeyedFileTest, SearchesCompareKeysAsByteStrings) {
  // High bytes sort after low ones, and a prefix before its longer keys.
  Make({{"b", "record b"},
        {Bytes({0xFF}), "record ff"},
        {"ab", "record ab"},
        {"a", "record a"},
        {Bytes({'a', 0x80}), "record a80"},
        {"abc", ""}});
  EXPECT_EQ(file.NumberOfKeys(), 6u);
  std::string key, record, reason;
  RecordReference ref = 0;
  ASSERT_EQ(file.FirstKey(key, ref), KeyedStatus::kFound);
  // FirstKey followed by repeated FindKeyAfter, each call fed the key it last returned, walks the
  // whole index. The walk ends with kNotFound after the greatest key.
  std::vector<std::string> order{key};
  while (file.FindKeyAfter(key, key, ref) == KeyedStatus::kFound) order.push_back(key);
  // 0x80 and 0xFF compare as unsigned bytes, so the key with 0x80 follows abc and the 0xFF key
  // comes last.
  EXPECT_EQ(order,
            (std::vector<std::string>{"a", "ab", "abc", Bytes({'a', 0x80}), "b", Bytes({0xFF})}));
  // "After" a key that is not stored: the next greater one.
  ASSERT_EQ(file.FindKeyAfter("aa", key, ref), KeyedStatus::kFound);
  EXPECT_EQ(key, "ab");
  // The empty string lies before every key, so the key after it is the first one.
  ASSERT_EQ(file.FindKeyAfter("", key, ref), KeyedStatus::kFound);
  EXPECT_EQ(key, "a");
  EXPECT_EQ(file.FindKeyAfter(Bytes({0xFF}), key, ref), KeyedStatus::kNotFound);
  // Exact finds read their own record; a missing key is not found.
  for (const auto& [k, expected] : std::vector<std::pair<std::string, std::string>>{
           {"a", "record a"}, {"abc", ""}, {Bytes({0xFF}), "record ff"}}) {
    ASSERT_EQ(file.FindKey(k, ref), KeyedStatus::kFound) << k;
    ASSERT_EQ(file.ReadVariableRecord(ref, record, reason), KeyedStatus::kFound) << reason;
    EXPECT_EQ(record, expected);
  }
  // Neither a string that only prefixes stored keys nor the empty string counts as found.
  EXPECT_EQ(file.FindKey("aa", ref), KeyedStatus::kNotFound);
  EXPECT_EQ(file.FindKey("", ref), KeyedStatus::kNotFound);
  // A fixed-length read insists on the length.
  ASSERT_EQ(file.FindKey("b", ref), KeyedStatus::kFound);
  // "record b" has 8 bytes, so a fixed read of 8 succeeds and a fixed read of 9 fails, with the
  // record's reference in the reason.
  EXPECT_EQ(file.ReadFixedRecord(ref, 8, record, reason), KeyedStatus::kFound);
  EXPECT_EQ(file.ReadFixedRecord(ref, 9, record, reason), KeyedStatus::kFailed);
  EXPECT_EQ(reason, "the record at " + std::to_string(ref) + " has 8 bytes instead of 9");
}

TEST_F(KeyedFileTest, AnEmptyBlockHasNoKeys) {
  Make({});
  std::string key;
  RecordReference ref = 0;
  // An open but empty block answers kNotFound rather than kFailed.
  EXPECT_EQ(file.FirstKey(key, ref), KeyedStatus::kNotFound);
  EXPECT_EQ(file.FindKeyAfter("", key, ref), KeyedStatus::kNotFound);
  EXPECT_EQ(file.FindKey("x", ref), KeyedStatus::kNotFound);
}

TEST_F(KeyedFileTest, AClosedBlockFailsEveryOperation) {
  std::string key, record, reason;
  // 16 is a real record position in these files, so the failures come from the file being closed,
  // not from the reference.
  RecordReference ref = 16;
  EXPECT_EQ(file.FirstKey(key, ref), KeyedStatus::kFailed);
  EXPECT_EQ(file.FindKey("x", ref), KeyedStatus::kFailed);
  EXPECT_EQ(file.ReadVariableRecord(ref, record, reason), KeyedStatus::kFailed);
}

TEST_F(KeyedFileTest, AReferenceOrLengthPastTheDataFileFailsTheRead) {
  Make({{"a", "0123456789"}, {"b", "xy"}});
  RecordReference ref = 0;
  ASSERT_EQ(file.FindKey("a", ref), KeyedStatus::kFound);
  file.Close();
  // Record "a" claims 4 GiB - 1 bytes: the read stops at the file's end.
  std::string bytes = Slurp(data);
  // The four bytes at a record's reference hold its length.
  bytes.replace(ref, 4, Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  Write(data, bytes);
  std::string reason, record;
  ASSERT_TRUE(file.Open(data, index, reason)) << reason;
  EXPECT_EQ(file.ReadVariableRecord(ref, record, reason), KeyedStatus::kFailed);
  EXPECT_EQ(reason, "the record at 16 runs past the end of the data file");
  // References that were never handed out are checked too.
  EXPECT_EQ(file.ReadVariableRecord(3, record, reason), KeyedStatus::kFailed);
  EXPECT_EQ(file.ReadVariableRecord(std::uint32_t(bytes.size()), record, reason),
            KeyedStatus::kFailed);
  EXPECT_EQ(file.ReadVariableRecord(0xFFFFFFFFu, record, reason), KeyedStatus::kFailed);
}

TEST_F(KeyedFileTest, DamagedFilesAreRefusedWithAReason) {
  std::string error;
  ASSERT_TRUE(writer::WriteKeyedFile(data, index, {{"a", "1"}, {"b", "22"}}, error));
  const std::string goodData = Slurp(data), goodIndex = Slurp(index);
  // The index: header 16 bytes, then [01 'a' ref32] [01 'b' ref32].
  struct Case {
    std::string name;
    std::string dataBytes, indexBytes;
    std::string reason;
  };
  // Works on a copy, overwriting with.size() bytes at the given offset.
  auto patched = [](std::string s, std::size_t at, std::string with) {
    return s.replace(at, with.size(), with);
  };
  // Index offsets: magic at 4, entry count at 8, longest key length at 12. Entry 1 spans 16 to 21
  // (length, 'a', reference at 18) and entry 2 spans 22 to 27 (length, 'b', reference at 24). A
  // count of 3 exceeds the two entries, and {0,0,0,1} read little-endian is 16777216. A length of
  // 200 at 22 runs past the end, and 'a' at 23 repeats the first key. 0xF0 at 24 points past the
  // data, and 2 at 18 points into the header, ahead of the first record at 16.
  const std::vector<Case> cases = {
      {"data magic", patched(goodData, 0, "XXXX"), goodIndex,
       "b.2MD: not a data file of an older ebook"},
      {"short data", goodData.substr(0, 10), goodIndex, "b.2MD: not a data file of an older ebook"},
      {"index magic", goodData, patched(goodIndex, 4, "XXXX"),
       "b.2MX: not an index file of an older ebook"},
      {"short index", goodData, goodIndex.substr(0, 12),
       "b.2MX: not an index file of an older ebook"},
      {"count too large", goodData, patched(goodIndex, 8, Bytes({3, 0, 0, 0})),
       "b.2MX: the index holds fewer entries than it says"},
      {"count beyond size", goodData, patched(goodIndex, 8, Bytes({0, 0, 0, 1})),
       "b.2MX: the index holds fewer entries than it says"},
      {"trailing bytes", goodData, goodIndex + "z",
       "b.2MX: the index has bytes after its last entry"},
      {"bad longest key", goodData, patched(goodIndex, 12, Bytes({0, 0, 0, 0})),
       "b.2MX: the index has a bad key length"},
      {"empty key", goodData, patched(goodIndex, 16, Bytes({0})),
       "b.2MX: index entry 1 is damaged"},
      {"key past end", goodData, patched(goodIndex, 22, Bytes({200})),
       "b.2MX: index entry 2 is damaged"},
      {"out of order", goodData, patched(goodIndex, 23, "a"),
       "b.2MX: the index is not in key order at entry 2"},
      {"reference outside", goodData, patched(goodIndex, 24, Bytes({0xF0, 0, 0, 0})),
       "b.2MX: index entry 2 points outside the data file"},
      {"reference in header", goodData, patched(goodIndex, 18, Bytes({2, 0, 0, 0})),
       "b.2MX: index entry 1 points outside the data file"},
  };
  for (const Case& c : cases) {
    Write(data, c.dataBytes);
    Write(index, c.indexBytes);
    std::string reason;
    EXPECT_FALSE(file.Open(data, index, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    // A refused open leaves the object closed.
    EXPECT_FALSE(file.IsOpen());
  }
  std::string reason;
  EXPECT_FALSE(file.Open(dir / "missing.2MD", index, reason));
  // A missing data file is reported by its name, followed by the system's error text.
  EXPECT_EQ(reason, "missing.2MD: No such file or directory");
  Write(data, goodData);
  Write(index, goodIndex);
  // The same object opens the restored files, so the earlier failures leave it usable.
  EXPECT_TRUE(file.Open(data, index, reason)) << reason;
}

}  // namespace
}  // namespace tav::legacy::test
