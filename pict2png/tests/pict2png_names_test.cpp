// pict2png's command line as a user meets it: which name is the output,
// getopt_long's forms, output directories, standard input and output, the
// encoder options, and the documentation agreeing with --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pict2png/tests/cli_pictures.h"
#include "pict2png/tests/tool_runner.h"

namespace p2ptest {
namespace {

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Each command line with the files it must leave in the scratch directory
// (which starts with in.pict alone) and the image it writes there.
TEST(Pict2PngNamesTest, OutputsGoWhereTheCommandLineSays) {
  const struct {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch directory
    std::vector<std::string> files;
    const char* written;            // the output to check, or null
  } kCases[] = {
      {"default name beside the input", {"@/in.pict"}, {"in.pict", "in.png"}, "in.png"},
      {"second name with an output extension", {"@/in.pict", "@/out.png"}, {"in.pict", "out.png"}, "out.png"},
      {"netpbm by extension", {"@/in.pict", "@/out.ppm"}, {"in.pict", "out.ppm"}, "out.ppm"},
      {"--output=FILE", {"--output=@/o.png", "@/in.pict"}, {"in.pict", "o.png"}, "o.png"},
      {"-oFILE", {"-o@/o.png", "@/in.pict"}, {"in.pict", "o.png"}, "o.png"},
      {"options after the name", {"@/in.pict", "-o", "@/o.png"}, {"in.pict", "o.png"}, "o.png"},
      {"--format=png over the extension", {"--format=png", "@/in.pict", "@/o.ppm"}, {"in.pict", "o.ppm"}, "o.ppm"},
      {"an output without extension is PNG", {"@/in.pict", "-o", "@/plain"}, {"in.pict", "plain"}, "plain"},
      {"-d creates the directory and its parents", {"-d", "@/new/sub", "@/in.pict"}, {"in.pict", "new"}, "new/sub/in.png"},
      {"--output-dir=DIR", {"--output-dir=@/d", "@/in.pict"}, {"d", "in.pict"}, "d/in.png"},
      {"-- ends the options", {"-d", "@/d", "--", "@/-dash.pict"}, {"-dash.pict", "d", "in.pict"}, "d/-dash.png"},
      {"an existing file as second name is an input", {"@/in.pict", "@/other.dat"}, {"in.pict", "in.png", "other.dat", "other.png"}, "other.png"},
      {"the encoder levels and threads", {"-9", "--threads", "2", "@/in.pict", "@/o.png"}, {"in.pict", "o.png"}, "o.png"},
      {"--fast", {"--fast", "--threads=1", "@/in.pict", "@/o.png"}, {"in.pict", "o.png"}, "o.png"},
      {"--type by name", {"--type=v2", "@/in.pict", "@/o.png"}, {"in.pict", "o.png"}, "o.png"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    ScratchDir dir;
    Save(dir.Path("in.pict"), IndexedPicture(true, false));
    if (std::string(k.name) == "-- ends the options") Save(dir.Path("-dash.pict"), IndexedPicture(true, false));
    if (std::string(k.name).find("existing") != std::string::npos) Save(dir.Path("other.dat"), IndexedPicture(true, false));
    std::vector<std::string> args;
    for (std::string a : k.args) {
      const std::size_t at = a.find('@');
      if (at != std::string::npos) a.replace(at, 1, dir.dir());
      args.push_back(a);
    }
    const RunResult r = Pict2Png(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning:"), std::string::npos) << r.err;
    EXPECT_EQ(dir.Files(), k.files);
    RgbImage got;
    const std::string written = dir.Path(k.written);
    if (Slurp(written).compare(0, 8, kPngSignature) == 0) {
      PngHeader header;
      ASSERT_TRUE(ReadPng(written, &got, &header));
    } else {
      ASSERT_TRUE(ReadPnm(written, &got));
    }
    EXPECT_EQ(FirstDifference(got, IndexedPixels()), "");
  }
}

TEST(Pict2PngNamesTest, StandardInputAndOutput) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool png;  // standard output is PNG (else netpbm)
  } kCases[] = {
      {"'-' in, '-' out", {"-", "-"}, false},
      {"'-' in, standard output by default", {"-"}, false},
      {"no name while standard input is not a terminal", {}, false},
      {"-f png - -", {"-f", "png", "-", "-"}, true},
      // Standard output by a device name follows the rules of '-'.
      {"/dev/stdout as output", {"-", "/dev/stdout"}, false},
      {"a file to /dev/stdout", {dir.Path("in.pict"), "/dev/stdout"}, false},
      {"a file to /dev/fd/1", {dir.Path("in.pict"), "/dev/fd/1"}, false},
      {"-o /dev/stdout", {"-o", "/dev/stdout", dir.Path("in.pict")}, false},
      {"-f png to /dev/stdout", {"-f", "png", dir.Path("in.pict"), "/dev/stdout"}, true},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    const RunResult r = Pict2Png(k.args, dir.Path("in.pict"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    RgbImage got;
    if (k.png) {
      ASSERT_EQ(r.out.compare(0, 8, kPngSignature), 0);
      Save(dir.Path("stdout.png"), Bytes(r.out.begin(), r.out.end()));
      PngHeader header;
      ASSERT_TRUE(ReadPng(dir.Path("stdout.png"), &got, &header));
      std::filesystem::remove(dir.Path("stdout.png"));
    } else {
      ASSERT_TRUE(ParsePnm(r.out, &got));
    }
    EXPECT_EQ(FirstDifference(got, IndexedPixels()), "");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.pict"}) << "nothing written beside the input";
  }
  const RunResult toFile = Pict2Png({"-", "-o", dir.Path("from-stdin.png")}, dir.Path("in.pict"));
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"from-stdin.png", "in.pict"}));
}

// The same output name twice is refused before anything is converted; with
// several inputs no file lands anywhere but in the output directory.
TEST(Pict2PngNamesTest, NoOutputIsOverwrittenOrWrittenUnasked) {
  ScratchDir dir;
  ScratchDir out;
  std::filesystem::create_directories(dir.Path("a"));
  std::filesystem::create_directories(dir.Path("b"));
  Save(dir.Path("a/x.pict"), IndexedPicture(true, false));
  Save(dir.Path("b/x.pict"), BitmapPicture(true));
  Save(dir.Path("b/X.pct"), BitmapPicture(true));
  const RunResult same = Pict2Png({"-d", out.dir(), dir.Path("a/x.pict"), dir.Path("b/x.pict")});
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.err.find(dir.Path("a/x.pict") + " and " + dir.Path("b/x.pict") + " would both write " + out.dir() +
                          "/x.png"),
            std::string::npos)
      << same.err;
  EXPECT_TRUE(out.Files().empty());
  // Different names, or each beside its own input: no clash.
  const RunResult apart = Pict2Png({dir.Path("a/x.pict"), dir.Path("b/x.pict"), dir.Path("b/X.pct")});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(std::filesystem::exists(dir.Path("a/x.png")) + std::filesystem::exists(dir.Path("b/x.png")) +
                std::filesystem::exists(dir.Path("b/X.png")),
            3);
  EXPECT_NE(apart.err.find("pict2png: 3 converted, 0 failed, 0 with warnings"), std::string::npos) << apart.err;
}

// Every "--name" in the text (letters and inner hyphens).
std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> found;
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '-')) ++end;
    while (end > at + 2 && text[end - 1] == '-') --end;
    if (end > at + 3 && (at == 0 || text[at - 1] != '-')) found.insert(text.substr(at, end - at));
    at = end - 2;
  }
  return found;
}

// Runs of white space as one space.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

// The README's pict2png section and the man page name every option that
// --help names, the same exit statuses, and no option --help lacks.
TEST(Pict2PngNamesTest, ReadmeAndManPageAgreeWithHelp) {
  const RunResult help = Pict2Png({"--help"});
  ASSERT_EQ(help.status, 0);
  std::string man = Slurp(PICT2PNG_SOURCE_DIR "/pict2png/pict2png.1");
  ASSERT_FALSE(man.empty());
  for (std::size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
  for (std::size_t at; (at = man.find("\\fB")) != std::string::npos;) man.erase(at, 3);
  for (std::size_t at; (at = man.find("\\fI")) != std::string::npos;) man.erase(at, 3);
  for (std::size_t at; (at = man.find("\\fR")) != std::string::npos;) man.erase(at, 3);
  const std::string readme = Slurp(PICT2PNG_SOURCE_DIR "/README.md");
  const std::size_t start = readme.find("## pict2png");
  ASSERT_NE(start, std::string::npos);
  const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);

  const std::set<std::string> options = LongOptions(help.out);
  const std::size_t from = help.out.find("Exit status:");
  ASSERT_NE(from, std::string::npos);
  const std::string statuses = Squeezed(help.out.substr(from, help.out.find("\n\n", from) - from));
  EXPECT_GT(options.size(), 15u);
  const std::pair<const char*, const std::string*> kDocs[] = {{"man page", &man}, {"README", &section}};
  for (const auto& [name, text] : kDocs) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LongOptions(*text), options);
    EXPECT_NE(Squeezed(*text).find(statuses), std::string::npos) << "the exit statuses as --help gives them: " << statuses;
  }
}

}  // namespace
}  // namespace p2ptest
