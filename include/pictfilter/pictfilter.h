/* pictfilter: the interface a host program uses to read PICT pictures
 * through the filter library.
 *
 * The host loads the library (or links it), fetches the entry table with
 * VwGetRtns, allocates an instance, wraps its own file object with
 * VwLocalUp, installs its output routines by number with VwSetSoRtn, and
 * then drives VwStreamOpen, VwStreamSection and VwStreamRead until the
 * section-end break. VwStreamClose, VwLocalDown and VwFreeProc end the
 * picture's life.
 *
 * Self-contained, and usable from C and C++. Every record below is
 * little-endian and has the same layout on 32-bit and 64-bit builds as the
 * library's own records. A host that only loads the library at run time may
 * define PICTFILTER_NO_ENTRY_DECLARATIONS to leave the entry names free.
 */
#ifndef PICTFILTER_PICTFILTER_H
#define PICTFILTER_PICTFILTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PICTFILTER_VERSION_MAJOR 1
#define PICTFILTER_VERSION_MINOR 0

/* The three file types a host names when it opens a stream. */
#define PICTFILTER_TYPE_PICT1 1510 /* version 1, behind the 512-byte file header */
#define PICTFILTER_TYPE_PICT2 1506 /* version 2, behind the 512-byte file header */
#define PICTFILTER_TYPE_BARE  5004 /* no file header; version read from the picture */

/* Results of the stream entries. */
#define PICTFILTER_OK           0
#define PICTFILTER_ERR_CORRUPT  (-1) /* VwStreamRead bailed out on corrupt data */
#define PICTFILTER_ERR_MEMORY   (-6) /* VwStreamOpen could not get memory */
#define PICTFILTER_ERR_NOBITMAP (-7) /* no first bitmap the filter can deliver */

/* Break kinds passed to SOPutBreak. */
#define SO_SCANLINEBREAK   8 /* after a line when more follow; nonzero result stops the read */
#define SO_SECTIONENDBREAK 2 /* after the last line */

/* Image kinds in SOBITMAPHEADER.wImageFlags. */
#define SO_BITMAP_1BIT    68 /* 1 bit per pixel, a set bit is black */
#define SO_BITMAP_INDEXED  8 /* palette indices, 1, 4 or 8 bits */
#define SO_BITMAP_DIRECT  16 /* red, green, blue bytes */

/* Output routine numbers for VwSetSoRtn: the eight the filter calls. */
#define SO_PUTBREAK         5
#define SO_PUTSECTIONINFO  18
#define SO_BAILOUT         20
#define SO_PUTBITMAPHEADER 26
#define SO_STARTPALETTE    27
#define SO_PUTPALETTEENTRY 28
#define SO_ENDPALETTE      29
#define SO_PUTSCANLINEDATA 30
#define SO_ROUTINE_COUNT  105 /* valid numbers are 1 to 105 */

/* Items of VwGetInfo. */
#define VW_INFO_SAVESIZE   1 /* uint16_t: bytes of view_pict_save */
#define VW_INFO_DATASIZE   2 /* uint16_t: bytes of the filter's state record */
#define VW_INFO_TYPECOUNT  6 /* uint16_t: number of file types */
#define VW_INFO_TYPES      7 /* int16_t[3]: the file types */
#define VW_INFO_BUILDDATE  8 /* char[12] */
#define VW_INFO_BUILDTIME  9 /* char[9] */
#define VW_INFO_CHECKVALUE 12 /* uint32_t */

/* The bitmap header handed to SOPutBitmapHeader. */
typedef struct tagSOBITMAPHEADER {
  uint32_t wStructSize;   /* 40 */
  uint32_t wImageFlags;   /* SO_BITMAP_* */
  uint32_t wImageWidth;   /* pixels per delivered line: whole stored rows */
  uint32_t wImageLength;  /* lines */
  uint32_t wTileWidth;
  uint32_t wTileLength;
  uint32_t wBitsPerPixel; /* 1, 4, 8 or 24 */
  uint32_t wNPlanes;
  uint32_t wHDpi;         /* 0 when not given */
  uint32_t wVDpi;
} SOBITMAPHEADER;

/* The record VwStreamOpen fills with the filter's identity. */
typedef struct SOFILTERINFOtag {
  uint32_t wFilterType;
  uint32_t wFilterCharSet;
  char szFilterName[32];
} SOFILTERINFO;

/* The 12-byte save record of VwGetData and VwSetData. */
typedef struct view_pict_save {
  uint32_t SeekSpot;
  uint16_t cLinesLeft;
  uint16_t cLines;
  uint16_t fPrematureEndulation;
  uint16_t blankedImageLength;
} view_pict_save;

/* The host's file object: a record of the host's whose leading members are
 * these seven procedures. The filter calls only pRead and pSeek; each
 * procedure answers 0 for success. */
typedef int32_t IOERR;
typedef void* HIOFILE;
typedef IOERR (*IOCLOSEPROC)(HIOFILE hFile);
typedef IOERR (*IOREADPROC)(HIOFILE hFile, uint8_t* pBuffer, uint32_t dwBytes, uint32_t* pdwBytesRead);
typedef IOERR (*IOSEEKPROC)(HIOFILE hFile, uint16_t wOrigin, int32_t lOffset); /* origin 0: from the start */
typedef IOERR (*IOTELLPROC)(HIOFILE hFile, uint32_t* pdwOffset);
typedef IOERR (*IOOPENPROC)(HIOFILE* phFile, uint32_t dwType, void* pSpec, uint32_t dwFlags);
typedef void (*IOHOSTPROC)(void);

typedef struct HOSTFILEPROCStag {
  IOCLOSEPROC pClose;
  IOREADPROC pRead;
  IOHOSTPROC pHostSlot2;
  IOSEEKPROC pSeek;
  IOTELLPROC pTell;
  IOHOSTPROC pHostSlot5;
  IOOPENPROC pOpen;
} HOSTFILEPROCS;

/* The instance, opaque to the host. */
typedef struct PROCtag PROCtag;
typedef PROCtag* HPROC;

/* A routine pointer of no fixed type, as VwSetSoRtn takes it. */
typedef void (*VWPROC)(void);

/* The output routines the filter calls; the last two arguments are always
 * the user values given to VwSetUser. */
typedef void (*SOPUTSECTIONINFOPROC)(uint32_t, uint32_t, uint32_t, void* User1, void* User2);
typedef void (*SOPUTBITMAPHEADERPROC)(SOBITMAPHEADER* pHeader, void* User1, void* User2);
typedef void (*SOSTARTPALETTEPROC)(void* User1, void* User2);
typedef void (*SOPUTPALETTEENTRYPROC)(char red, char green, char blue, void* User1, void* User2);
typedef void (*SOENDPALETTEPROC)(void* User1, void* User2);
typedef uint16_t (*SOPUTSCANLINEDATAPROC)(uint8_t* pLine, void* User1, void* User2);
typedef uint16_t (*SOPUTBREAKPROC)(uint16_t wKind, uint32_t dwInfo, void* User1, void* User2);
typedef void (*SOBAILOUTPROC)(uint16_t wReason, void* User1, void* User2);

/* Entry types. Every hFile of a stream entry is the handle VwLocalUp gave. */
typedef int16_t (*VWSTREAMOPENPROC)(void* hFile, int16_t wFileId, uint8_t* pFileName,
                                    SOFILTERINFO* pFilterInfo, HPROC hProc);
typedef int16_t (*VWSTREAMPROC)(void* hFile, HPROC hProc);
typedef int32_t (*VWGETINFOPROC)(void* pInfo, uint16_t wInfoId, HPROC hProc);
typedef void (*VWSAVEDATAPROC)(view_pict_save* pSaveData, HPROC hProc);
typedef void (*VWLOCALPROC)(void* hFile, void** phFile, HPROC hProc);
typedef HPROC (*VWALLOCPROC)(void);
typedef void (*VWFREEPROC)(HPROC hProc);
typedef void (*VWSETUSERPROC)(void* User1, void* User2, HPROC hProc);
typedef void (*VWSETSORTNPROC)(int16_t wRtn, VWPROC pRtn, HPROC hProc);
typedef void (*VWSTREAMCLOSEPROC)(void* hFile, HPROC hProc);
typedef void (*VWSECTIONDATAPROC)(void* pSectionData, HPROC hProc);
typedef void (*VWREADRECORDPROC)(void* hFile, uint32_t dwData, HPROC hProc);
typedef void (*VWDOSPECIALPROC)(void* hFile, void* P1, void* P2, void* P3, void* P4, void* P5, HPROC hProc);
typedef uint32_t (*VWEXPORTOPENPROC)(uint32_t, void*, uint32_t, void*, void*, uint32_t, HPROC hProc);
typedef uint32_t (*VWEXPORTPROC)(uint32_t, HPROC hProc);

/* The entry table VwGetRtns fills; GetSectionData, SetSectionData and the
 * three export slots are null. */
typedef struct VWRTNStag {
  VWSTREAMOPENPROC StreamOpen;
  VWSTREAMPROC StreamSection;
  VWSTREAMPROC StreamRead;
  VWSTREAMPROC StreamTell;
  VWSTREAMPROC StreamSeek;
  VWGETINFOPROC GetInfo;
  VWSAVEDATAPROC GetData;
  VWSAVEDATAPROC SetData;
  VWLOCALPROC LocalUp;
  VWLOCALPROC LocalDown;
  VWALLOCPROC AllocProc;
  VWFREEPROC FreeProc;
  VWSETUSERPROC SetUser;
  VWSETSORTNPROC SetSoRtn;
  VWSTREAMCLOSEPROC StreamClose;
  VWSECTIONDATAPROC GetSectionData;
  VWSECTIONDATAPROC SetSectionData;
  VWREADRECORDPROC StreamReadRecord;
  VWDOSPECIALPROC DoSpecial;
  VWEXPORTOPENPROC ExportOpen;
  VWEXPORTPROC ExportClose;
  VWEXPORTPROC ExportWrite;
} VWRTNS;
#define VW_RTNS_LAST 22 /* wLastRtn that fills the whole table */
typedef void (*VWGETRTNSPROC)(VWRTNS* pRtns, uint16_t wLastRtn);

#ifndef PICTFILTER_NO_ENTRY_DECLARATIONS
int16_t VwStreamOpen(void* hFile, int16_t wFileId, uint8_t* pFileName, SOFILTERINFO* pFilterInfo, HPROC hProc);
int16_t VwStreamSection(void* hFile, HPROC hProc);
int16_t VwStreamRead(void* hFile, HPROC hProc);
int16_t VwStreamTell(void* hFile, HPROC hProc);
int16_t VwStreamSeek(void* hFile, HPROC hProc);
void VwStreamClose(void* hFile, HPROC hProc);
int32_t VwGetInfo(void* pInfo, uint16_t wInfoId, HPROC hProc);
void VwGetData(view_pict_save* pSaveData, HPROC hProc);
void VwSetData(view_pict_save* pSaveData, HPROC hProc);
void VwLocalUp(void* hFile, void** phFile, HPROC hProc);
void VwLocalDown(void* hFile, void** phFile, HPROC hProc);
void VwSetSoRtn(int16_t wRtn, VWPROC pRtn, HPROC hProc);
HPROC VwAllocProc(void);
void VwFreeProc(HPROC hProc);
void VwSetUser(void* User1, void* User2, HPROC hProc);
void VwGetRtns(VWRTNS* pRtns, uint16_t wLastRtn);
void VwStreamReadRecord(void* hFile, uint32_t dwData, HPROC hProc);
void VwDoSpecial(void* hFile, void* P1, void* P2, void* P3, void* P4, void* P5, HPROC hProc);
void VwGetSectionData(void* pSectionData, HPROC hProc);
void VwSetSectionData(void* pSectionData, HPROC hProc);
#endif

#ifdef __cplusplus
}
#endif

#endif /* PICTFILTER_PICTFILTER_H */
