#pragma once
// Integer scaling and rounding with exactly the results the drawing and placement code expects.

#include <cstdint>

// A * B / C over a 64-bit product, rounded to the nearest integer with halves away from zero.
// Answers -1 when C is 0 or when the result does not fit into 32 bits.
int32_t MulDiv(int32_t ANumber, int32_t ANumerator, int32_t ADenominator) noexcept;
// The same over 64-bit operands (scroll ranges may span more than 32 bits), rounded the same way
// and held within the 32-bit range; 0 when ADenominator is 0.
int32_t MulDivClamped(int64_t ANumber, int64_t ANumerator, int64_t ADenominator) noexcept;

// Round half to even (the processor's default rounding). Raises EInvalidOp for NaN, infinities
// and values outside the 64-bit range.
int64_t Round(double AValue);

// Toward zero, with the same range check as Round.
int64_t Trunc(double AValue);

// The floating-point error contract: no operation hands on an infinity or NaN.
// An operand that is not finite raises EInvalidOp "Invalid floating point operation".
double FiniteOperand(double AValue);
// The result of an operation on finite operands: NaN raises EInvalidOp, an infinity EOverflow
// "Floating point overflow".
double CheckedFloatResult(double AValue);
// ADividend / ADivisor: a zero divisor raises EZeroDivide "Floating point division by zero", 0 / 0
// EInvalidOp; operands and result are checked as above.
double CheckedDivide(double ADividend, double ADivisor);
