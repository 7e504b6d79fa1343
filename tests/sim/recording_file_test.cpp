// The recording file read back: a file cut anywhere in its last record gives every record before
// it, and files that are not recordings are refused with a reason, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/sim/sim_test_util.h"
#include "tools/vexactl/recording.h"

namespace {

using vexactl::Recording;

vexactl::RecordingHeader Header() {
  vexactl::RecordingHeader h;
  h.intervalUs = 10000;
  h.startSeconds = 1700000000;
  h.lines = {{1, 1}, {2, 3}};
  h.units = {{"DIO_1", 1, 1, 1, {3}}, {"ENC_1", 4, 2, 3, {10, 11, 12}}};
  return h;
}

std::string Magic() { return std::string(vexactl::kRecordingMagic, sizeof vexactl::kRecordingMagic); }

// The magic, the header and three samples; *ends gets the offset where each record ends.
std::string ThreeSamples(std::vector<size_t>* ends) {
  std::string bytes = Magic() + vexactl::EncodeHeader(Header());
  ends->push_back(bytes.size());
  for (int i = 1; i <= 3; ++i) {
    bytes += vexactl::EncodeSample(
        {i * 1000000ull,
         i == 2 ? 2 : 1,
         i == 2 ? 3 : 1,
         {{static_cast<uint16_t>(128 + i), static_cast<uint16_t>(i * 0x111)}, {vexactl::kSlotScr, 8}}});
    ends->push_back(bytes.size());
  }
  return bytes;
}

TEST(RecordingFile, ReadsBackWhatWasWritten) {
  std::vector<size_t> ends;
  Recording r;
  std::string error;
  ASSERT_TRUE(vexactl::ParseRecording(ThreeSamples(&ends), &r, &error)) << error;
  EXPECT_FALSE(r.torn);
  EXPECT_EQ(r.header.startSeconds, 1700000000);
  ASSERT_EQ(r.header.units.size(), 2u);
  EXPECT_EQ(r.header.units[1].name, "ENC_1");
  EXPECT_EQ(r.header.units[1].ids, (std::vector<int>{10, 11, 12}));
  ASSERT_EQ(r.samples.size(), 3u);
  EXPECT_EQ(r.samples[1].board, 2);
  EXPECT_EQ(r.samples[1].line, 3);
  EXPECT_EQ(r.samples[2].timeNs, 3000000u);
  EXPECT_EQ(r.samples[2].words[0].slot, 131);
  EXPECT_EQ(r.samples[2].words[0].value, 0x333);
}

// A recorder that dies mid-write leaves a prefix of its last record: it is dropped, and every
// record before it is read.
TEST(RecordingFile, ACutInTheLastRecordDropsOnlyThatRecord) {
  std::vector<size_t> ends;
  const std::string whole = ThreeSamples(&ends);
  const size_t last = ends[2];  // where the third sample begins
  const struct {
    const char* where;
    size_t cut;
    size_t samples;
    bool torn;
  } cases[] = {
      {"after the magic and header", ends[0], 0, false},
      {"in the first sample's length", ends[0] + 2, 0, true},
      {"after the second sample", last, 2, false},
      {"in the third sample's length", last + 3, 2, true},
      {"after the third sample's length", last + 4, 2, true},
      {"in the third sample's words", last + 20, 2, true},
      {"in the third sample's checksum", whole.size() - 1, 2, true},
      {"nowhere", whole.size(), 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Recording r;
    std::string error;
    ASSERT_TRUE(vexactl::ParseRecording(whole.substr(0, c.cut), &r, &error)) << error;
    EXPECT_EQ(r.samples.size(), c.samples);
    EXPECT_EQ(r.torn, c.torn);
    EXPECT_EQ(r.header.lines.size(), 2u);
  }
  // The last record whole in length but with other bytes (a write that did not complete on a
  // file system that grew the file first) is dropped as well.
  std::string damaged = whole;
  damaged[whole.size() - 6] ^= 0x40;
  Recording r;
  std::string error;
  ASSERT_TRUE(vexactl::ParseRecording(damaged, &r, &error)) << error;
  EXPECT_EQ(r.samples.size(), 2u);
  EXPECT_TRUE(r.torn);
}

// Little-endian u32.
std::string U32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A record of `type` and `body` with a correct frame.
std::string Record(uint8_t type, const std::string& body) {
  const std::string content = std::string(1, static_cast<char>(type)) + body;
  return U32(static_cast<uint32_t>(content.size())) + content + U32(vexactl::Crc32(content.data(), content.size()));
}

TEST(RecordingFile, HostileFilesAreRefusedWithTheReason) {
  std::vector<size_t> ends;
  const std::string good = ThreeSamples(&ends);
  const std::string head = Magic() + vexactl::EncodeHeader(Header());
  std::string midChecksum = good;
  midChecksum[ends[1] - 1] ^= 1;  // the first sample's checksum, with two more records after it
  const std::string sampleBody = std::string("\0\0\0\0\0\0\0\0", 8);
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "no VXREC magic"},
      {"another file", "[VEXA]\r\nBoard=1\r\n", "no VXREC magic"},
      {"the magic alone", Magic(), "no whole header"},
      {"a huge length", Magic() + U32(0xFFFFFFF0u) + std::string(64, 'x'), "length 4294967280 is not 1..1048576"},
      {"a zero length", Magic() + U32(0) + std::string(8, '\0'), "length 0 is not"},
      {"a damaged record followed by more", midChecksum, "checksum does not match"},
      {"a sample first", Magic() + Record(2, sampleBody + "\1\1\0\0"), "the first record is not the header"},
      {"another version", Magic() + Record(1, std::string("\2\0", 2) + std::string(13, '\0') + std::string(2, '\0')),
       "version 2"},
      {"an unknown record type", head + Record(9, ""), "unknown record type 9"},
      {"a sample of a line not recorded", head + Record(2, sampleBody + std::string("\1\2\0\0", 4)),
       "line 1/2, which the header does not list"},
      {"a word slot out of range", head + Record(2, sampleBody + std::string("\1\1\1\0\xC4\0\0\0", 8)), "slot 196"},
      {"more words than a line has", head + Record(2, sampleBody + std::string("\1\1\xFF\xFF", 4)), "65535 words"},
      {"words cut short", head + Record(2, sampleBody + std::string("\1\1\2\0\1\0\0\0", 8)), "cut short"},
      {"a header naming board 9",
       Magic() + Record(1, std::string("\1\0", 2) + std::string(12, '\0') + std::string("\1\x09\1\0\0", 5)),
       "line 9/1"},
      {"a unit ID 64",
       Magic() + Record(1, std::string("\1\0", 2) + std::string(12, '\0') + std::string("\0\1\0", 3) +
                               std::string("\1A\1\1\1\1\x40", 7)),
       "ID 64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recording r;
    std::string error;
    EXPECT_FALSE(vexactl::ParseRecording(c.bytes, &r, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// What a reader holds in memory grows with the file: one above the limit is refused before it
// is read, and so is a path that is no regular file.
TEST(RecordingFile, FilesAboveTheLimitOrNotRegularAreRefusedUnread) {
  testutil::TempFolder folder;
  const std::string big = folder.path() + "/big.rec";
  testutil::WriteFile(big, Magic());
  std::filesystem::resize_file(big, vexactl::kMaxRecordingBytes + 1);  // sparse: nothing written
  Recording r;
  std::string error;
  EXPECT_FALSE(vexactl::ReadRecording(big, &r, &error));
  EXPECT_NE(error.find("268435457 bytes, more than the 268435456"), std::string::npos) << error;
  EXPECT_FALSE(vexactl::ReadRecording(folder.path(), &r, &error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

TEST(RecordingFile, ReplayRefusesAFileThatIsNoRecording) {
  testutil::TempFolder folder;
  testutil::WriteFile(folder.path() + "/bad.rec", Magic() + U32(0x7FFFFFFF));
  std::string out;
  EXPECT_EQ(simtest::RunSim({"replay", folder.path() + "/bad.rec", folder.path()}, &out), 1);
  EXPECT_NE(out.find("bad.rec: record at offset 8: length 2147483647 is not 1..1048576"), std::string::npos) << out;
}

}  // namespace
