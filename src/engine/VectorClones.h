#pragma once

// Marks a hot loop to be compiled twice on x86-64 Linux with GCC: for the baseline instruction
// set and for AVX2 with FMA (x86-64-v3), with the version the processor supports chosen once when
// the library is loaded. Elsewhere the loop is compiled once, for the target's own vector unit.
// Results of the two versions differ only by rounding (fused multiply-adds). ThreadSanitizer's
// runtime is not ready when the loader makes that choice, so thread-sanitised builds keep the
// baseline version.
//
// A loop written for the vector width itself instead comes in two functions: the one marked
// VELMO_WIDE_VECTORS, compiled for AVX2 with FMA, may be called only when
// velmo::wideVectors() is true; the other, compiled for the baseline, everywhere.
//
// Builds with VELMO_BASELINE_VECTORS defined keep only the baseline versions, so that tests can
// check them on a processor that has AVX2.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(VELMO_BASELINE_VECTORS)
 #define VELMO_HAS_WIDE_VECTORS 1
 #define VELMO_WIDE_VECTORS __attribute__ ((target ("arch=x86-64-v3")))
 #if ! defined(__SANITIZE_THREAD__)
  #define VELMO_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
 #else
  #define VELMO_VECTOR_CLONES
 #endif
#else
 #define VELMO_HAS_WIDE_VECTORS 0
 #define VELMO_VECTOR_CLONES
 #define VELMO_WIDE_VECTORS
#endif

namespace velmo
{
// True when this processor runs the functions marked VELMO_WIDE_VECTORS.
inline bool wideVectors() noexcept
{
#if VELMO_HAS_WIDE_VECTORS
    return __builtin_cpu_supports ("x86-64-v3");
#else
    return false;
#endif
}
} // namespace velmo
