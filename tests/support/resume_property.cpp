#include "support/resume_property.h"

#include <memory>
#include <random>
#include <sstream>

#include "support/test_host.h"

namespace pictest {

namespace {

// What the host keeps of one reading: the delivery events and the result of
// the call that ended it.
struct Trace {
  std::int16_t open = 0;
  std::int16_t lastRead = 0;
  bool finished = false;
  std::vector<OutputEvent> events;
};

bool IsDelivery(const OutputEvent& e) {
  return e.kind == OutputEvent::kScanLine || e.kind == OutputEvent::kBreak ||
         e.kind == OutputEvent::kBailOut;
}

bool Ends(const OutputEvent& e) {
  return (e.kind == OutputEvent::kBreak && e.a == kSectionEndBreak) || e.kind == OutputEvent::kBailOut;
}

bool SameDelivery(const OutputEvent& x, const OutputEvent& y) {
  return x.kind == y.kind && x.a == y.a && x.b == y.b && x.line == y.line;
}

std::string Describe(const OutputEvent& e) {
  std::ostringstream os;
  switch (e.kind) {
    case OutputEvent::kScanLine: {
      os << "line of " << e.line.size() << " bytes:";
      for (std::size_t i = 0; i < e.line.size() && i < 12; ++i) os << ' ' << std::hex << int{e.line[i]};
      break;
    }
    case OutputEvent::kBreak:
      os << "break " << e.a;
      break;
    case OutputEvent::kBailOut:
      os << "bail-out " << e.a;
      break;
    default:
      os << "event " << e.kind;
  }
  return os.str();
}

Trace Filtered(const TestHost& host, std::int16_t open, std::int16_t last) {
  Trace t;
  t.open = open;
  t.lastRead = last;
  for (const OutputEvent& e : host.events) {
    if (IsDelivery(e)) t.events.push_back(e);
  }
  t.finished = !t.events.empty() && Ends(t.events.back());
  return t;
}

constexpr int kCallGuard = 1 << 18;

Trace StraightDecode(const Bytes& file, std::int16_t fileId) {
  TestHost host(file);
  const TestHost::Result r = host.DecodeAll(fileId);
  return Filtered(host, r.open, r.lastRead);
}

// maxEvents bounds a reading that never ends, so a fault fails instead of hanging.
Trace ResumedDecode(const Bytes& file, std::int16_t fileId, const StopPlan& plan, std::size_t maxEvents) {
  TestHost host(file);
  const std::int16_t open = host.Open(fileId);
  if (open != 0) return Filtered(host, open, 0);
  host.Section();
  const std::size_t base = host.events.size();  // section info, header, palette

  bool readingOn = false;
  int keptBreaks = 0, readOnBreaks = 0, readOnWanted = 0, pendingReadOn = -1;
  host.breakResult = [&](int) -> std::uint16_t {
    if (readingOn) return ++readOnBreaks >= readOnWanted ? 1 : 0;
    const int r = plan.decide(++keptBreaks);
    if (r < 0) return 0;
    pendingReadOn = r;
    return 1;
  };

  std::int16_t last = 0;
  for (int guard = 0; guard < kCallGuard; ++guard) {
    last = host.Read();
    if (!host.events.empty() && Ends(host.events.back())) break;
    if (host.events.size() - base > maxEvents) break;
    if (pendingReadOn < 0) continue;  // a stop the plan did not ask for: call again
    VwStreamTell(host.wrapper(), host.proc());
    view_pict_save save{};
    VwGetData(&save, host.proc());
    const std::size_t mark = host.events.size();
    if (pendingReadOn > 0) {
      readingOn = true;
      readOnBreaks = 0;
      readOnWanted = pendingReadOn;
      host.Read();
      readingOn = false;
    }
    VwSetData(&save, host.proc());
    VwStreamSeek(host.wrapper(), host.proc());
    host.events.resize(mark);  // the host forgets what it read on
    pendingReadOn = -1;
  }
  return Filtered(host, open, last);
}

}  // namespace

StopPlan StopAtEveryBreak(int readOn) {
  return {"every break, read on " + std::to_string(readOn), [readOn](int) { return readOn; }};
}

StopPlan StopAtRandomBreaks(std::uint32_t seed, double chance, int maxReadOn) {
  auto rng = std::make_shared<std::mt19937>(seed);
  std::ostringstream name;
  name << "random breaks (seed " << seed << ", chance " << chance << ", read on up to " << maxReadOn << ")";
  return {name.str(), [rng, chance, maxReadOn](int) {
            std::uniform_real_distribution<double> stop(0.0, 1.0);
            if (stop(*rng) >= chance) return -1;
            return std::uniform_int_distribution<int>(0, maxReadOn)(*rng);
          }};
}

std::vector<StopPlan> StandardStopPlans() {
  return {
      StopAtEveryBreak(0),
      StopAtEveryBreak(1),
      StopAtRandomBreaks(1, 0.3, 6),
      StopAtRandomBreaks(2, 0.5, 40),
      StopAtRandomBreaks(3, 0.05, 100000),  // reads on to the end of the image
  };
}

::testing::AssertionResult ResumesLikeStraightDecode(const Bytes& file, std::int16_t fileId,
                                                     const StopPlan& plan) {
  const Trace want = StraightDecode(file, fileId);
  const Trace got = ResumedDecode(file, fileId, plan, 2 * want.events.size() + 64);
  if (got.open != want.open) {
    return ::testing::AssertionFailure() << plan.name << ": open gave " << got.open << ", straight " << want.open;
  }
  if (!want.finished) {
    return ::testing::AssertionFailure() << "the straight decode never ended its section";
  }
  const std::size_t n = std::min(want.events.size(), got.events.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!SameDelivery(want.events[i], got.events[i])) {
      return ::testing::AssertionFailure() << plan.name << ": event " << i << " is " << Describe(got.events[i])
                                           << ", straight decode has " << Describe(want.events[i]);
    }
  }
  if (got.events.size() != want.events.size()) {
    return ::testing::AssertionFailure() << plan.name << ": " << got.events.size() << " events, straight decode "
                                         << want.events.size();
  }
  if (got.lastRead != want.lastRead) {
    return ::testing::AssertionFailure() << plan.name << ": last read gave " << got.lastRead << ", straight "
                                         << want.lastRead;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pictest
