// Every allocation of a picture's life cycle made to fail in turn: the
// instance, the wrapper, the read window and the scan-line buffer. Each
// failure gives its own answer (null, a null handle, -6) and leaves nothing
// allocated, and the same instance then opens the picture as if nothing had
// happened.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/filter_instance.h"
#include "common/output_routines.h"
#include "platform/global_memory.h"
#include "support/corpus_index.h"
#include "support/decoder_pictures.h"
#include "support/test_host.h"

namespace pictest {
namespace {

struct Picture {
  std::string name;
  Bytes bytes;
  std::int16_t fileId;
};

std::vector<Picture> AllPictures() {
  std::vector<Picture> all;
  for (const CorpusPicture& p : RealCorpusPictures()) {
    all.push_back({p.file, ReadFile(CorpusPicturePath(p)), p.fileId});
  }
  for (const NamedPicture& p : DecoderPictureCatalogue()) {
    all.push_back({p.name, p.picture.bytes, p.picture.fileId});
  }
  return all;
}

// What one life cycle, driven through the entries as a host drives them,
// came to when the n-th allocation failed.
struct LifeCycle {
  bool gotInstance = false;
  bool gotWrapper = false;
  bool slotsReset = false;         // every output slot held SODummy after VwLocalUp
  std::int16_t open = 0;
  int heldAfterFailedOpen = -1;    // live blocks right after an open that failed
  std::int16_t reopen = 0;         // a second open of the same instance, memory to spare
  std::vector<Bytes> lines;        // the reopened picture's lines
};

std::uint16_t RecordLine(std::uint8_t* line, void* u1, void*) {
  auto* lc = static_cast<std::pair<LifeCycle*, std::size_t>*>(u1);
  lc->first->lines.emplace_back(line, line + lc->second);
  return 0;
}

LifeCycle LiveThrough(const Picture& p, int failNth) {
  LifeCycle lc;
  MemoryFile file(p.bytes);
  platform::FailAllocation(failNth);
  PROCtag* proc = VwAllocProc();
  lc.gotInstance = proc != nullptr;
  if (proc == nullptr) {
    platform::FailAllocation(0);
    return lc;
  }
  // Something for VwLocalUp to overwrite.
  VwSetSoRtn(30, reinterpret_cast<VWPROC>(RecordLine), proc);
  void* wrapper = &file;
  VwLocalUp(&file, &wrapper, proc);
  lc.gotWrapper = wrapper != nullptr;
  SORTNS dummies;
  FillSoRtnsWithDummies(&dummies);
  lc.slotsReset = std::memcmp(&dummies, &proc->SoRtns, sizeof dummies) == 0;
  if (wrapper != nullptr) {
    const int before = platform::LiveAllocations();
    SOFILTERINFOtag info{};
    lc.open = VwStreamOpen(wrapper, p.fileId, nullptr, &info, proc);
    if (lc.open != 0) lc.heldAfterFailedOpen = platform::LiveAllocations() - before;
    platform::FailAllocation(0);
    if (lc.open == 0) VwStreamClose(wrapper, proc);

    file.pos = 0;
    lc.reopen = VwStreamOpen(wrapper, p.fileId, nullptr, &info, proc);
    if (lc.reopen == 0) {
      const SOBITMAPHEADER& h = proc->VwData.HeaderInfo;
      std::pair<LifeCycle*, std::size_t> user{&lc, (std::size_t{h.wImageWidth} * h.wBitsPerPixel + 7) / 8};
      VwSetUser(&user, nullptr, proc);
      VwSetSoRtn(30, reinterpret_cast<VWPROC>(RecordLine), proc);
      VwStreamSection(wrapper, proc);
      VwStreamRead(wrapper, proc);  // the host never stops: one call delivers all
      VwStreamClose(wrapper, proc);
    }
  }
  platform::FailAllocation(0);
  void* back = nullptr;
  VwLocalDown(wrapper, &back, proc);
  EXPECT_EQ(back, wrapper != nullptr ? static_cast<void*>(&file) : nullptr);
  VwFreeProc(proc);
  return lc;
}

TEST(AllocationFaults, EachFailureGivesItsResultLeavesNothingAndTheInstanceRecovers) {
  for (const Picture& p : AllPictures()) {
    SCOPED_TRACE(p.name);
    ASSERT_FALSE(p.bytes.empty());
    const int live = platform::LiveAllocations();
    const LifeCycle clean = LiveThrough(p, 0);
    ASSERT_EQ(platform::LiveAllocations(), live);
    ASSERT_TRUE(clean.gotWrapper);
    // A picture without a bitmap never gets as far as its scan-line buffer.
    const int allocations = clean.open == 0 ? 4 : 3;
    for (int n = 1; n <= allocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
      const LifeCycle lc = LiveThrough(p, n);
      EXPECT_EQ(platform::LiveAllocations(), live);
      EXPECT_EQ(lc.gotInstance, n != 1);
      if (n == 1) continue;
      EXPECT_EQ(lc.gotWrapper, n != 2);
      EXPECT_TRUE(lc.slotsReset);
      if (n == 2) continue;
      EXPECT_EQ(lc.open, -6);  // the read window (3) or the scan-line buffer (4)
      EXPECT_EQ(lc.heldAfterFailedOpen, 0);
      EXPECT_EQ(lc.reopen, clean.open);
      EXPECT_EQ(lc.lines, clean.lines);
    }
  }
}

}  // namespace
}  // namespace pictest
