// Completing an image whose bitmap data ended early with blank lines.
#include <cstring>

#include "pict/pict_reader.h"

std::uint16_t BlankRestImage(PROCtag* hProc) {
  view_pict_data& d = hProc->VwData;
  view_pict_save& save = d.PictSave;
  // The flag is 0 exactly until the fill first runs; after that the count
  // may legitimately be 0 (stopped after the last blank line).
  if (save.fPrematureEndulation == 0) save.blankedImageLength = save.cLinesLeft;
  save.fPrematureEndulation = 1;
  std::memset(d.lpData, 0, ScanLineBufferSize(d));
  SORTNS& so = hProc->SoRtns;
  for (;;) {
    const std::uint16_t left = save.blankedImageLength--;
    if (left == 0) break;
    so.SOPutScanLineData(d.lpData, hProc->User1, hProc->User2);
    if (so.SOPutBreak(kScanLineBreak, 0, hProc->User1, hProc->User2) != 0) return 0;
  }
  so.SOPutBreak(kSectionEndBreak, 0, hProc->User1, hProc->User2);
  return 0;
}
