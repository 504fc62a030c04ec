// The host's 105 output routines, one line per slot in slot order:
// X(member, routine number, result, parameters before the two user values).
// Every consumer of the table expands this one list.
#pragma once

#define SO_ROUTINE_SLOTS(X) \
  X(SOPutChar, 1, void, std::uint16_t) \
  X(SOPutSpecialChar, 2, void, std::uint16_t) \
  X(SOPutCharHeight, 3, void, std::uint16_t) \
  X(SOPutTabStop, 4, void, SOTABtag*) \
  X(SOPutBreak, 5, std::uint16_t, std::uint16_t, std::uint32_t) \
  X(SOPutTextCell, 6, void, SOTEXTCELLtag*, std::uint16_t, char*, std::uint16_t) \
  X(SOPutMoreText, 7, void, std::uint16_t, char*, std::uint16_t) \
  X(SOPutDataCell, 8, void, SODATACELLtag*) \
  X(SOPutField, 9, void, void*) \
  X(SOPutVarField, 10, void, void*, std::uint16_t, std::uint16_t) \
  X(SOPutMoreVarField, 11, void, void*, std::uint16_t, std::uint16_t) \
  X(SOStartColumnInfo, 12, void) \
  X(SOStartFieldInfo, 13, void) \
  X(SOPutColumnInfo, 14, void, SOCOLUMNtag*) \
  X(SOPutFieldInfo, 15, void, SOFIELDtag*) \
  X(SOEndColumnInfo, 16, void) \
  X(SOEndFieldInfo, 17, void) \
  X(SOPutSectionInfo, 18, void, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOPutSectionName, 19, void, char*) \
  X(SOBailOut, 20, void, std::uint16_t) \
  X(SOGetInfo, 21, void, std::uint16_t, void*) \
  X(SOPutStringA, 22, void, char*, std::uint16_t) \
  X(SOPutStringW, 23, void, std::uint16_t*, std::uint16_t) \
  X(SUUserSaveData, 24, std::uint16_t, void*) \
  X(SUUserRetrieveData, 25, std::uint16_t, std::uint16_t, void*) \
  X(SOPutBitmapHeader, 26, void, SOBITMAPHEADER*) \
  X(SOStartPalette, 27, void) \
  X(SOPutPaletteEntry, 28, void, char, char, char) \
  X(SOEndPalette, 29, void) \
  X(SOPutScanLineData, 30, std::uint16_t, std::uint8_t*) \
  X(SOPutCharFontById, 31, void, std::uint32_t) \
  X(SOPutCharFontByName, 32, void, std::uint16_t, char*) \
  X(SOPutParaSpacing, 33, void, std::uint16_t, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOStartFontTable, 34, void) \
  X(SOPutFontTableEntry, 35, void, std::uint32_t, std::uint16_t, char*) \
  X(SOPutFontTableEntryEx, 104, void, std::uint32_t, std::uint16_t, std::uint16_t*, std::uint32_t, std::uint32_t) \
  X(SOEndFontTable, 36, void) \
  X(SOPutVectorHeader, 37, void, SOVECTORHEADERtag*) \
  X(SOVectorObject, 38, void, std::int16_t, std::uint16_t, void*) \
  X(SOVectorAttr, 39, void, std::int16_t, std::uint16_t, void*) \
  X(SOBeginTable, 40, void) \
  X(SOEndTable, 41, void) \
  X(SOPutTableRowFormat, 42, void, std::int32_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) \
  X(SOPutTableCellInfo, 43, void, SOTABLECELLINFOtag*) \
  X(SOPutGraphicObject, 44, void, SOGRAPHICOBJECTtag*) \
  X(SOPutEmbeddedObject, 45, void, SOEMBEDDEDOBJECTtag*) \
  X(SOGoToPosition, 46, void, SOPAGEPOSITIONtag*) \
  X(SODrawLine, 47, void, SOPAGEPOSITIONtag*, std::uint32_t, std::uint16_t, std::uint32_t, std::uint32_t) \
  X(SOCellLayoutInfo, 48, void, tagSOCELLLAYOUT*) \
  X(SOBeginTag, 49, void, std::uint32_t, std::uint32_t, std::uint8_t*) \
  X(SOEndTag, 50, void, std::uint32_t, std::uint32_t) \
  X(SOPutPropertyString, 51, void, std::uint16_t*, std::uint32_t, std::uint32_t, std::uint32_t*) \
  X(SOPutCellRef, 52, void, SOCELLREFtag*, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOPutRangeRef, 53, void, SORANGEREFtag*) \
  X(SOPutColumnInfoEx, 54, void, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOPutPaneDefinition, 55, void, SOPANEtag*) \
  X(SOPutPageScalePercent, 56, void, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOPutSectionPrintRange, 57, void, SORANGEtag*) \
  X(SOPutSheetHeadings, 58, void, std::uint32_t, SORANGEtag*) \
  X(SOPutEmptyCells, 59, void, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOBeginTextCell, 60, void, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOBeginDataCell, 61, void, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOPutNumber, 62, void, std::uint16_t, std::uint16_t, SONUMBERUNIONtag*) \
  X(SOPutCellAlignment, 63, void, std::uint32_t) \
  X(SOPutCellFgColor, 64, void, std::uint32_t) \
  X(SOPutCellBkColor, 65, void, std::uint32_t) \
  X(SOPutCellBkPattern, 66, void, std::uint32_t, std::uint32_t) \
  X(SOPutCellBorder, 67, void, SORECTBORDERtag*) \
  X(SOPutCellHAlignment, 68, void, std::uint32_t) \
  X(SOPutCellVAlignment, 69, void, std::uint32_t) \
  X(SOCreateCounter, 70, void, std::uint32_t, std::uint32_t, SOCOUNTERtag*) \
  X(SOPutPageBorder, 71, void, std::uint32_t, SORECTBORDERtag*) \
  X(SOPutPageGutter, 72, void, SORECTtag*, std::uint32_t) \
  X(SOPutSubdoc, 73, void, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOPutNote, 74, void, std::uint32_t, std::uint32_t) \
  X(SOPutFrame, 75, void, std::uint32_t, std::uint32_t, SOFRAMEtag*) \
  X(SOPutPageSubdocFormat, 76, void, std::uint32_t, std::uint32_t, SOSUBDOCFORMATtag*) \
  X(SOPutPageNoteFormat, 77, void, std::uint32_t, SONOTEFORMATtag*, std::uint32_t) \
  X(SOBeginWPColumn, 78, void) \
  X(SOEndWPColumn, 79, void) \
  X(SOBeginWPColumnInfo, 80, void, SOWPCOLUMNINFOtag*) \
  X(SOPutWPColumnEntryInfo, 81, void, SOWPCOLUMNENTRYINFOtag*) \
  X(SOEndWPColumnInfo, 82, void) \
  X(SOPutWPColumnAttr, 83, void, SOWPCOLUMNATTRtag*) \
  X(SOPutTableBorder, 84, void, SORECTBORDERtag*) \
  X(SOPutTableRowInfo, 85, void, SOTABLEROWINFOtag*) \
  X(SOPutParaBorder, 86, void, std::uint32_t, SOPARABORDERtag*) \
  X(SOPutParaShading, 87, void, std::uint32_t, SOSHADEtag*) \
  X(SOPutTextColor, 88, void, std::uint32_t, std::uint32_t) \
  X(SOPutTextBkColor, 89, void, std::uint32_t, std::uint32_t) \
  X(SOPutCharSet, 90, void, std::uint32_t) \
  X(SOPutBitmap, 91, void, std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*, std::uint32_t*) \
  X(SOPutGradient, 92, void, SOGRADIENTtag*, std::uint32_t*) \
  X(SOVectorTextObject, 93, void, std::int16_t, std::uint16_t, void*) \
  X(SOVectorTextAttr, 94, void, std::int16_t, std::uint16_t, void*) \
  X(SOPutTabstopModification, 95, void, SOTABMODtag*, std::uint32_t) \
  X(SOBeginLocator, 96, void, std::uint32_t*) \
  X(SOPutLocalString, 97, void, std::uint32_t) \
  X(SOPutTableCellInfoEx, 98, void, SOTABLECELLINFOEXtag*) \
  X(SOPutChange, 99, void, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOPutFieldInfoEx, 100, void, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOPutFieldAttr35, 101, void, std::uint32_t, std::uint32_t, std::uint32_t) \
  X(SOPutSectionNameById, 102, void, std::uint32_t, std::uint32_t) \
  X(SOBeginField, 103, void) \
  X(SOPutCharSetEx, 105, void, std::uint32_t, std::uint32_t, std::uint32_t)
