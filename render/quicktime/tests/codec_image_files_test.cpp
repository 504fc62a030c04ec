// The image-file codecs on images their own libraries wrote (where those
// libraries are the codecs: not on Windows).
#include <gtest/gtest.h>

#include "codec_fixtures.h"
#include "render/loader/library_loader.h"

namespace {

using pictrender::DecodeStatus;
using namespace qttest;

// JPEG is lossy: every component of every pixel within 8 of the source
// (quality 95, no chroma subsampling, colours flat within 8×8 blocks).
constexpr int kJpegTolerance = 8;

TEST(ImageFileCodecs, JpegQuadrantsWithinTolerance) {
  const Fixture f = JpegQuadrants();
  const auto r = Decode(f.description, f.data);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  std::vector<Rgba> expect;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const Rgba q[4] = {Opaque(255, 0, 0), Opaque(0, 255, 0), Opaque(0, 0, 255), Opaque(255, 255, 255)};
      expect.push_back(q[(y >= 8) * 2 + (x >= 8)]);
    }
  EXPECT_LE(MaxDifference(r.image, expect), kJpegTolerance);
}

TEST(ImageFileCodecs, PngKeepsStraightAlpha) {
  const Fixture f = PngWithAlpha();
  const auto r = Decode(f.description, f.data);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(MaxDifference(r.image, {Opaque(255, 0, 0), Opaque(0, 255, 0), Opaque(0, 0, 255),
                                    {255, 0, 0, 0}, {0, 255, 0, 128}, {0, 0, 255, 255}}), 0);
}

// The samples as stored, as the same image stored as TIFF or BMP gives
// them: no gamma correction by the file's chunks (1/1.8 brightened 32 to
// 47), and 16-bit samples not taken as linear.
TEST(ImageFileCodecs, PngSamplesAsStoredWhateverTheGammaChunk) {
  for (const bool sixteen : {false, true}) {
    SCOPED_TRACE(sixteen ? "16-bit" : "8-bit");
    const Fixture f = PngGreyWithGamma(sixteen);
    const auto r = Decode(f.description, f.data);
    ASSERT_EQ(r.status, DecodeStatus::kOk);
    EXPECT_EQ(MaxDifference(r.image, {Opaque(32, 32, 32), Opaque(128, 128, 128)}), 0);
  }
}

TEST(ImageFileCodecs, TiffFromMemory) {
  const Fixture f = TiffRgb();
  const auto r = Decode(f.description, f.data);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  EXPECT_EQ(MaxDifference(r.image, {Opaque(255, 0, 0), Opaque(0, 255, 0), Opaque(0, 0, 255),
                                    Opaque(255, 0, 0), Opaque(0, 255, 0), Opaque(0, 0, 255)}), 0);
}

TEST(ImageFileCodecs, GifTransparentIndexIsClear) {
  const Fixture f = GifTransparent();
  const auto r = Decode(f.description, f.data);
  ASSERT_EQ(r.status, DecodeStatus::kOk);
  const Rgba clear{0, 0, 0, 0};
  EXPECT_EQ(MaxDifference(r.image, {Opaque(0, 0, 0), Opaque(255, 0, 0), Opaque(0, 255, 0), clear,
                                    clear, Opaque(0, 255, 0), Opaque(255, 0, 0), Opaque(0, 0, 0)}), 0);
}

TEST(ImageFileCodecs, DamagedStreamsAreCorrupt) {
  Fixture png = PngWithAlpha();
  png.data[png.data.size() - 20] ^= 0x55;  // inside the image data: its CRC no longer matches
  EXPECT_EQ(Decode(png.description, png.data).status, DecodeStatus::kCorrupt);
  Fixture jpeg = JpegQuadrants();
  jpeg.data[1] = 0x00;  // no start-of-image marker
  EXPECT_EQ(Decode(jpeg.description, jpeg.data).status, DecodeStatus::kCorrupt);
  Fixture tiff = TiffRgb();
  tiff.data[0] = 'X';
  EXPECT_EQ(Decode(tiff.description, tiff.data).status, DecodeStatus::kCorrupt);
  Fixture gif = GifTransparent();
  gif.data[2] = 'X';  // "GIX"
  EXPECT_EQ(Decode(gif.description, gif.data).status, DecodeStatus::kCorrupt);
}

// Each library is opened on its codec's first image: where it is missing
// the codec is unsupported (its fallback drawn), as in a build without it,
// and nothing else changes. Decoded once before, so the table already
// resolved is what is taken away.
TEST(ImageFileCodecs, AbsentLibraryIsAnUnsupportedCodec) {
  const struct {
    Fixture fixture;
    const char* library;
  } cases[] = {{JpegQuadrants(), PICTRENDER_JPEG_LIBRARY},
               {PngWithAlpha(), PICTRENDER_PNG_LIBRARY},
               {TiffRgb(), PICTRENDER_TIFF_LIBRARY},
               {GifTransparent(), PICTRENDER_GIF_LIBRARY}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture.name);
    ASSERT_EQ(Decode(c.fixture.description, c.fixture.data).status, DecodeStatus::kOk);
    pictrender::SimulateAbsentLibrary(c.library);
    EXPECT_EQ(Decode(c.fixture.description, c.fixture.data).status, DecodeStatus::kUnsupportedCodec);
    for (const auto& other : cases) {
      if (other.library != c.library) {
        EXPECT_EQ(Decode(other.fixture.description, other.fixture.data).status, DecodeStatus::kOk) << other.library;
      }
    }
    pictrender::ClearSimulatedAbsentLibraries();
    EXPECT_EQ(Decode(c.fixture.description, c.fixture.data).status, DecodeStatus::kOk);
  }
}

}  // namespace
