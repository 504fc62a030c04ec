// The file types this filter reads, and the fixed facts VwGetInfo reports.
#pragma once

#include <cstdint>

typedef struct FILTER_DESCtag {
  std::int16_t FilterId;
  char FilterType;
  char FileDescription[40];
} FILTER_DESC;

inline constexpr int kPictIdCount = 3;
extern const FILTER_DESC PictId[kPictIdCount];

// Filter class and character set the host's filter-information record gets.
inline constexpr std::uint32_t kFilterClass = 4;
inline constexpr std::uint32_t kFilterCharSet = 0x30100;

// The check value agreed with hosts (information item 12).
inline constexpr std::uint32_t kFilterCheckValue = 0x50494354;  // "PICT"
