#pragma once

#include <string>

namespace kst {

// The textual forms of 64-bit reals the program writes. All use the
// fewest significant digits that read back as the same value; they differ in
// layout and in how they show integral, tiny, huge and non-finite values.

// Experiment file: 1.0, 0.5, 1e16, 8.028259473346179e-6; non-finite as null.
void append_real_json(std::string& out, double value);
// CSV tables: always positional, 3 not 3.0; inf, -inf, NaN.
void append_real_csv(std::string& out, double value);
// Object notation: positional with .0 for integral values; inf, -inf, NaN, -NaN.
void append_real_notation(std::string& out, double value);
// The same for 32-bit reals, with the fewest digits that read back as the
// same 32-bit value (150.1f is 150.1, not its 64-bit expansion).
void append_real_notation(std::string& out, float value);
// Log messages: positional with at least one fractional digit from 1e-4 up
// to below 1e16, exponent form outside; inf, -inf, NaN.
void append_real_log(std::string& out, double value);

std::string format_real_json(double value);
std::string format_real_csv(double value);
std::string format_real_notation(double value);
std::string format_real_log(double value);
// Values shown in the window's tables: `decimals` fractional digits, rounded;
// non-finite values as the CSV tables write them (inf, -inf, NaN), so that
// the screen and the exports agree.
std::string format_real_fixed(double value, int decimals);

}  // namespace kst
