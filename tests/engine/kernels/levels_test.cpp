#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kernels/calls.h"
#include "kernels/kernel_setup.h"
#include "kernels/support/denormal_scope.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace test {
namespace {

constexpr uint32_t kFlagBits = 0x3F;

uint32_t ControlWord() {
#if defined(__SSE__)
  return _mm_getcsr();
#else
  return 0;
#endif
}

void SetControlWord([[maybe_unused]] uint32_t word) {
#if defined(__SSE__)
  _mm_setcsr(word);
#endif
}

/// Float results may differ in their last bits, and a form that flushes denormals gives 0 where the portable routine
/// keeps one.
bool IsClose(float actual, float expected) {
  if (std::bit_cast<uint32_t>(actual) == std::bit_cast<uint32_t>(expected)) return true;
  if (std::isnan(actual) || std::isnan(expected)) return std::isnan(actual) && std::isnan(expected);
  constexpr float kTiny = 1e-30f;
  return std::abs(actual - expected) <= 1e-5f * std::max(std::abs(actual), std::abs(expected)) + kTiny;
}

/// Compares every sample, margins included, so that a write outside the area shows as well. Integers are exact.
template <typename T>
std::optional<size_t> FirstDifference(Samples<T>& actual, Samples<T>& expected) {
  if (actual.All() == expected.All()) return std::nullopt;  // Most often, and much faster than sample by sample.
  for (size_t i = 0; i < actual.All().size(); ++i) {
    const T a = actual.All()[i];
    const T e = expected.All()[i];
    if constexpr (std::is_floating_point_v<T>) {
      if (!IsClose(a, e)) return i;
    } else if (a != e) {
      return i;
    }
  }
  return std::nullopt;
}

testing::AssertionResult SameResults(Destinations& actual, Destinations& expected) {
  const auto describe = [](const char* kind, std::optional<size_t> index, auto a, auto e) {
    return testing::AssertionFailure() << kind << " sample " << *index << " is " << +a
                                       << ", the portable routine gives " << +e;
  };
  if (const auto i = FirstDifference(actual.f, expected.f))
    return describe("float", i, actual.f.All()[*i], expected.f.All()[*i]);
  if (const auto i = FirstDifference(actual.s, expected.s))
    return describe("signed", i, actual.s.All()[*i], expected.s.All()[*i]);
  if (const auto i = FirstDifference(actual.u, expected.u))
    return describe("unsigned", i, actual.u.All()[*i], expected.u.All()[*i]);
  if (const auto i = FirstDifference(actual.b, expected.b))
    return describe("byte", i, actual.b.All()[*i], expected.b.All()[*i]);
  return testing::AssertionSuccess();
}

/// NaN, infinities, denormals and the ends of every range, among ordinary samples.
void MakeHostile(Workspace& w) {
  constexpr float kFloats[] = {kNaN, INFINITY, -INFINITY, 3e38f, -3e38f, 1e-40f, -1e-40f, 1.5f, 1, 0, -0.0f, 0.5f};
  std::minstd_rand random(11);
  for (Samples<float>* samples : {&w.f, &w.fOut, &w.positions}) {
    for (float& sample : samples->All()) {
      if (random() % 2) sample = kFloats[random() % std::size(kFloats)];
    }
  }
  const auto ends = [&](auto& samples) {
    using T = std::remove_reference_t<decltype(samples.All()[0])>;
    for (T& sample : samples.All()) {
      if (random() % 2) sample = random() % 2 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
  };
  ends(w.s), ends(w.sOut), ends(w.u), ends(w.uOut), ends(w.b), ends(w.bOut);
}

/// The samples that calls read, kept so that each form starts from the same ones, whatever the calls before it did.
struct Sources {
  explicit Sources(const Workspace& w) : f(w.f), s(w.s), u(w.u), b(w.b), codes(w.codes), positions(w.positions) {}

  void RestoreTo(Workspace& w) const {
    w.f = f;
    w.s = s;
    w.u = u;
    w.b = b;
    w.codes = codes;
    w.positions = positions;
  }

  Samples<float> f;
  Samples<int16_t> s;
  Samples<uint16_t> u;
  Samples<uint8_t> b;
  Samples<int16_t> codes;
  Samples<float> positions;
};

bool Exercises(const KernelCall& call, const KernelForm& form) {
  std::string family = form.fFamily;
  family.resize(family.size() - std::strlen("Kernels"));
  return call.fName == family + "/" + form.fRoutine;
}

// Each installed form runs beside the portable routine of its slot, at every width up to 40, on rows that start at
// every alignment, with ordinary and with hostile samples.
TEST(VectorForms, GiveThePortableResultsAndKeepTheControlWord) {
  constexpr AreaSize kLargest{16, 40};
  // Two workspaces serve all the forms, each starting from the samples that they had at first.
  Workspace ordinary(kLargest), hostile(kLargest);
  MakeHostile(hostile);
  const Destinations ordinaryStart(ordinary), hostileStart(hostile);
  const Sources ordinarySources(ordinary), hostileSources(hostile);
  // Results for every width with the portable routines first, then with the vector forms: a set-up of the table costs
  // more than most calls.
  std::vector<Destinations> portable(kLargest.fCols + 1, ordinaryStart);
  Destinations vector(ordinaryStart);
  for (int32_t level = int32_t(KernelLevel::kSSE); level <= int32_t(ProcessorKernelLevel()); ++level) {
    SetupKernelSuite(true, level);
    const std::vector<KernelForm> forms(InstalledKernelForms().begin(), InstalledKernelForms().end());
    for (const KernelForm& form : forms) {
      SCOPED_TRACE(std::string(form.fRoutine) + " at level " + std::to_string(level));
      // Every call of the form, since some forms take a way of their own for some arguments.
      std::vector<const KernelCall*> calls;
      for (const KernelCall& call : kKernelCalls) {
        if (Exercises(call, form)) calls.push_back(&call);
      }
      if (calls.empty()) ADD_FAILURE() << "no call exercises slot " << form.fSlot;
      for (size_t index = 0; index < calls.size(); ++index) {
        const KernelCall* const call = calls[index];
        SCOPED_TRACE("call " + std::to_string(index));
        for (const bool isHostile : {false, true}) {
          Workspace& w = isHostile ? hostile : ordinary;
          const Destinations& untouched = isHostile ? hostileStart : ordinaryStart;
          (isHostile ? hostileSources : ordinarySources).RestoreTo(w);
          SetupKernelSuite(false);
          for (uint32_t cols = 0; cols <= kLargest.fCols; ++cols) {
            w.size.fCols = cols;
            untouched.RestoreTo(w);
            call->fRun(w);
            portable[cols].Take(w);
          }
          SetupKernelSuite(true, level);
          for (uint32_t cols = 0; cols <= kLargest.fCols; ++cols) {
            w.size.fCols = cols;
            untouched.RestoreTo(w);
            const uint32_t before = ControlWord();
            call->fRun(w);
            EXPECT_EQ(ControlWord() & ~kFlagBits, before & ~kFlagBits) << "width " << cols;
            vector.Take(w);
            if (SameResults(vector, portable[cols])) continue;
            ADD_FAILURE() << SameResults(vector, portable[cols]).message() << " at width " << cols
                          << (isHostile ? " with hostile samples" : "");
            break;
          }
        }
      }
    }
  }
  SetupKernelSuite(true);
}

TEST(VectorForms, StayOutWithTheSwitchOffAndAboveTheCap) {
  SetupKernelSuite(true);
  const std::vector<KernelForm> forms(InstalledKernelForms().begin(), InstalledKernelForms().end());
  for (const KernelForm& form : forms) EXPECT_LE(form.fLevel, ProcessorKernelLevel()) << form.fRoutine;
  SetupKernelSuite(true, 1);
  for (const KernelForm& form : InstalledKernelForms()) EXPECT_EQ(form.fLevel, KernelLevel::kSSE) << form.fRoutine;
  SetupKernelSuite(false);
  EXPECT_TRUE(InstalledKernelForms().empty());
  SetupKernelSuite(true);
}

#if defined(__SSE__)
TEST(DenormalScope, SetsBothModesAndRestoresTheWholeWord) {
  constexpr uint32_t kFlushToZero = 0x8000;
  const uint32_t entry = ControlWord();
  for (const uint32_t caller : {entry & ~DenormalScope::kDenormalBits, entry | kFlushToZero}) {
    SetControlWord(caller | 0x1);  // An invalid-operation flag that was raised before the scope.
    {
      const DenormalScope scope;
      EXPECT_EQ(ControlWord() & ~kFlagBits, (caller | DenormalScope::kDenormalBits) & ~kFlagBits);
      volatile float tiny = 1e-40f;
      EXPECT_EQ(tiny * 1.0f, 0.0f);
      volatile float zero = 0;
      (void)(zero / zero);  // Raises a flag that the scope's end discards.
    }
    EXPECT_EQ(ControlWord(), caller | 0x1);
  }
  SetControlWord(entry);
}
#endif

}  // namespace
}  // namespace test
