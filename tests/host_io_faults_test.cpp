// The host's file failing under the filter: a read that fails or comes back
// short at every block of every picture, and seeks that fail. The filter
// must read no byte it was not given (checked by the guarded host file under
// AddressSanitizer) and take a failing read as the end of the data: the lines
// are those of the picture cut there, the rest blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "support/corpus_index.h"
#include "support/decoder_pictures.h"
#include "support/read_fault_probe.h"
#include "support/test_host.h"

namespace pictest {
namespace {

// Which picture a test takes; its bytes are loaded only by the test that
// runs, not by every test process that lists them.
struct PictureRef {
  std::string name;
  std::string corpusFile;  // empty: the builder catalogue's entry `catalogueIndex`
  std::size_t catalogueIndex = 0;
  std::int16_t fileId = 0;
};

void PrintTo(const PictureRef& p, std::ostream* os) { *os << p.name; }

// Opens, stops at the first line's break and saves the position there, as a
// host does before reading on; the host's breaks go on afterwards.
view_pict_save OpenAndSaveAfterFirstLine(TestHost& host, std::int16_t fileId) {
  view_pict_save saved{};
  EXPECT_EQ(host.Open(fileId), 0);
  host.Section();
  host.breakResult = [](int lines) { return static_cast<std::uint16_t>(lines == 1); };
  host.Read();
  VwStreamTell(host.wrapper(), host.proc());
  VwGetData(&saved, host.proc());
  host.breakResult = [](int) { return std::uint16_t{0}; };
  return saved;
}

std::vector<PictureRef> AllPictures() {
  std::vector<PictureRef> all;
  for (const CorpusPicture& p : RealCorpusPictures()) all.push_back({CorpusTestName(p.file), p.file, 0, p.fileId});
  const std::vector<NamedPicture> catalogue = DecoderPictureCatalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    all.push_back({catalogue[i].name, "", i, catalogue[i].picture.fileId});
  }
  return all;
}

struct Picture {
  std::string name;
  Bytes bytes;
  std::int16_t fileId;
};

Picture Load(const PictureRef& r) {
  if (!r.corpusFile.empty()) return {r.name, ReadFile(CorpusDir() + "/real/" + r.corpusFile), r.fileId};
  return {r.name, DecoderPictureCatalogue()[r.catalogueIndex].picture.bytes, r.fileId};
}

// The parts of a decode that a cut or a fault may change.
::testing::AssertionResult SameDelivery(const MappedDecode& x, const MappedDecode& y) {
  const TestHost::Result& a = x.result;
  const TestHost::Result& b = y.result;
  if (a.open != b.open || a.lines != b.lines || a.scanLineBreaks != b.scanLineBreaks ||
      a.sectionEndBreaks != b.sectionEndBreaks || a.bailedOut != b.bailedOut) {
    return ::testing::AssertionFailure() << "open " << a.open << "/" << b.open << ", lines " << a.lines.size()
                                         << "/" << b.lines.size() << ", bail-out " << a.bailedOut << "/"
                                         << b.bailedOut;
  }
  return ::testing::AssertionSuccess();
}

// A decode that went on after a seek past a fault reads real data again, so
// only its shape is known: the whole height and one section end, or a
// bail-out on a 16-bit row count.
::testing::AssertionResult EndsAsAHostExpects(const MappedDecode& d) {
  const TestHost::Result& r = d.result;
  if (r.open == -7) return ::testing::AssertionSuccess();
  if (r.open != 0) return ::testing::AssertionFailure() << "open gave " << r.open;
  if (r.bailedOut) {
    if (d.rowBytes > 250 && r.sectionEndBreaks == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "bail-out with rowBytes " << d.rowBytes;
  }
  if (r.lines.size() == d.header.wImageLength && r.sectionEndBreaks == 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r.lines.size() << " lines of " << d.header.wImageLength << ", "
                                       << r.sectionEndBreaks << " section ends";
}

class HostReadFaults : public ::testing::TestWithParam<PictureRef> {};

TEST_P(HostReadFaults, AFailingOrShortReadAtAnyBlockActsAsTheEndOfTheData) {
  const Picture p = Load(GetParam());
  ASSERT_FALSE(p.bytes.empty());
  TestHost clean(p.bytes);
  GuardReads(clean.file());
  const MappedDecode full = DecodeMapped(clean, p.fileId);
  const std::vector<std::uint32_t> readAt = ReadOffsets(clean.file());
  ASSERT_FALSE(readAt.empty());
  const MappedDecode firstBand = DecodeWithRowEnds(p.bytes, p.fileId);  // rowBytes of the first band
  MappedDecode reference = full;
  reference.rowBytes = firstBand.rowBytes;

  // Nothing delivered, a single byte, half a block, all but one byte.
  const std::uint32_t kShort[] = {0, 1, 4097, 8191};
  // Long pictures take one of the shorts per block, in turn, and are compared
  // with the cut file at every eighth block only, to stay quick.
  const bool everyShort = readAt.size() <= 32;
  for (std::size_t k = 0; k < readAt.size(); ++k) {
    for (std::size_t i = 0; i < std::size(kShort); ++i) {
      if (!everyShort && i != k % std::size(kShort)) continue;
      const std::uint32_t s = kShort[i];
      const std::uint32_t left = static_cast<std::uint32_t>(p.bytes.size()) - std::min<std::uint32_t>(readAt[k], static_cast<std::uint32_t>(p.bytes.size()));
      if (s > left) continue;  // no shorter than the read already was
      SCOPED_TRACE("read " + std::to_string(k) + " at " + std::to_string(readAt[k]) + " delivers " +
                   std::to_string(s));
      TestHost host(p.bytes);
      host.file().failReadAt = static_cast<int>(k);
      host.file().shortReadBytes = s;
      GuardReads(host.file());
      MappedDecode faulty = DecodeMapped(host, p.fileId);
      faulty.rowBytes = reference.rowBytes;
      const std::uint32_t cutAt = readAt[k];  // a failing read delivers nothing

      bool seekAfterFault = false;
      for (int readsBefore : SeeksAfterReads(host.file())) seekAfterFault |= readsBefore > static_cast<int>(k);
      if (seekAfterFault) {
        EXPECT_TRUE(EndsAsAHostExpects(faulty));
        continue;
      }
      // With no seek after it, the fault is the picture cut at that byte.
      EXPECT_TRUE(DeliversWhatTheCutLeaves(reference, cutAt, faulty));
      if (!everyShort && k % 8 != 0) continue;
      TestHost cutHost(Bytes(p.bytes.begin(), p.bytes.begin() + cutAt));
      GuardReads(cutHost.file());
      const MappedDecode cut = DecodeMapped(cutHost, p.fileId);
      // A read of bytes read before (the open's way back to the first row
      // after measuring the image), or one after the open measured the whole
      // image, is no file cut there; the check above covers those.
      const bool reread = std::any_of(readAt.begin(), readAt.begin() + static_cast<std::ptrdiff_t>(k),
                                      [&](std::uint32_t at) { return at >= readAt[k]; });
      if (reread || cut.header.wImageLength != faulty.header.wImageLength) continue;
      EXPECT_TRUE(SameDelivery(faulty, cut));
    }
  }
}

TEST_P(HostReadFaults, FailingSeeksChangeNothingWhereTheHostWasAlreadyInPlace) {
  const Picture p = Load(GetParam());
  const MappedDecode full = DecodeWithRowEnds(p.bytes, p.fileId);
  TestHost host(p.bytes);
  host.file().failSeeks = true;
  GuardReads(host.file());
  const MappedDecode failing = DecodeMapped(host, p.fileId);
  // Seeks inside the window only put the host back where its last read left
  // it; a failure there is harmless.
  const std::vector<std::uint32_t>& readAt = ReadOffsets(host.file());
  bool moved = false;
  const std::vector<int>& when = SeeksAfterReads(host.file());
  for (std::size_t i = 0; i < when.size(); ++i) {
    const int r = when[i];
    const std::uint32_t hostAt = r == 0 ? 0 : std::min<std::uint32_t>(readAt[static_cast<std::size_t>(r - 1)] + 8192,
                                                                      static_cast<std::uint32_t>(p.bytes.size()));
    moved |= host.file().seeks[i] != hostAt;
  }
  if (!moved) {
    EXPECT_TRUE(SameDelivery(failing, full));
  } else {
    MappedDecode f = failing;
    f.rowBytes = full.rowBytes;
    EXPECT_TRUE(EndsAsAHostExpects(f));
  }
}

TEST_P(HostReadFaults, RestoringThroughAFailingSeekStillEndsTheImage) {
  const Picture p = Load(GetParam());
  const MappedDecode full = DecodeWithRowEnds(p.bytes, p.fileId);
  if (full.result.open != 0 || full.result.lines.size() < 3) return;
  // Stop after the first line, save, read on to the end, then restore with a
  // host whose seeks all fail and read everything again.
  TestHost host(p.bytes);
  GuardReads(host.file());
  view_pict_save saved = OpenAndSaveAfterFirstLine(host, p.fileId);
  if (HasFailure()) return;
  host.Read();
  host.file().failSeeks = true;
  VwSetData(&saved, host.proc());
  VwStreamSeek(host.wrapper(), host.proc());
  host.events.clear();
  const std::int16_t last = host.Read();
  const std::vector<Bytes> lines = host.Lines();
  int sectionEnds = 0;
  bool bailed = false;
  for (const OutputEvent& e : host.events) {
    sectionEnds += e.kind == OutputEvent::kBreak && e.a == kSectionEndBreak;
    bailed |= e.kind == OutputEvent::kBailOut;
  }
  if (bailed) {
    EXPECT_EQ(last, -1);
    EXPECT_GT(full.rowBytes, 250);
  } else {
    EXPECT_EQ(last, 0);
    EXPECT_EQ(sectionEnds, 1);
    EXPECT_EQ(lines.size() + 1, full.result.lines.size());
  }
}

// A seek whose read delivers nothing, from the middle of a window: once a
// restored position past the end of the file (or a seek the host could not
// make) finds no bytes, the reader is at the end of the data; the bytes the
// old window still holds are not handed out for the new position.
TEST(HostSeekFaults, ASeekThatFindsNoBytesLeavesTheReaderAtTheEndOfTheData) {
  PictureBuilder b(2);
  b.Start({0, 0, 3, 8});
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bounds = {0, 0, 3, 8};
  pm.colors = TestPalette(256);
  b.IndexedPixMapRecord(0x98, pm);
  for (std::uint8_t y = 1; y <= 3; ++y) b.PackedRow(8, PackBits(Bytes(8, y)));
  b.EndPic();
  const Bytes file = b.Take();
  for (const bool pastTheEnd : {true, false}) {
    SCOPED_TRACE(pastTheEnd ? "restored position past the end" : "host at its end, seek fails");
    TestHost host(file);
    GuardReads(host.file());
    view_pict_save saved = OpenAndSaveAfterFirstLine(host, 1506);
    if (HasFailure()) return;
    if (pastTheEnd) {
      saved.SeekSpot = 1u << 20;
    } else {
      host.file().pos = static_cast<std::uint32_t>(file.size());
      host.file().failSeeks = true;
      saved.SeekSpot = 3u * 8192u;  // outside the window: a block must be read
    }
    VwSetData(&saved, host.proc());
    VwStreamSeek(host.wrapper(), host.proc());
    host.events.clear();
    EXPECT_EQ(host.Read(), 0);
    EXPECT_EQ(host.Lines(), (std::vector<Bytes>{Bytes(8, 0), Bytes(8, 0)}));  // no byte there: blank
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, HostReadFaults, ::testing::ValuesIn(AllPictures()),
                         [](const ::testing::TestParamInfo<PictureRef>& info) { return info.param.name; });

}  // namespace
}  // namespace pictest
