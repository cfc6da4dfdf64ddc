#pragma once
// sin, cos, exp and ln of the x87's long double, correctly rounded: the same bits as
// softSin, softCos, softExp and softLog give for the same operand, so that a build whose
// Extended is long double computes what the software Extended computes.
//
// Each function first evaluates in x87 arithmetic (tables, exact products and sums of two
// long doubles) with a bound on its error, and keeps that result when every value within
// the bound rounds to the same long double; otherwise (rarely: near a rounding boundary,
// and for special or far-out operands) it calls the software function, which works with
// about 104 bits.
#include <cfloat>

#if LDBL_MANT_DIG == 64
long double x87Sin(long double x);
long double x87Cos(long double x);
long double x87Exp(long double x);
long double x87Log(long double x);
#endif
