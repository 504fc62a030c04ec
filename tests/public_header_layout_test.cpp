// The public host header declares the records a host exchanges with the
// filter on its own; they must lay out exactly as the filter's records do,
// on 32-bit and 64-bit builds alike.
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <string_view>

#include "common/filter_instance.h"
#include "common/host_file.h"

namespace pub {
#define PICTFILTER_NO_ENTRY_DECLARATIONS
#include "include/pictfilter/pictfilter.h"
#undef PICTFILTER_NO_ENTRY_DECLARATIONS
}  // namespace pub

#define SAME_SIZE(pubType, ownType) static_assert(sizeof(pub::pubType) == sizeof(ownType), #pubType)
#define SAME_OFFSET(pubType, ownType, member) \
  static_assert(offsetof(pub::pubType, member) == offsetof(ownType, member), #pubType "." #member)

SAME_SIZE(SOBITMAPHEADER, SOBITMAPHEADER);
SAME_OFFSET(SOBITMAPHEADER, SOBITMAPHEADER, wImageFlags);
SAME_OFFSET(SOBITMAPHEADER, SOBITMAPHEADER, wImageWidth);
SAME_OFFSET(SOBITMAPHEADER, SOBITMAPHEADER, wBitsPerPixel);
SAME_OFFSET(SOBITMAPHEADER, SOBITMAPHEADER, wVDpi);

SAME_SIZE(SOFILTERINFO, SOFILTERINFOtag);
SAME_OFFSET(SOFILTERINFO, SOFILTERINFOtag, wFilterCharSet);
SAME_OFFSET(SOFILTERINFO, SOFILTERINFOtag, szFilterName);

SAME_SIZE(view_pict_save, view_pict_save);
SAME_OFFSET(view_pict_save, view_pict_save, cLinesLeft);
SAME_OFFSET(view_pict_save, view_pict_save, cLines);
SAME_OFFSET(view_pict_save, view_pict_save, fPrematureEndulation);
SAME_OFFSET(view_pict_save, view_pict_save, blankedImageLength);

SAME_SIZE(HOSTFILEPROCS, HOSTFILEPROCS);
SAME_OFFSET(HOSTFILEPROCS, HOSTFILEPROCS, pRead);
SAME_OFFSET(HOSTFILEPROCS, HOSTFILEPROCS, pSeek);
SAME_OFFSET(HOSTFILEPROCS, HOSTFILEPROCS, pOpen);

SAME_SIZE(VWRTNS, VWRTNS);
SAME_OFFSET(VWRTNS, VWRTNS, StreamOpen);
SAME_OFFSET(VWRTNS, VWRTNS, LocalUp);
SAME_OFFSET(VWRTNS, VWRTNS, StreamClose);
SAME_OFFSET(VWRTNS, VWRTNS, GetSectionData);
SAME_OFFSET(VWRTNS, VWRTNS, StreamReadRecord);
SAME_OFFSET(VWRTNS, VWRTNS, DoSpecial);
SAME_OFFSET(VWRTNS, VWRTNS, ExportWrite);

// The header's version is the project's (the one the library's file names,
// the package files and the DLL's version resource carry).
static_assert(PICTFILTER_VERSION_MAJOR == PICTFILTER_PROJECT_VERSION_MAJOR);
static_assert(PICTFILTER_VERSION_MINOR == PICTFILTER_PROJECT_VERSION_MINOR);
static_assert(PICTFILTER_VERSION_PATCH == PICTFILTER_PROJECT_VERSION_PATCH);
static_assert(std::string_view(PICTFILTER_VERSION) == PICTFILTER_PROJECT_VERSION);

namespace {

// The numbers a host installs its routines under name the slots the filter
// calls them from.
TEST(PublicHeaderTest, RoutineNumbersAndConstantsMatchTheFilter) {
  const struct {
    int published;
    int own;
  } kSame[] = {
      {SO_PUTBREAK, 5},           {SO_PUTSECTIONINFO, 18}, {SO_BAILOUT, 20},
      {SO_PUTBITMAPHEADER, 26},   {SO_STARTPALETTE, 27},   {SO_PUTPALETTEENTRY, 28},
      {SO_ENDPALETTE, 29},        {SO_PUTSCANLINEDATA, 30}, {SO_ROUTINE_COUNT, kOutputRoutineCount},
      {SO_SCANLINEBREAK, kScanLineBreak}, {SO_SECTIONENDBREAK, kSectionEndBreak},
      {SO_BITMAP_1BIT, static_cast<int>(kImageFlagsBitmap1)},
      {SO_BITMAP_INDEXED, static_cast<int>(kImageFlagsIndexed)},
      {SO_BITMAP_DIRECT, static_cast<int>(kImageFlagsDirect)},
      {PICTFILTER_TYPE_PICT1, kFileIdPict1}, {PICTFILTER_TYPE_PICT2, kFileIdPict2},
      {PICTFILTER_TYPE_BARE, kFileIdBare},
  };
  for (const auto& k : kSame) EXPECT_EQ(k.published, k.own);

  // Each published number is the one the filter's slot list gives the routine.
  std::map<std::string, int> numberOf;
#define VW_SLOT_NUMBER(member, number, ...) numberOf[#member] = number;
  SO_ROUTINE_SLOTS(VW_SLOT_NUMBER)
#undef VW_SLOT_NUMBER
  EXPECT_EQ(numberOf.size(), static_cast<std::size_t>(SO_ROUTINE_COUNT));
  const std::map<std::string, int> published = {
      {"SOPutBreak", SO_PUTBREAK},         {"SOPutSectionInfo", SO_PUTSECTIONINFO},
      {"SOBailOut", SO_BAILOUT},           {"SOPutBitmapHeader", SO_PUTBITMAPHEADER},
      {"SOStartPalette", SO_STARTPALETTE}, {"SOPutPaletteEntry", SO_PUTPALETTEENTRY},
      {"SOEndPalette", SO_ENDPALETTE},     {"SOPutScanLineData", SO_PUTSCANLINEDATA},
  };
  for (const auto& [name, number] : published) EXPECT_EQ(numberOf[name], number) << name;
}

}  // namespace
