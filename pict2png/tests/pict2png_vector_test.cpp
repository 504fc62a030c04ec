// pict2png writing SVG and PDF: the format from the name or --format, the
// names -d gives, standard output, the options that cannot go with a page,
// the refusals the PNG path gives (nothing left behind), and what --info
// says of a document. What the page draws is scripts/vector-check.py's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pict2png/tests/cli_pictures.h"
#include "pict2png/tests/tool_runner.h"
#include "support/picture_builder.h"

namespace p2ptest {
namespace {

using pictest::PictureBuilder;

// A rectangle and two text runs, one with a Mac Roman é (0x8E).
Bytes WordsPicture() {
  PictureBuilder b(2);
  b.Start({0, 0, 50, 100});
  b.Op(0x0031).RectField({2, 2, 18, 30});
  b.Op(0x000D).Word(12).LongText(pictest::Point{30, 4}, "Caf\x8E");
  b.DHText(40, "Menu");
  return b.EndPic().Take();
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The written SVG holds a document element and the words; the PDF (when this
// build writes PDF) its header and trailer.
void ExpectDocument(const std::string& bytes, const std::string& format) {
  if (format == "svg") {
    EXPECT_NE(bytes.find("<svg"), std::string::npos);
    EXPECT_NE(bytes.find("</svg>"), std::string::npos);
    EXPECT_NE(bytes.find("Caf\xC3\xA9"), std::string::npos);
    EXPECT_NE(bytes.find("Menu"), std::string::npos);
  } else {
    EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
  }
}

// PDF where this build writes it; else the one refusal, and no file.
bool PdfBuilt() {
  ScratchDir dir;
  Save(dir.Path("w.pict"), WordsPicture());
  const RunResult r = Pict2Png({dir.Path("w.pict"), dir.Path("w.pdf")});
  if (r.status == 0) return true;
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("cannot write the format"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(dir.Path("w.pdf")));
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"w.pict"});
  return false;
}

TEST(Pict2PngVectorTest, TheFormatComesFromTheNameOrFormatAndDirNamesFollowIt) {
  ScratchDir dir;
  Save(dir.Path("w.pict"), WordsPicture());
  const bool pdf = PdfBuilt();
  struct Case {
    std::vector<std::string> args;
    std::string written, format;
  };
  const std::vector<Case> cases = {
      {{dir.Path("w.pict"), dir.Path("a.svg")}, "a.svg", "svg"},
      {{dir.Path("w.pict"), dir.Path("A.SVG")}, "A.SVG", "svg"},
      {{"--format", "svg", dir.Path("w.pict"), dir.Path("b")}, "b", "svg"},
      {{"-d", dir.Path("docs"), "--format", "svg", dir.Path("w.pict")}, "docs/w.svg", "svg"},
      {{dir.Path("w.pict"), dir.Path("c.pdf")}, "c.pdf", "pdf"},
      {{"-d", dir.Path("pdfs"), "-f", "pdf", dir.Path("w.pict")}, "pdfs/w.pdf", "pdf"},
  };
  for (const Case& c : cases) {
    if (c.format == "pdf" && !pdf) continue;
    const RunResult r = Pict2Png(c.args);
    ASSERT_EQ(r.status, 0) << c.written << ": " << r.err;
    ASSERT_TRUE(Exists(dir.Path(c.written))) << c.written;
    ExpectDocument(Slurp(dir.Path(c.written)), c.format);
  }
  // Standard output, asked for by --format.
  const RunResult out = Pict2Png({"--format", "svg", dir.Path("w.pict"), "-"});
  ASSERT_EQ(out.status, 0) << out.err;
  ExpectDocument(out.out, "svg");
}

// A picture the filter would give as its one bitmap is drawn whole for a
// document, and --background and --print are taken.
TEST(Pict2PngVectorTest, ADocumentIsAlwaysTheRenderersAndTakesItsOptions) {
  ScratchDir dir;
  Save(dir.Path("one.pict"), IndexedPicture(true, false));
  const RunResult info = Pict2Png({"--info", "--format", "svg", dir.Path("one.pict")});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(Field(info.out, "conversion"), "drawn by the renderer");
  EXPECT_EQ(Field(info.out, "document").rfind("svg page 12 x 3 pt, ", 0), 0u) << info.out;
  const RunResult r = Pict2Png({"--print", "--background", "#102030", dir.Path("one.pict"), dir.Path("one.svg")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(Slurp(dir.Path("one.svg")).find("<svg"), std::string::npos);
}

TEST(Pict2PngVectorTest, OptionsForPixelsAreUsageErrorsAndWriteNothing) {
  ScratchDir dir;
  Save(dir.Path("w.pict"), WordsPicture());
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--first-bitmap", dir.Path("w.pict"), dir.Path("o.svg")}, "--first-bitmap gives the bitmap as stored; SVG output"},
      {{"--first-bitmap", "--format", "pdf", dir.Path("w.pict")}, "--first-bitmap gives the bitmap as stored; PDF output"},
      {{"--dpi", "300", dir.Path("w.pict"), dir.Path("o.svg")}, "--dpi sizes a canvas of pixels; an SVG page"},
      {{"--scale", "2", "-f", "pdf", dir.Path("w.pict")}, "--scale sizes a canvas of pixels; a PDF page"},
      {{"-o", dir.Path("o.pdf"), "--dpi", "144", dir.Path("w.pict")}, "--dpi sizes a canvas of pixels; a PDF page"},
  };
  for (const Case& c : cases) {
    const RunResult r = Pict2Png(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"w.pict"});
  EXPECT_NE(Pict2Png({"--help"}).out.find("--dpi and --scale are refused with them"), std::string::npos);
}

// Not a picture, an empty frame, a page over the pixel limit: the status and
// message of the renderer's PNG path, and no file (nor a temporary one) left.
TEST(Pict2PngVectorTest, BadInputIsRefusedAsForPngAndLeavesNothing) {
  ScratchDir dir;
  Save(dir.Path("junk.pict"), Bytes(700, 0x41));
  Save(dir.Path("empty.pict"), EmptyPicture());
  Save(dir.Path("w.pict"), WordsPicture());
  struct Case {
    std::string input;
    std::vector<std::string> extra;
  };
  const std::vector<Case> cases = {{"junk.pict", {}}, {"empty.pict", {}}, {"w.pict", {"--max-pixels", "100"}}};
  for (const Case& c : cases) {
    std::vector<std::string> png = c.extra, svg = c.extra;
    png.insert(png.end(), {"--render", dir.Path(c.input), dir.Path("x.png")});
    svg.insert(svg.end(), {dir.Path(c.input), dir.Path("x.svg")});
    const RunResult p = Pict2Png(png);
    const RunResult s = Pict2Png(svg);
    EXPECT_EQ(s.status, p.status) << c.input << ": " << s.err;
    EXPECT_EQ(s.status, 3) << c.input << ": " << s.err;
    if (c.extra.empty()) {
      EXPECT_EQ(s.err, p.err) << c.input;
    }
    EXPECT_FALSE(Exists(dir.Path("x.svg"))) << c.input;
  }
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"empty.pict", "junk.pict", "w.pict"}));
}

TEST(Pict2PngVectorTest, InfoReportsTheDocumentAndEveryRunsWords) {
  ScratchDir dir;
  Save(dir.Path("w.pict"), WordsPicture());
  const RunResult text = Pict2Png({"--info", "--format", "svg", dir.Path("w.pict")});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(Field(text.out, "document").rfind("svg page 100 x 50 pt, ", 0), 0u) << text.out;
  EXPECT_NE(Field(text.out, "document").find("2 text runs"), std::string::npos) << text.out;
  EXPECT_FALSE(Field(text.out, "fallbacks").empty()) << text.out;
  EXPECT_EQ(Field(text.out, "text"), "\"Caf\xC3\xA9\", \"Menu\"");

  const RunResult json = Pict2Png({"--info", "--json", "--format", "svg", dir.Path("w.pict")});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"document\":{\"format\":\"svg\",\"pageWidth\":100,\"pageHeight\":50,\"elements\":"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(",\"textRuns\":2}"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"fallbacks\":["), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"text\":[\"Caf\xC3\xA9\",\"Menu\"]"), std::string::npos) << json.out;
  // The raster report lists the words too, and no document.
  const RunResult png = Pict2Png({"--info", "--json", dir.Path("w.pict")});
  EXPECT_NE(png.out.find("\"text\":[\"Caf\xC3\xA9\",\"Menu\"]"), std::string::npos) << png.out;
  EXPECT_EQ(png.out.find("\"document\""), std::string::npos) << png.out;
}

}  // namespace
}  // namespace p2ptest
