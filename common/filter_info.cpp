#include "common/filter_info.h"

#include <cstring>

#include "build_stamp.h"
#include "common/filter_instance.h"

const FILTER_DESC PictId[kPictIdCount] = {
    {kFileIdPict1, 4, "Macintosh PICT"},
    {kFileIdPict2, 4, "Macintosh (PICT2)"},
    {kFileIdBare, 4, "Macintosh (PICT)"},
};

namespace {

// "Mmm dd yyyy" and "hh:mm:ss", fixed when the build is configured (from
// SOURCE_DATE_EPOCH when that is set), never from the compiler's clock.
constexpr char kBuildDate[12] = PICTFILTER_BUILD_DATE;
constexpr char kBuildTime[9] = PICTFILTER_BUILD_TIME;

void PutU16(void* p, std::uint16_t v) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  std::memcpy(p, b, 2);
}

void PutU32(void* p, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  std::memcpy(p, b, 4);
}

}  // namespace

VW_ENTRY std::int32_t VW_CALL VwGetInfo(void* pInfo, std::uint16_t wInfoId, PROCtag*) {
  switch (wInfoId) {
    case 1: PutU16(pInfo, sizeof(view_pict_save)); return 1;
    case 2: PutU16(pInfo, sizeof(view_pict_data)); return 1;
    case 3: PutU16(pInfo, 0); return 1;
    case 4: PutU16(pInfo, 400); return 1;
    case 5: PutU16(pInfo, 440); return 1;
    case 6: PutU16(pInfo, kPictIdCount); return 1;
    case 7:
      for (int row = 0; row < kPictIdCount; ++row) {
        PutU16(static_cast<std::uint8_t*>(pInfo) + 2 * row,
               static_cast<std::uint16_t>(PictId[row].FilterId));
      }
      return 1;
    case 8: std::memcpy(pInfo, kBuildDate, sizeof kBuildDate); return 1;
    case 9: std::memcpy(pInfo, kBuildTime, sizeof kBuildTime); return 1;
    case 10: PutU16(pInfo, 0); return 1;
    case 11: PutU16(pInfo, 0); return 1;
    case 12: PutU32(pInfo, kFilterCheckValue); return 1;
    case 13: PutU32(pInfo, 0); return 1;
    default: return 0;
  }
}
