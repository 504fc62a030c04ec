// Once the section-end break has gone out, a further read sends that break
// once more and nothing else, however the image ended and whether the host
// reads on or restores a position saved at or after the end.
#include <gtest/gtest.h>

#include "support/decoder_pictures.h"
#include "support/test_host.h"

namespace pictest {
namespace {

struct EndCase {
  const char* name;
  Bytes bytes;
};

// Five blank lines: a packing no decoder reads leaves every line to the fill.
Bytes AllBlank() {
  DirectPictureLayout unknown;
  unknown.packType = 5;
  unknown.width = 4;
  unknown.rgbRows = PatternRows(5, 12, 2);
  return BuildDirectPicture(unknown).bytes;
}

std::vector<EndCase> Cases() {
  std::vector<EndCase> out;
  IndexedPictureLayout whole;
  whole.rowBytes = 16;
  whole.rows = PatternRows(6, 16, 1);
  whole.bands = {3, 3};
  out.push_back({"decoded to its last row", BuildIndexedPicture(whole).bytes});

  IndexedPictureLayout missing = whole;
  missing.bandsWritten = 1;
  out.push_back({"second band missing", BuildIndexedPicture(missing).bytes});

  const BuiltPicture full = BuildIndexedPicture(whole);
  out.push_back({"data ending inside the second band",
                 Bytes(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(full.rowOffsets[4]) + 3)});

  out.push_back({"unknown packing, all blank", AllBlank()});
  return out;
}

std::size_t HeaderLines(const TestHost& host) {
  for (const OutputEvent& e : host.events) {
    if (e.kind == OutputEvent::kBitmapHeader) return e.header.wImageLength;
  }
  return 0;
}

struct Tally {
  std::size_t lines = 0;
  int scanLineBreaks = 0, sectionEnds = 0;
};

Tally Since(const TestHost& host, std::size_t from) {
  Tally t;
  for (std::size_t i = from; i < host.events.size(); ++i) {
    const OutputEvent& e = host.events[i];
    if (e.kind == OutputEvent::kScanLine) ++t.lines;
    if (e.kind == OutputEvent::kBreak && e.a == kScanLineBreak) ++t.scanLineBreaks;
    if (e.kind == OutputEvent::kBreak && e.a == kSectionEndBreak) ++t.sectionEnds;
  }
  return t;
}

// A read after the end: result 0, one section-end break, nothing else.
void ExpectOnlyTheSectionEnd(TestHost& host, const char* what) {
  SCOPED_TRACE(what);
  const std::size_t from = host.events.size();
  EXPECT_EQ(host.Read(), 0);
  const Tally t = Since(host, from);
  EXPECT_EQ(t.lines, 0u);
  EXPECT_EQ(t.scanLineBreaks, 0);
  EXPECT_EQ(t.sectionEnds, 1);
  EXPECT_EQ(host.events.size(), from + 1);
}

TEST(AfterTheEnd, FurtherReadsAndRestoresSendOnlyTheSectionEnd) {
  for (const EndCase& c : Cases()) {
    // The host reads straight through, or stops at every break.
    for (bool stopEveryLine : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stopEveryLine ? ", one line per call" : ", straight"));
      TestHost host(c.bytes);
      if (stopEveryLine) host.breakResult = [](int) { return std::uint16_t{1}; };
      const TestHost::Result r = host.DecodeAll(kFileIdPict2);
      ASSERT_EQ(r.open, 0);
      ASSERT_GT(r.lines.size(), 0u);
      ASSERT_EQ(r.lines.size(), HeaderLines(host));
      ASSERT_EQ(r.sectionEndBreaks, 1);

      VwStreamTell(host.wrapper(), host.proc());
      view_pict_save atEnd{};
      VwGetData(&atEnd, host.proc());
      for (int i = 0; i < 3; ++i) ExpectOnlyTheSectionEnd(host, "read after the end");
      VwSetData(&atEnd, host.proc());
      VwStreamSeek(host.wrapper(), host.proc());
      ExpectOnlyTheSectionEnd(host, "read after restoring a record saved at the end");
    }
  }
}

// A host that stops at the scan-line break after the last blank line: the
// next read ends the section, and a record saved there ends it again.
TEST(AfterTheEnd, AStopAfterTheLastBlankLineLeavesOnlyTheSectionEnd) {
  TestHost host(AllBlank());
  host.breakResult = [](int lines) { return std::uint16_t{lines == 5}; };
  ASSERT_EQ(host.Open(kFileIdPict2), 0);
  ASSERT_EQ(host.Section(), 0);
  ASSERT_EQ(host.Read(), 0);
  ASSERT_EQ(host.Lines().size(), 5u);
  ASSERT_EQ(Since(host, 0).sectionEnds, 0);
  VwStreamTell(host.wrapper(), host.proc());
  view_pict_save afterLast{};
  VwGetData(&afterLast, host.proc());
  ExpectOnlyTheSectionEnd(host, "read after the last blank line's break");
  ExpectOnlyTheSectionEnd(host, "one more");
  VwSetData(&afterLast, host.proc());
  VwStreamSeek(host.wrapper(), host.proc());
  ExpectOnlyTheSectionEnd(host, "restored after the last blank line");
}

// A record from elsewhere never makes the filter send more lines than the
// header announced.
TEST(AfterTheEnd, ARestoredRecordNeverPromisesMoreThanTheHeader) {
  const struct {
    const char* name;
    view_pict_save rec;
    std::size_t lines;
  } cases[] = {
      {"filling, 65535 blank lines left", {0, 65535, 0, 1, 65535}, 5},
      {"filling, more blank lines than lines left", {0, 2, 0, 1, 9}, 2},
      {"not yet filling, 65535 lines left", {600, 65535, 3, 0, 0}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host(AllBlank());
    ASSERT_EQ(host.DecodeAll(kFileIdPict2).lines.size(), 5u);
    view_pict_save rec = c.rec;
    VwSetData(&rec, host.proc());
    VwStreamSeek(host.wrapper(), host.proc());
    const std::size_t from = host.events.size();
    for (int i = 0; i < 8 && Since(host, from).sectionEnds == 0; ++i) host.Read();
    const Tally t = Since(host, from);
    EXPECT_EQ(t.lines, c.lines);
    EXPECT_EQ(t.sectionEnds, 1);
  }
}

}  // namespace
}  // namespace pictest
