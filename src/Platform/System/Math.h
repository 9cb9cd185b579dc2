#pragma once
// Integer scaling and rounding with exactly the results the drawing and placement code expects.

#include <cstdint>

// A * B / C over a 64-bit product, rounded to the nearest integer with halves away from zero.
// Answers -1 when C is 0 or when the result does not fit into 32 bits.
int32_t MulDiv(int32_t ANumber, int32_t ANumerator, int32_t ADenominator) noexcept;

// Round half to even (the processor's default rounding). Raises EInvalidOp for NaN, infinities
// and values outside the 64-bit range.
int64_t Round(double AValue);

// Toward zero, with the same range check as Round.
int64_t Trunc(double AValue);
