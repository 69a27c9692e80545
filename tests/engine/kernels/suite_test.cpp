#include <gtest/gtest.h>

#include <cstring>

#include "engine/kernels/calls.h"
#include "foundation/routines/reference_kernels.h"
#include "kernels/kernel_setup.h"
#include "support/kernel_levels.h"

namespace test {
namespace {

/// Whether the bits of `actual` are those of `inside` within the area, and those of `outside` elsewhere.
/// Without `inside`, the area may hold anything.
template <typename T>
bool IsComposedOf(Samples<T>& actual, AreaSize area, std::type_identity_t<Samples<T>*> inside, Samples<T> outside) {
  const size_t planes = actual.All().size() / actual.From(0).fPlaneStep;
  for (size_t k = 0; k < planes; ++k) {
    for (uint32_t y = 0; y < area.fRows; ++y)
      std::copy_n((inside ? *inside : actual)[k].Row(y), area.fCols, outside[k].Row(y));
  }
  return std::memcmp(actual.All().data(), outside.All().data(), actual.All().size() * sizeof(T)) == 0;
}

bool IsComposedOf(Workspace& w, Destinations* inside, const Destinations& outside) {
  return IsComposedOf(w.fOut, w.size, inside ? &inside->f : nullptr, outside.f) &&
         IsComposedOf(w.sOut, w.size, inside ? &inside->s : nullptr, outside.s) &&
         IsComposedOf(w.uOut, w.size, inside ? &inside->u : nullptr, outside.u) &&
         IsComposedOf(w.bOut, w.size, inside ? &inside->b : nullptr, outside.b);
}

// A narrow area takes the scalar path through a loop and a wide one the vector path, so this compares the two as well.
TEST(EveryKernel, WritesOnlyItsAreaAndGivesTheSameAtAnyWidth) {
  constexpr AreaSize kLargest{4, 64};
  Workspace w(kLargest);
  const Destinations untouched(w);
  for (const KernelCall& call : kKernelCalls) {
    untouched.RestoreTo(w);
    w.size = kLargest;
    call.fRun(w);
    Destinations widest(w);
    for (uint32_t cols = 0; cols <= 40; ++cols) {
      untouched.RestoreTo(w);
      w.size.fCols = cols;
      call.fRun(w);
      if (IsComposedOf(w, call.fTraits & kWholeRow ? nullptr : &widest, untouched)) continue;
      ADD_FAILURE() << call.fName << " at width " << cols;
      break;
    }
  }
}

// An area without rows writes nothing, however wide, with the portable routines and with the vector forms.
TEST(EveryKernel, WritesNothingWithoutRows) {
  Workspace w({4, 40});
  const Destinations untouched(w);
  ForEachKernelLevel([&](bool useVector) {
    for (const KernelCall& call : kKernelCalls) {
      untouched.RestoreTo(w);
      w.size = {0, 40};
      call.fRun(w);
      EXPECT_TRUE(IsComposedOf(w, nullptr, untouched))
          << call.fName << (useVector ? " with" : " without") << " the vector forms";
    }
  });
}

// What this provokes is mostly for the sanitizers to see.
TEST(EveryKernel, StaysInsideItsTablesWhateverTheSamples) {
  constexpr float kHostile[] = {kNaN, INFINITY, -INFINITY, 3e38f, -3e38f, 1e9f, -7, 1.5f, 1, 0, 1e-40f};
  Workspace w({4, 300});
  std::minstd_rand random;
  for (Samples<float>* samples : {&w.f, &w.fOut, &w.positions}) {
    for (float& sample : samples->All()) sample = kHostile[random() % std::size(kHostile)];
  }
  const Destinations untouched(w);
  for (const KernelCall& call : kKernelCalls) {
    untouched.RestoreTo(w);
    call.fRun(w);
    EXPECT_TRUE(IsComposedOf(w, nullptr, untouched)) << call.fName;
  }
}

// An AVX-512 form computes each column as the AVX2 one does, in the loops' last few columns too.
TEST(EveryKernel, GivesTheSameBitsInItsAVX512Form) {
  if (ProcessorKernelLevel() < KernelLevel::kAVX512) GTEST_SKIP() << "the processor lacks AVX-512";
  Workspace w({4, 300});
  const Destinations untouched(w);
  Destinations narrow(w);
  for (const KernelCall& call : kKernelCalls) {
    for (const uint32_t cols : {19u, 300u}) {
      w.size.fCols = cols;
      untouched.RestoreTo(w);
      SetupKernelSuite(true, int32_t(KernelLevel::kAVX2));
      call.fRun(w);
      narrow.Take(w);
      untouched.RestoreTo(w);
      SetupKernelSuite(true);
      call.fRun(w);
      EXPECT_TRUE(IsComposedOf(w, &narrow, narrow)) << call.fName << " at width " << cols;
    }
  }
}

TEST(KernelSetup, ChoosesTheLevelThatSwitchCapAndProcessorAllow) {
  const auto levelFor = [](bool useVector, int32_t cap) {
    SetupKernelSuite(useVector, cap);
    return KernelSuiteLevel();
  };
  EXPECT_EQ(levelFor(false, kDefaultKernelLevelCap), KernelLevel::kPortable);
  EXPECT_EQ(levelFor(true, -1), KernelLevel::kPortable);
  EXPECT_EQ(levelFor(true, 1), std::min(KernelLevel::kSSE, ProcessorKernelLevel()));
  EXPECT_EQ(levelFor(true, kDefaultKernelLevelCap), std::min(KernelLevel::kAVX2, ProcessorKernelLevel()));
}

TEST(KernelSetup, InstallsTheAVX512FormsOnlyUnderACapAboveAVX2) {
  const auto widest = [](int32_t cap) {
    SetupKernelSuite(true, cap);
    return std::ranges::max(InstalledKernelForms(), {}, &KernelForm::fLevel).fLevel;
  };
  if (ProcessorKernelLevel() < KernelLevel::kAVX2) GTEST_SKIP() << "the processor lacks AVX2";
  EXPECT_EQ(widest(int32_t(KernelLevel::kAVX2)), KernelLevel::kAVX2);
  EXPECT_EQ(widest(kDefaultKernelLevelCap), ProcessorKernelLevel());
  SetupKernelSuite(true);
}

TEST(KernelSetup, RestoresReplacedRoutines) {
  gReferenceKernels.ApplyMask16 = nullptr;
  const_cast<TableKernels&>(gTableKernels).MapTable16 = nullptr;
  SetupKernelSuite(false);
  EXPECT_EQ(gReferenceKernels.ApplyMask16, &reference::ApplyMask16);
  EXPECT_EQ(gTableKernels.MapTable16, &portable::MapTable16);
  SetupKernelSuite(true);
}

}  // namespace
}  // namespace test
