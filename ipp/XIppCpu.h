// Processor level, thread bound and argument checks shared by the primitives of this
// folder.
#pragma once

#include "ipp/XIpp.h"

// SIMD entry points: on 32-bit Windows the stack is only 4-byte aligned when a
// function is entered from code that does not keep 16-byte alignment (system
// callbacks, thread starts), so every function that may spill vector registers
// realigns its own frame.
#if defined(__i386__)
#define XIPP_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define XIPP_ALIGN_STACK
#endif

#define XIPP_TARGET_SSE2 __attribute__((target("sse2"))) XIPP_ALIGN_STACK
#define XIPP_TARGET_SSSE3 __attribute__((target("ssse3"))) XIPP_ALIGN_STACK
#define XIPP_TARGET_AVX2 __attribute__((target("avx2"))) XIPP_ALIGN_STACK

namespace xipp {

// The number of threads a job of `workItems` units (roughly: output bytes times taps)
// should use when the caller asked for `requested` threads (0 = choose).
int ChooseThreadCount(int requested, int64_t workItems, int rows);

// The checks a filter over a region starts with, in this order: both images given, a
// region of at least one pixel, 3 or 4 channels, steps that hold a row of the region.
Status CheckRegion(const void* src, int srcStep, const void* dst, int dstStep, Size roi,
                   int channels);

} // namespace xipp
