// The document readers on documents the document writer builds: RTF \pict
// groups (a table of well-formed and odd groups), drawing-layer blips,
// thumbnails and Word picture descriptors in their streams, compound files
// written by libgsf, RTFD bundles; and the hostile ones, each with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "containers/office_art_blips.h"
#include "containers/property_set_thumbnail.h"
#include "containers/resource_containers.h"
#include "containers/rtf_pictures.h"
#include "containers/tests/document_writer.h"
#include "containers/word_data_pictures.h"
#include "support/picture_builder.h"

// Under the sanitizers: libgsf leaks the directory entries of some broken
// directories inside itself (glib allocations, no frame of ours), which the
// committed fuzz findings replay.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgsf-1.so\nleak:libglib-2.0.so\n"; }

namespace p2ptest {
namespace {

using pict2png::ContainerContents;
using pict2png::ContainerKind;

// A small picture without header, distinct per seed; version 1 or 2.
Bytes Picture(int seed, int version = 2) {
  pictest::PictureBuilder b(version);
  b.Start({0, 0, 4, 9}, /*withFileHeader=*/false);
  b.Op(0x0001).Word(10).RectField({0, 0, 4, static_cast<std::int16_t>(9 + seed)});
  return b.EndPic().Take();
}

Bytes WithFileHeader(const Bytes& picture) {
  Bytes b(512, 0);
  b.insert(b.end(), picture.begin(), picture.end());
  return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

ContainerContents Read(const Bytes& bytes) {
  ContainerContents c;
  EXPECT_TRUE(pict2png::ReadContainer(bytes.data(), bytes.size(), &c));
  return c;
}

struct RtfCase {
  const char* what;
  std::string rtf;
  // Every picture expected, in order: id, data, warning (a part of it), error (a part of it).
  struct Want {
    int id;
    Bytes data;
    std::string warning, error;
    std::uint32_t hintWidth = 0, hintHeight = 0;
  };
  std::vector<Want> pictures;
};

std::string Group(const std::string& words, const Bytes& picture) {
  return "{\\pict" + words + "\r\n" + Hex(picture) + "}";
}

TEST(RtfPictures, GroupsAndTheirOddities) {
  const Bytes a = Picture(0), b = Picture(1, 1), c = Picture(2);
  Bytes oddCut = c;
  const std::string oddHex = Hex(c) + "7";
  const std::string binGroup = "{\\pict\\macpict\\bin" + std::to_string(b.size()) + " " + std::string(b.begin(), b.end()) + "}";
  const std::vector<RtfCase> cases = {
      {"hex digits, with the size hint scaled",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}Text " + Group("\\picscalex50\\picscaley200\\macpict\\picw40\\pich10", a) + " more}",
       {{1, a, "", "", 20, 20}}},
      {"raw \\bin data, braces and all",
       "{\\rtf1 " + binGroup + "}",
       {{1, b, "", ""}}},
      {"a group of another format is counted, not listed; nested groups hold no data",
       "{\\rtf1{\\*\\shppict" + Group("{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}}\\macpict", a) + "}{\\nonshppict" +
           Group("\\wmetafile8\\picw10", Bytes{1, 2, 3}) + "}" + Group("\\macpict", c) + "}",
       {{1, a, "", ""}, {3, c, "", ""}}},
      {"an odd number of hex digits: the last is left out",
       "{\\rtf1{\\pict\\macpict " + oddHex + "}}",
       {{1, c, "odd number of hex digits", ""}}},
      {"characters that are no hex digits are skipped",
       "{\\rtf1{\\pict\\macpict " + Hex(a).insert(8, "zz") + "}}",
       {{1, a, "no hex digits", ""}}},
      {"a group not closed at the end of the file",
       "{\\rtf1{\\pict\\macpict " + Hex(b),
       {{1, b, "not closed", ""}}},
      {"\\bin data cut by the end of the file",
       "{\\rtf1{\\pict\\macpict\\bin4000 " + std::string(a.begin(), a.end()),
       {{1, {}, "not closed", "past the end"}}},
      {"an empty group",
       "{\\rtf1{\\pict\\macpict}}",
       {{1, {}, "", "no picture data"}}},
      {"stray closing braces and escaped braces in text",
       "{\\rtf1}} \\{ \\} \\'7b " + Group("\\macpict", a) + "}}}",
       {{1, a, "", ""}}},
  };
  for (const RtfCase& k : cases) {
    SCOPED_TRACE(k.what);
    const ContainerContents got = Read(Text(k.rtf));
    EXPECT_EQ(got.kind, ContainerKind::kRtf);
    EXPECT_TRUE(got.error.empty()) << got.error;
    ASSERT_EQ(got.pictures.size(), k.pictures.size());
    for (std::size_t i = 0; i < k.pictures.size(); ++i) {
      const auto& p = got.pictures[i];
      const auto& want = k.pictures[i];
      EXPECT_EQ(p.id, want.id);
      EXPECT_EQ(p.locator, "\\pict " + std::to_string(want.id));
      EXPECT_EQ(p.data, want.data);
      if (want.warning.empty()) EXPECT_EQ(p.warning, ""); else EXPECT_NE(p.warning.find(want.warning), std::string::npos) << p.warning;
      if (want.error.empty()) EXPECT_EQ(p.error, ""); else EXPECT_NE(p.error.find(want.error), std::string::npos) << p.error;
      EXPECT_EQ(p.hintWidth, want.hintWidth);
      EXPECT_EQ(p.hintHeight, want.hintHeight);
    }
  }
}

TEST(RtfPictures, DeepNestingAndHugeCountsStayBounded) {
  // A million open groups, and a \bin count far past the file.
  std::string rtf = "{\\rtf1" + std::string(1000000, '{') + "\\pict\\macpict\\bin99999999999 x";
  const ContainerContents got = Read(Text(rtf));
  ASSERT_EQ(got.pictures.size(), 1u);
  EXPECT_NE(got.pictures[0].error.find("past the end"), std::string::npos);
}

TEST(OfficeArtBlips, FoundAmongOtherRecordsDeflatedOrStored) {
  const Bytes a = Picture(0), b = Picture(1), c = WithFileHeader(Picture(2));
  Bytes stream = Text("leading bytes");
  for (const Bytes& r : {PictBlip(a), OtherBlip(Bytes(300, 0xD8)), PictBlip(b, /*stored=*/true),
                         PictBlip(c, false, /*twoIds=*/true)}) {
    stream.insert(stream.end(), r.begin(), r.end());
  }
  ContainerContents out;
  pict2png::OutputBudget budget;
  pict2png::FindPictBlips({stream.data(), stream.size()}, "Pictures", &budget, &out);
  ASSERT_EQ(out.pictures.size(), 3u);
  EXPECT_EQ(out.pictures[0].data, a);
  EXPECT_EQ(out.pictures[0].locator, "Pictures/13");
  EXPECT_EQ(out.pictures[1].data, b);
  EXPECT_EQ(out.pictures[2].data, c);  // a blip may keep the file header: told by content later
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(out.pictures[i].id, static_cast<int>(i + 1));
}

TEST(OfficeArtBlips, HostileBlipsAreRefusedWithTheirCause) {
  const Bytes a = Picture(0);
  // Deflates 64 MiB of zeros into a few kilobytes, announcing 100 bytes.
  const Bytes bomb = PictBlip(Bytes(64u << 20, 0), false, false, 100);
  Bytes broken = PictBlip(a);
  broken[8 + 16 + 34 + 2] ^= 0xFF;  // inside the deflated data
  Bytes cut = PictBlip(a);
  cut.resize(cut.size() - 5);
  const struct {
    const char* what;
    Bytes stream;
    const char* error;
  } cases[] = {
      {"inflating past its announced size", bomb, "inflates to more than the 100 bytes"},
      {"announcing more than 256 MiB", PictBlip(a, false, false, 0x20000000), "past the 256 MiB"},
      {"broken deflated data", broken, "broken"},
      {"a record cut short", cut, "past the end of the stream"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ContainerContents out;
    pict2png::OutputBudget budget;
    pict2png::FindPictBlips({k.stream.data(), k.stream.size()}, "Pictures", &budget, &out);
    ASSERT_FALSE(out.pictures.empty());
    EXPECT_NE(out.pictures[0].error.find(k.error), std::string::npos) << out.pictures[0].error;
    EXPECT_TRUE(out.pictures[0].data.empty());
  }
  // Bombs one after another: what each inflated is charged, so the third
  // finds the budget spent instead of inflating once more.
  const Bytes small = PictBlip(Bytes(1u << 20, 0), false, false, 400000);
  Bytes three = small;
  for (int i = 0; i < 2; ++i) three.insert(three.end(), small.begin(), small.end());
  ContainerContents out;
  pict2png::OutputBudget budget;
  budget.left = 1000000;
  pict2png::FindPictBlips({three.data(), three.size()}, "Pictures", &budget, &out);
  ASSERT_GE(out.pictures.size(), 3u);
  EXPECT_NE(out.pictures[0].error.find("inflates to more than"), std::string::npos);
  EXPECT_NE(out.pictures[2].error.find("past the 256 MiB"), std::string::npos) << out.pictures[2].error;
}

TEST(Thumbnail, MacPictIsListedOtherFormatsAreNot) {
  const Bytes a = Picture(3);
  for (bool windows : {false, true}) {
    const Bytes set = SummaryInformation(windows ? Bytes(40, 0x01) : a, windows);
    ContainerContents out;
    pict2png::OutputBudget budget;
    pict2png::FindThumbnail({set.data(), set.size()}, "\\005SummaryInformation", &budget, &out);
    if (windows) {
      EXPECT_TRUE(out.pictures.empty());
      continue;
    }
    ASSERT_EQ(out.pictures.size(), 1u);
    EXPECT_EQ(out.pictures[0].data, a);
    EXPECT_EQ(out.pictures[0].name, "thumbnail");
    EXPECT_EQ(out.pictures[0].locator, "\\005SummaryInformation/80");
  }
  // Its size running past the stream: listed, with the cause.
  Bytes cut = SummaryInformation(a);
  cut.resize(cut.size() - 10);
  ContainerContents out;
  pict2png::OutputBudget budget;
  pict2png::FindThumbnail({cut.data(), cut.size()}, "S", &budget, &out);
  ASSERT_EQ(out.pictures.size(), 1u);
  EXPECT_NE(out.pictures[0].error.find("past the end"), std::string::npos);
}

TEST(WordData, PictDescriptorsAreListedShapesAreLeftToTheBlips) {
  const Bytes a = Picture(4), b = Picture(5);
  Bytes stream = WordPicture(a, 0x0008);
  const Bytes shape = WordPicture(Bytes(80, 0x0F), 0x0064);
  stream.insert(stream.end(), shape.begin(), shape.end());
  const Bytes second = WordPicture(WithFileHeader(b), 0x0008);
  stream.insert(stream.end(), second.begin(), second.end());
  ContainerContents out;
  pict2png::OutputBudget budget;
  pict2png::FindWordDataPictures({stream.data(), stream.size()}, "Data", &budget, &out);
  ASSERT_EQ(out.pictures.size(), 2u);
  EXPECT_EQ(out.pictures[0].data, a);
  EXPECT_EQ(out.pictures[0].locator, "Data/0");
  EXPECT_EQ(out.pictures[1].data, WithFileHeader(b));
}

TEST(CompoundFile, EveryKindOfPictureInOneDocument) {
  if (!CanWriteCompoundFiles()) GTEST_SKIP() << "no libgsf to write with";
  const Bytes a = Picture(0), b = Picture(1), c = Picture(2);
  Bytes pictures = OtherBlip(Bytes(100, 0xD8));
  const Bytes blip = PictBlip(a);
  pictures.insert(pictures.end(), blip.begin(), blip.end());
  const Bytes file = CompoundFile({{"PowerPoint Document", Bytes(64, 0)},
                                   {"Pictures", pictures},
                                   {"\x05SummaryInformation", SummaryInformation(b)},
                                   {"ObjectPool/Data", WordPicture(c, 0x0008)}});
  const ContainerContents got = Read(file);
  ASSERT_EQ(got.kind, ContainerKind::kOleCompound);
  ASSERT_TRUE(got.error.empty()) << got.error;
  EXPECT_EQ(got.documentKind, "a PowerPoint presentation");
  std::vector<std::string> locators;
  for (const auto& p : got.pictures) locators.push_back(p.locator);
  ASSERT_EQ(got.pictures.size(), 3u) << ::testing::PrintToString(locators);
  for (const auto& p : got.pictures) {
    if (p.locator == "Pictures/108") EXPECT_EQ(p.data, a);
    else if (p.locator == "\\005SummaryInformation/80") EXPECT_EQ(p.data, b);
    else if (p.locator == "ObjectPool/Data/0") EXPECT_EQ(p.data, c);
    else ADD_FAILURE() << "unexpected locator " << p.locator;
  }
}

// Excel's drawing group: BIFF records of at most 8224 bytes, the blip split
// over a CONTINUE record and found in the two bodies joined.
TEST(CompoundFile, ExcelDrawingGroupAcrossContinueRecords) {
  if (!CanWriteCompoundFiles()) GTEST_SKIP() << "no libgsf to write with";
  const Bytes a = Picture(6);
  const Bytes blip = PictBlip(a, /*stored=*/true);
  auto record = [](std::uint16_t type, const Bytes& body) {
    Bytes r = {static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8),
               static_cast<std::uint8_t>(body.size()), static_cast<std::uint8_t>(body.size() >> 8)};
    r.insert(r.end(), body.begin(), body.end());
    return r;
  };
  const std::size_t half = blip.size() / 2;
  Bytes workbook = record(0x0809, Bytes(16, 0));  // BOF
  for (const Bytes& r : {record(0x00EB, Bytes(blip.begin(), blip.begin() + static_cast<std::ptrdiff_t>(half))),
                         record(0x003C, Bytes(blip.begin() + static_cast<std::ptrdiff_t>(half), blip.end())),
                         record(0x000A, {})}) {
    workbook.insert(workbook.end(), r.begin(), r.end());
  }
  const ContainerContents got = Read(CompoundFile({{"Workbook", workbook}}));
  EXPECT_EQ(got.documentKind, "an Excel workbook");
  ASSERT_EQ(got.pictures.size(), 1u);
  EXPECT_EQ(got.pictures[0].data, a);
  EXPECT_EQ(got.pictures[0].locator, "Workbook:drawing group/0");
}

TEST(CompoundFile, TruncatedAndHostileFilesGiveTheirCause) {
  if (!CanWriteCompoundFiles()) GTEST_SKIP() << "no libgsf to write with";
  const Bytes good = CompoundFile({{"WordDocument", Bytes(5000, 1)}, {"Data", WordPicture(Picture(0), 8)}});
  ASSERT_FALSE(good.empty());
  // Cut at every 512-byte sector and at odd places: a broken file or fewer
  // pictures, never a crash or a picture that is not the one stored.
  for (std::size_t cut = 8; cut < good.size(); cut += 509) {
    Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    const ContainerContents got = Read(b);
    EXPECT_EQ(got.kind, ContainerKind::kOleCompound);
    EXPECT_TRUE(!got.error.empty() || got.pictures.size() <= 1);
    for (const auto& p : got.pictures) EXPECT_TRUE(p.data.empty() || p.data == Picture(0));
  }
  Bytes garbage = good;
  for (std::size_t i = 8; i < 512; ++i) garbage[i] = 0xFF;  // the header after the signature
  const ContainerContents got = Read(garbage);
  EXPECT_NE(got.error.find("header or directory is broken"), std::string::npos) << got.error;
}

// The document fuzzers' committed findings, through the reader as pict2png
// calls it (the sanitizer build runs them too); each file is named for its
// harness: compound_file-, rtf-, stream_records- (first byte: the reader).
TEST(DocumentFuzzRegressions, CommittedFindingsReadCleanly) {
  const std::filesystem::path dir = PICTFILTER_DOCUMENT_REGRESSIONS;
  std::size_t read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    SCOPED_TRACE(name);
    ContainerContents c;
    pict2png::OutputBudget budget;
    if (name.rfind("compound_file-", 0) == 0) {
      static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
      if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) {
        bytes.insert(bytes.begin(), kSignature, kSignature + 8);
      }
      ASSERT_TRUE(pict2png::ReadContainer(bytes.data(), bytes.size(), &c));
    } else if (name.rfind("rtf-", 0) == 0) {
      pict2png::ReadRtf({bytes.data(), bytes.size()}, &budget, &c);
    } else if (name.rfind("stream_records-", 0) == 0 && !bytes.empty()) {
      pict2png::FindPictBlips({bytes.data() + 1, bytes.size() - 1}, "S", &budget, &c);
      pict2png::FindThumbnail({bytes.data() + 1, bytes.size() - 1}, "S", &budget, &c);
      pict2png::FindWordDataPictures({bytes.data() + 1, bytes.size() - 1}, "S", &budget, &c);
    } else {
      continue;
    }
    ++read;
    for (const auto& p : c.pictures) EXPECT_TRUE(p.error.empty() != p.data.empty()) << p.locator;
  }
  EXPECT_GT(read, 0u);
}

TEST(RtfdBundle, PictureFilesInNameOrderByContent) {
  const Bytes a = Picture(0), b = Picture(1);
  ContainerContents out;
  pict2png::ReadRtfdBundle({{"TXT.rtf", Text("{\\rtf1 {{\\NeXTGraphic b.pict \\width20}}}")},
                            {"b.pict", WithFileHeader(b)},
                            {"image.tiff", Bytes{'M', 'M', 0, 42}},
                            {"a", a}},
                           &out);
  EXPECT_EQ(out.kind, ContainerKind::kRtfd);
  ASSERT_EQ(out.pictures.size(), 2u);
  EXPECT_EQ(out.pictures[0].locator, "a");
  EXPECT_EQ(out.pictures[0].data, a);
  EXPECT_EQ(out.pictures[1].locator, "b.pict");
  EXPECT_EQ(out.pictures[1].name, "b");
  EXPECT_EQ(out.pictures[1].data, WithFileHeader(b));
}

}  // namespace
}  // namespace p2ptest
