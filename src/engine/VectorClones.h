#pragma once

// Marks a hot loop to be compiled twice on x86-64 Linux with GCC: for the baseline instruction
// set and for AVX2 with FMA (x86-64-v3), with the version the processor supports chosen once when
// the library is loaded. Elsewhere the loop is compiled once, for the target's own vector unit.
// Results of the two versions differ only by rounding (fused multiply-adds). ThreadSanitizer's
// runtime is not ready when the loader makes that choice, so thread-sanitised builds keep the
// baseline version.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_THREAD__)
 #define VELMO_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define VELMO_VECTOR_CLONES
#endif
