// pict2png on documents: the six real documents of the shared corpus (read
// from there, never copied), each picture converted as the same picture is
// as a plain file; and documents built here, for selection, naming, the
// listing and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "containers/resource_containers.h"
#include "containers/tests/document_writer.h"
#include "pict2png/tests/tool_runner.h"
#include "support/corpus_location.h"
#include "support/picture_builder.h"

namespace p2ptest {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Save(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Documents() { return pictest::CorpusLocation() + "/documents"; }

struct RealDocument {
  const char* file;
  const char* stem;
  std::size_t pictures;
  const char* kind;
};

const RealDocument kReal[] = {
    {"poi_pictures.ppt", "poi_pictures", 1, "a PowerPoint presentation"},
    {"poi_numbers.ppt", "poi_numbers", 1, "a PowerPoint presentation"},
    {"poi_atp.xls", "poi_atp", 1, "an Excel workbook"},
    {"fc_lorem-ipsum.doc", "fc_lorem-ipsum", 1, "a Word document"},
    {"rtf2latex2e_equation.rtf", "rtf2latex2e_equation", 12, "an RTF document"},
    {"rtf2latex2e_moreEqns.rtf", "rtf2latex2e_moreEqns", 4, "an RTF document"},
};

TEST(DocumentExtraction, EachRealDocumentsPicturesConvertAsPlainFiles) {
  if (!std::filesystem::exists(Documents() + "/SOURCES.tsv")) GTEST_SKIP() << "no documents at " << Documents();
  for (const RealDocument& d : kReal) {
    SCOPED_TRACE(d.file);
    ScratchDir dir;
    const std::string path = Documents() + "/" + d.file;
    RunResult r = Pict2Png({"-q", "-d", dir.Path("out"), path});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = Slurp(path);
    pict2png::ContainerContents c;
    ASSERT_TRUE(pict2png::ReadContainer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &c));
    EXPECT_EQ(c.documentKind, d.kind);
    ASSERT_EQ(c.pictures.size(), d.pictures);
    std::size_t outputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("out"))) outputs += entry.is_regular_file();
    EXPECT_EQ(outputs, d.pictures);
    // Each picture as a file of its own (in the scratch directory only), converted alone.
    for (const pict2png::PictResource& p : c.pictures) {
      const std::string n = std::to_string(p.id);
      Save(dir.Path(n + ".pict"), std::string(p.data.begin(), p.data.end()));
      r = Pict2Png({"-q", dir.Path(n + ".pict"), "-o", dir.Path(n + ".png")});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Slurp(dir.Path("out/" + std::string(d.stem) + "-" + n + ".png")), Slurp(dir.Path(n + ".png"))) << p.locator;
    }
  }
}

TEST(DocumentExtraction, ThePowerPointBlipIsTheCowPicture) {
  const std::string cow = pictest::CorpusLocation() + "/real/tm_cow.pict";
  if (!std::filesystem::exists(Documents() + "/poi_pictures.ppt") || !std::filesystem::exists(cow)) {
    GTEST_SKIP() << "no corpus at " << pictest::CorpusLocation();
  }
  ScratchDir dir;
  ASSERT_EQ(Pict2Png({"-q", cow, "-o", dir.Path("cow.png")}).status, 0);
  RunResult r = Pict2Png({"-q", "--id", "Pictures/34162", Documents() + "/poi_pictures.ppt", "-o", dir.Path("blip.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(dir.Path("blip.png")), Slurp(dir.Path("cow.png")));
  r = Pict2Png({"--list", "--json", Documents() + "/poi_pictures.ppt"});
  EXPECT_NE(r.out.find("\"kind\":\"OLE2 compound file\",\"document\":\"a PowerPoint presentation\""), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"locator\":\"Pictures/34162\""), std::string::npos) << r.out;
}

Bytes Picture(int width) {
  pictest::PictureBuilder b(2);
  b.Start({0, 0, 3, static_cast<std::int16_t>(width)}, /*withFileHeader=*/false);
  b.Op(0x0001).Word(10).RectField({0, 0, 3, static_cast<std::int16_t>(width)});
  b.RectOp(0x0031, {0, 0, 3, static_cast<std::int16_t>(width)});  // paintRect: something drawn
  return b.EndPic().Take();
}

std::string Rtf() {
  return "{\\rtf1 {\\pict\\macpict\\picw7\\pich3 " + Hex(Picture(7)) + "} and {\\pict\\wmetafile8 0102} " +
         "{\\pict\\macpict " + Hex(Picture(5)) + "}}";
}

TEST(DocumentExtraction, SelectionNamingListingAndInfo) {
  ScratchDir dir;
  Save(dir.Path("doc.rtf"), Rtf());
  RunResult r = Pict2Png({"-q", "-d", dir.Path("out"), dir.Path("doc.rtf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.Path("out/doc-1.png")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("out/doc-3.png")));  // numbered by \pict group
  for (const std::vector<std::string>& select : {std::vector<std::string>{"--id", "\\pict 3"}, {"--id", "3"}}) {
    r = Pict2Png({select[0], select[1], dir.Path("doc.rtf"), "-o", dir.Path("three.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir.Path("three.png")), Slurp(dir.Path("out/doc-3.png")));
  }
  r = Pict2Png({"--id", "\\pict 2", dir.Path("doc.rtf"), "-o", dir.Path("two.png")});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("no picture at \\pict 2"), std::string::npos) << r.err;
  r = Pict2Png({dir.Path("doc.rtf"), "-o", dir.Path("one.png")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("holds 2 pictures for one output"), std::string::npos) << r.err;

  r = Pict2Png({"--list", dir.Path("doc.rtf")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("an RTF document (RTF), 2 pictures"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#1  \\pict 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("7 x 3 pt"), std::string::npos) << r.out;
  r = Pict2Png({"--info", dir.Path("doc.rtf")});
  EXPECT_NE(r.out.find("an RTF document (RTF), 2 pictures"), std::string::npos) << r.out;
  r = Pict2Png({"--info", "--json", "--id", "1", dir.Path("doc.rtf")});
  EXPECT_NE(r.out.find("\"containerKind\":\"RTF\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"picture\":{\"id\":1,\"locator\":\"\\\\pict 1\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"recognisedBy\":\"content: the version opcode right after the frame, no file header\""),
            std::string::npos) << r.out;
}

TEST(DocumentExtraction, RtfdBundleDirectory) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("Note.rtfd"));
  Save(dir.Path("Note.rtfd/TXT.rtf"), "{\\rtf1 {{\\NeXTGraphic art.pict \\width140}}}");
  const Bytes art = Picture(6);
  Save(dir.Path("Note.rtfd/art.pict"), std::string(512, '\0') + std::string(art.begin(), art.end()));
  RunResult r = Pict2Png({"-q", "-d", dir.Path("out"), dir.Path("Note.rtfd/")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.Path("out/Note-1.png")));
  r = Pict2Png({"--list", dir.Path("Note.rtfd")});
  EXPECT_NE(r.out.find("an RTFD bundle (RTFD), 1 picture"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("art.pict  \"art\""), std::string::npos) << r.out;
  // A bundle as second name is an input, not the directory for the output.
  Save(dir.Path("plain.pict"), std::string(art.begin(), art.end()));
  r = Pict2Png({"-q", dir.Path("plain.pict"), dir.Path("Note.rtfd")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.Path("plain.png")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("Note-1.png")));
}

TEST(DocumentExtraction, BrokenDocumentsFailWithTheirCause) {
  ScratchDir dir;
  Save(dir.Path("empty.rtf"), "{\\rtf1 {\\pict\\macpict}}");
  Save(dir.Path("none.rtf"), "{\\rtf1 plain text}");
  Bytes ole = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  ole.resize(600, 0xFF);
  Save(dir.Path("broken.doc"), std::string(ole.begin(), ole.end()));
  const struct {
    const char* file;
    int status;
    const char* message;
  } cases[] = {
      {"empty.rtf", 3, "holds no picture data"},
      {"none.rtf", 3, "an RTF document with no PICT picture"},
      {"broken.doc", 5, "header or directory is broken"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    RunResult r = Pict2Png({"-d", dir.Path("out"), dir.Path(k.file)});
    EXPECT_EQ(r.status, k.status) << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace p2ptest
