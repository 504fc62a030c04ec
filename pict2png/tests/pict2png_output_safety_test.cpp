// Files pict2png must not harm and work it must not do unbounded: links
// planted at the temporary name, inputs reached again as outputs, existing
// outputs (their mode, links to them, --no-clobber, also for a file made
// while converting), inputs without a size
// (pipes, FIFOs, devices), and PNG bytes that do not depend on the machine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "host/filter_entries.h"
#include "host/library_loader.h"
#include "pict2png/output_file.h"
#include "pict2png/picture_conversion.h"
#include "pict2png/tests/cli_pictures.h"
#include "pict2png/tests/tool_runner.h"

namespace p2ptest {
namespace {

namespace fs = std::filesystem;

RunResult Shell(const std::string& script) { return RunProgram({"/bin/sh", "-c", script}); }

std::string P2p() { return std::string(PICT2PNG_PATH) + " --library " + PICTFILTER_LIBRARY_PATH; }

// Links at every name the temporary file could take beside the output are
// not followed; a long input name still converts.
TEST(Pict2PngOutputSafetyTest, TheTemporaryFileFollowsNoPlantedLink) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));
  Save(dir.Path("victim"), Bytes{'k', 'e', 'e', 'p'});
  fs::create_symlink(dir.Path("victim"), dir.Path("out.png.pict2png-part"));
  const RunResult r = Pict2Png({dir.Path("in.pict"), dir.Path("out.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(dir.Path("victim")), "keep");
  EXPECT_TRUE(fs::is_symlink(dir.Path("out.png.pict2png-part")));
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("out.png"), &got, &header));
  EXPECT_EQ(FirstDifference(got, IndexedPixels()), "");

  const std::string longName = std::string(245, 'n') + ".pict";
  Save(dir.Path(longName), IndexedPicture(true, false));
  const RunResult longRun = Pict2Png({dir.Path(longName)});
  EXPECT_EQ(longRun.status, 0) << longRun.err;
  EXPECT_TRUE(fs::exists(dir.Path(std::string(245, 'n') + ".png")));
  for (const std::string& f : dir.Files()) {
    EXPECT_TRUE(f.find("pict2png") == std::string::npos || f == "out.png.pict2png-part") << "left behind: " << f;
  }
}

// Each temporary file is a new one, made beside the output.
TEST(Pict2PngOutputSafetyTest, TemporaryFilesAreNewAndApart) {
  ScratchDir dir;
  std::string first, second, why;
  std::FILE* a = pict2png::CreateTemporaryFile(dir.dir(), &first, &why);
  std::FILE* b = pict2png::CreateTemporaryFile(dir.dir(), &second, &why);
  ASSERT_NE(a, nullptr) << why;
  ASSERT_NE(b, nullptr) << why;
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(dir.dir() + "/", 0), 0u) << first;
  std::fputs("a", a);
  std::fclose(a);
  std::fclose(b);
  EXPECT_EQ(Slurp(first), "a") << "the second did not truncate the first";
}

// The library the platform's search finds comes before the build tree's.
TEST(Pict2PngOutputSafetyTest, TheLibraryIsFoundByThePlatformsSearchFirst) {
  ScratchDir dir;
  fs::copy_file(PICTFILTER_LIBRARY_PATH, dir.Path(pict2png::FilterLibraryFileName()));
  const RunResult r = Shell("LD_LIBRARY_PATH='" + dir.dir() + "' " + PICT2PNG_PATH + " --version");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("filter library " + dir.Path(pict2png::FilterLibraryFileName()) + ", built "), std::string::npos)
      << r.out;
}

// An output that is one of the inputs, by whatever name, is refused before
// anything is written, and every input keeps its bytes.
TEST(Pict2PngOutputSafetyTest, NoInputIsOverwritten) {
  ScratchDir dir;
  Save(dir.Path("pic.png"), IndexedPicture(true, false));  // a picture under a PNG name
  Save(dir.Path("same.png"), IndexedPicture(true, false));
  Save(dir.Path("x.pict"), IndexedPicture(true, false));
  Save(dir.Path("x.png"), BitmapPicture(true));
  Save(dir.Path("y.pict"), BitmapPicture(true));
  fs::create_directories(dir.Path("real"));
  Save(dir.Path("real/z.pict"), IndexedPicture(true, false));
  fs::create_directory_symlink(dir.Path("real"), dir.Path("link"));
  fs::create_symlink(dir.Path("real/z.pict"), dir.Path("alias.png"));
  const auto before = dir.Files();
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{dir.Path("same.png"), dir.Path("same.png")}, "would both write"},
      {{dir.Path("x.pict"), dir.Path("x.png"), dir.Path("y.pict")}, "which is an input"},
      {{dir.Path("real/z.pict"), dir.Path("link/z.pict")}, "would both write"},
      {{"-o", dir.Path("alias.png"), dir.Path("real/z.pict")}, "is an input"},
  };
  for (const auto& k : kCases) {
    std::string joined;
    for (const std::string& a : k.args) joined += " " + a;
    SCOPED_TRACE(joined);
    const std::string pic = Slurp(dir.Path("pic.png")), x = Slurp(dir.Path("x.png")), z = Slurp(dir.Path("real/z.pict"));
    const RunResult r = Pict2Png(k.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_EQ(dir.Files(), before);
    EXPECT_EQ(Slurp(dir.Path("pic.png")), pic);
    EXPECT_EQ(Slurp(dir.Path("x.png")), x);
    EXPECT_EQ(Slurp(dir.Path("real/z.pict")), z);
  }
  // The default output of a picture under a PNG name, in its own directory
  // spelt another way, goes beside it, never over it.
  const std::string pic = Slurp(dir.Path("pic.png"));
  const RunResult beside = Pict2Png({"-d", dir.dir() + "/.", dir.Path("pic.png")});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(Slurp(dir.Path("pic.png")), pic);
  EXPECT_TRUE(fs::exists(dir.Path("pic.png.png")));
}

// An existing output keeps its mode, a link to it stays a link, and
// --no-clobber leaves it alone.
TEST(Pict2PngOutputSafetyTest, AnExistingOutputIsReplacedInPlaceOrKept) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));
  Save(dir.Path("out.png"), Bytes{'o', 'l', 'd'});
  ASSERT_EQ(chmod(dir.Path("out.png").c_str(), 0640), 0);
  ASSERT_EQ(Pict2Png({dir.Path("in.pict"), dir.Path("out.png")}).status, 0);
  struct stat st {};
  ASSERT_EQ(stat(dir.Path("out.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  fs::create_directories(dir.Path("kept"));
  Save(dir.Path("kept/target.png"), Bytes{'o', 'l', 'd'});
  fs::create_symlink(dir.Path("kept/target.png"), dir.Path("link.png"));
  ASSERT_EQ(Pict2Png({dir.Path("in.pict"), dir.Path("link.png")}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.Path("link.png")));
  RgbImage got;
  PngHeader header;
  ASSERT_TRUE(ReadPng(dir.Path("kept/target.png"), &got, &header));
  EXPECT_EQ(FirstDifference(got, IndexedPixels()), "");
  EXPECT_EQ(fs::directory_iterator(dir.Path("kept")) == fs::directory_iterator(), false);

  Save(dir.Path("keep.png"), Bytes{'o', 'l', 'd'});
  const RunResult noClobber = Pict2Png({"--no-clobber", dir.Path("in.pict"), dir.Path("keep.png")});
  EXPECT_EQ(noClobber.status, 5);
  EXPECT_NE(noClobber.err.find("keep.png exists (--no-clobber)"), std::string::npos) << noClobber.err;
  EXPECT_EQ(Slurp(dir.Path("keep.png")), "old");
  const RunResult fresh = Pict2Png({"--no-clobber", dir.Path("in.pict"), dir.Path("fresh.png")});
  EXPECT_EQ(fresh.status, 0) << fresh.err;
}

// Made at the output's name between the check and the commit: another
// program's file, which --no-clobber must keep.
void MakeTheirs(const std::string& target) { Save(target, Bytes{'t', 'h', 'e', 'i', 'r', 's'}); }

struct CommitHook {
  explicit CommitHook(void (*hook)(const std::string&)) { pict2png::OutputFile::beforeCommitForTesting = hook; }
  ~CommitHook() { pict2png::OutputFile::beforeCommitForTesting = nullptr; }
};

// --no-clobber holds at the last step too: a file that appears while the
// picture is converted (after the check before converting) is kept, the
// conversion fails with status 5 naming it, and no temporary file is left.
// Without --no-clobber the same file is replaced, so the file is indeed
// made before the move.
TEST(Pict2PngOutputSafetyTest, NoClobberKeepsAFileMadeWhileConverting) {
  pict2png::FilterEntries filter;
  std::string why;
  ASSERT_TRUE(filter.Load(PICTFILTER_LIBRARY_PATH, &why)) << why;
  const CommitHook hook(MakeTheirs);
  const struct {
    const char* name;
    Bytes picture;
  } cases[] = {{"the filter's bitmap", IndexedPicture(true, false)}, {"drawn", RichPicture()}};
  for (const auto& c : cases) {
    for (const bool noClobber : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (noClobber ? ", --no-clobber" : ""));
      ScratchDir dir;
      Save(dir.Path("in.pict"), c.picture);
      pict2png::PictureSource source;
      source.path = dir.Path("in.pict");
      pict2png::ConversionOptions options;
      options.output = dir.Path("out.png");
      options.noClobber = noClobber;
      pict2png::ConversionReport report;
      std::string message;
      const pict2png::Status status = pict2png::ConvertPicture(filter, source, options, &report, &message);
      EXPECT_EQ(dir.Files(), (std::vector<std::string>{"in.pict", "out.png"}));
      if (noClobber) {
        EXPECT_EQ(static_cast<int>(status), 5);
        EXPECT_EQ(message, dir.Path("out.png") + " exists (--no-clobber)");
        EXPECT_EQ(Slurp(dir.Path("out.png")), "theirs");
      } else {
        EXPECT_EQ(status, pict2png::Status::kOk) << message;
        EXPECT_EQ(Slurp(dir.Path("out.png")).compare(0, 4, "\x89PNG"), 0);
      }
    }
  }
}

// The move that never replaces, and its way by a link where a file system
// refuses renameat2's flag: to a free name it moves the file, to a taken
// one it fails saying so and touches neither.
TEST(Pict2PngOutputSafetyTest, MovesThatReplaceNothing) {
  const struct {
    const char* name;
    bool (*move)(const std::string&, const std::string&, bool*, std::string*);
  } ways[] = {{"RenameNoReplace", pict2png::RenameNoReplace}, {"LinkNoReplace", pict2png::LinkNoReplace}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.name);
    ScratchDir dir;
    Save(dir.Path("ours"), Bytes{'o', 'u', 'r', 's'});
    Save(dir.Path("taken"), Bytes{'t', 'h', 'e', 'i', 'r', 's'});
    bool existed = true;
    std::string why;
    EXPECT_FALSE(w.move(dir.Path("ours"), dir.Path("taken"), &existed, &why));
    EXPECT_TRUE(existed);
    EXPECT_EQ(Slurp(dir.Path("taken")), "theirs");
    EXPECT_EQ(Slurp(dir.Path("ours")), "ours");
    ASSERT_TRUE(w.move(dir.Path("ours"), dir.Path("free"), &existed, &why)) << why;
    EXPECT_FALSE(existed);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"free", "taken"}));
    EXPECT_EQ(Slurp(dir.Path("free")), "ours");
    EXPECT_FALSE(w.move(dir.Path("gone"), dir.Path("elsewhere"), &existed, &why));
    EXPECT_FALSE(existed);
    EXPECT_FALSE(why.empty());
  }
}

// Binary data is not sent to a terminal unless -o - asks for it.
TEST(Pict2PngOutputSafetyTest, NoBinaryToATerminalUnlessAskedFor) {
  if (FindOnPath("script").empty()) GTEST_SKIP() << "no script(1) to give the program a terminal";
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));
  // script(1) runs the command with a terminal as its standard output.
  auto onTerminal = [&](const std::string& args) {
    return Shell("script -qec \"" + P2p() + " " + args + " < '" + dir.Path("in.pict") + "'\" /dev/null");
  };
  const RunResult refused = onTerminal("-");
  EXPECT_EQ(refused.status, 2) << refused.out;
  EXPECT_NE(refused.out.find("standard output is a terminal"), std::string::npos) << refused.out;
  const RunResult asked = onTerminal("-o - -");
  EXPECT_EQ(asked.status, 0) << asked.out;
  EXPECT_NE(asked.out.find("P6"), std::string::npos) << "the netpbm header reached the terminal";
  // Standard output by a device name is refused as "-" is, however named.
  for (const char* device : {"- /dev/stdout", "- /dev/fd/1", "-o /dev/stdout -"}) {
    const RunResult named = onTerminal(device);
    EXPECT_EQ(named.status, 2) << device << ": " << named.out;
    EXPECT_NE(named.out.find("standard output is a terminal"), std::string::npos) << device << ": " << named.out;
  }
}

// Inputs by name that cannot seek are read into memory, as standard input is.
TEST(Pict2PngOutputSafetyTest, PipesAndFifosByNameAreRead) {
  ScratchDir dir;
  Save(dir.Path("in.pict"), IndexedPicture(true, false));
  const std::string in = dir.Path("in.pict");
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  for (const std::string& script :
       {"cat '" + in + "' | " + P2p() + " /dev/stdin '" + dir.Path("a.png") + "'",
        "cat '" + in + "' > '" + dir.Path("fifo") + "' & " + P2p() + " '" + dir.Path("fifo") + "' '" + dir.Path("a.png") + "'"}) {
    SCOPED_TRACE(script);
    const RunResult r = Shell(script);
    ASSERT_EQ(r.status, 0) << r.err;
    RgbImage got;
    PngHeader header;
    ASSERT_TRUE(ReadPng(dir.Path("a.png"), &got, &header));
    EXPECT_EQ(FirstDifference(got, IndexedPixels()), "");
    fs::remove(dir.Path("a.png"));
  }
}

// Every input has the cap a named file has; endless ones stop there.
TEST(Pict2PngOutputSafetyTest, EndlessInputsStopAtTheCap) {
  ScratchDir dir;
  for (const auto& [args, stdinPath] :
       {std::pair{std::vector<std::string>{"-", dir.Path("a.png")}, std::string("/dev/zero")},
        std::pair{std::vector<std::string>{"/dev/zero", dir.Path("b.png")}, std::string("/dev/null")}}) {
    SCOPED_TRACE(args[0]);
    const RunResult r = Pict2Png(args, stdinPath);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("more than 256 MiB"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(dir.Files().empty());
}

// Memory that runs out is status 6 with a message, not an abort.
TEST(Pict2PngOutputSafetyTest, RunningOutOfMemoryIsStatusSix) {
#if defined(PICT2PNG_SANITIZED_BUILD)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
  const RunResult r = Shell("ulimit -v 120000; head -c 200000000 /dev/zero | " + P2p() + " - /dev/null");
  EXPECT_EQ(r.status, 6) << r.err;
  EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
}

// Strips are cut by the image: the thread count changes nothing in the file.
TEST(Pict2PngOutputSafetyTest, PngBytesDoNotDependOnTheThreadCount) {
  ScratchDir dir;
  pictest::PictureBuilder b(2);
  const std::int16_t rows = 400, width = 600;
  b.Start({0, 0, rows, width});
  pictest::PictureBuilder::PixMap pm;
  pm.rowBytes = width;
  pm.bounds = {0, 0, rows, width};
  pm.colors = kPalette;
  b.IndexedPixMapRecord(0x98, pm);
  std::uint32_t seed = 7;
  for (int y = 0; y < rows; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      row.push_back(static_cast<std::uint8_t>((seed >> 16) % 4));
    }
    b.PackedRow(width, pictest::PackBits(row));
  }
  Save(dir.Path("in.pict"), b.EndPic().Take());
  std::string first;
  for (const char* threads : {"1", "2", "11", "12", "15", "16", "64"}) {
    SCOPED_TRACE(threads);
    const RunResult r = Pict2Png({"--threads", threads, dir.Path("in.pict"), "-o", dir.Path("out.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = Slurp(dir.Path("out.png"));
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first);
  }
  const RunResult many = Pict2Png({"--threads", "1024", dir.Path("in.pict"), "-o", dir.Path("out.png")});
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(Slurp(dir.Path("out.png")), first);
  EXPECT_LT(many.maxResidentKb, 64 * 1024) << "threads past what helps are not started";
}

// A picture the renderer draws takes the same way out as a bitmap the
// filter delivers: the mode of the file it replaces, the target of a link,
// --no-clobber, an input never its output, the cap on what is read whole,
// and a --type it is not refused rather than drawn as that type.
TEST(Pict2PngOutputSafetyTest, ADrawnPictureIsWrittenAsSafely) {
  ScratchDir dir;
  Save(dir.Path("rich.pict"), RichPicture());
  Save(dir.Path("out.png"), Bytes{'o', 'l', 'd'});
  ASSERT_EQ(chmod(dir.Path("out.png").c_str(), 0640), 0);
  const RunResult drawn = Pict2Png({"-v", dir.Path("rich.pict"), dir.Path("out.png")});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  ASSERT_NE(drawn.err.find("drawn on"), std::string::npos) << drawn.err;
  struct stat st {};
  ASSERT_EQ(stat(dir.Path("out.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Slurp(dir.Path("out.png")).compare(0, 4, "\x89PNG"), 0);

  fs::create_directories(dir.Path("kept"));
  Save(dir.Path("kept/target.png"), Bytes{'o', 'l', 'd'});
  fs::create_symlink(dir.Path("kept/target.png"), dir.Path("link.png"));
  ASSERT_EQ(Pict2Png({dir.Path("rich.pict"), dir.Path("link.png")}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.Path("link.png")));
  EXPECT_EQ(Slurp(dir.Path("kept/target.png")).compare(0, 4, "\x89PNG"), 0);

  Save(dir.Path("keep.png"), Bytes{'o', 'l', 'd'});
  const RunResult noClobber = Pict2Png({"--no-clobber", dir.Path("rich.pict"), dir.Path("keep.png")});
  EXPECT_EQ(noClobber.status, 5);
  EXPECT_EQ(Slurp(dir.Path("keep.png")), "old");

  fs::create_symlink(dir.Path("rich.pict"), dir.Path("alias.png"));
  const RunResult overInput = Pict2Png({"-o", dir.Path("alias.png"), dir.Path("rich.pict")});
  EXPECT_EQ(overInput.status, 2);
  EXPECT_NE(overInput.err.find("is an input"), std::string::npos) << overInput.err;

  const RunResult wrongType = Pict2Png({"-t", "v1", dir.Path("rich.pict"), dir.Path("v1.png")});
  EXPECT_EQ(wrongType.status, 3);
  EXPECT_NE(wrongType.err.find("it is a version 2 picture (type 1506)"), std::string::npos) << wrongType.err;
  EXPECT_FALSE(fs::exists(dir.Path("v1.png")));

  // The picture, then zeros (a sparse file): past the cap, not read whole.
  Save(dir.Path("huge.pict"), RichPicture());
  fs::resize_file(dir.Path("huge.pict"), (std::uintmax_t{256} << 20) + 1);
  const RunResult huge = Pict2Png({dir.Path("huge.pict"), dir.Path("huge.png")});
  EXPECT_EQ(huge.status, 5) << huge.err;
  EXPECT_NE(huge.err.find("more than 256 MiB"), std::string::npos) << huge.err;
  EXPECT_FALSE(fs::exists(dir.Path("huge.png")));
}

}  // namespace
}  // namespace p2ptest
