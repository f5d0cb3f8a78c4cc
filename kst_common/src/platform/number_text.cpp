/*
 * Formats 64-bit and 32-bit reals as text in several layouts that all start from the same shortest
 * round-trip digits. shortest_decimal asks std::to_chars for scientific form and splits it into a
 * digit string and a power kk with the value equal to 0.d1..dn x 10^kk; append_positional and
 * append_exponent then lay those digits out plainly or in exponent form. Each public formatter
 * deals with non-finite values first, since shortest_decimal is given finite values only, and then
 * picks a layout: JSON and log output switch to exponent form outside a range of kk, while CSV and
 * notation never do. The format_ functions wrap the append_ ones in a fresh string;
 * format_real_fixed rounds through to_chars's fixed form instead.
 */
#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace kst {
namespace {

// A finite real as its shortest round-trip digits d1..dn and the power kk
// with |value| = 0.d1..dn x 10^kk.
struct Decimal {
    bool negative = false;
    // A double's shortest round-trip form has at most 17 significant digits, which fit here.
    char digits[24]{};
    int count = 0;
    // Examples: 1234.5 has digits 12345 and kk 4; 0.00123 is 0.123 x 10^-2, so digits 123 and kk
    // -2.
    int kk = 0;
};

template <typename Real>
Decimal shortest_decimal(Real value) {
    Decimal d;
    // signbit also sees the sign of -0.0, so negative zero prints as "-0.0" in the notation and
    // JSON forms.
    d.negative = std::signbit(value);
    if (value == 0) {
        d.digits[0] = '0';
        d.count = 1;
        // Zero is 0.0 x 10^1, so append_positional writes the single digit "0" with nothing before
        // it.
        d.kk = 1;
        return d;
    }
    // std::to_chars gives the shortest round-trip text; scientific form
    // yields "d.ddde+XX", from which the digits and exponent are taken.
    char buf[40];
    // Only the magnitude is formatted, the sign being kept in `negative`. Example: 1234.5 gives
    // "1.2345e+03".
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t e = text.find('e');
    // Every character before 'e' except the point is a digit: "1.2345" gives 12345, and a
    // one-digit value such as "5e+00" has no point.
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') d.digits[d.count++] = text[i];
    }
    int exponent = 0;
    // A '+' is skipped because from_chars does not accept a leading plus; a '-' is left for it to
    // read. Example: "e+03" gives 3 and kk 4, "e-03" gives -3 and kk -2.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    d.kk = exponent + 1;
    return d;
}

void append_zeros(std::string& out, int n) { out.append(static_cast<std::size_t>(n > 0 ? n : 0), '0'); }

// Plain positional notation; `fraction_when_integral` adds ".0".
void append_positional(std::string& out, const Decimal& d, bool fraction_when_integral) {
    if (d.negative) out.push_back('-');
    const std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
    // Value below 0.1: 0.00123 with kk -2 becomes "0." + "00" + "123".
    if (d.kk <= 0) {
        out += "0.";
        append_zeros(out, -d.kk);
        out += digits;
    } else if (d.kk >= d.count) {
        out += digits;
        append_zeros(out, d.kk - d.count);
        if (fraction_when_integral) out += ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(d.kk));
        out.push_back('.');
        out += digits.substr(static_cast<std::size_t>(d.kk));
    }
}

// Writes d1.d2..dn followed by e(kk-1): 8.028259473346179e-6 has kk -5 and so exponent -6. The
// exponent has no '+' and no leading zeros.
void append_exponent(std::string& out, const Decimal& d) {
    if (d.negative) out.push_back('-');
    out.push_back(d.digits[0]);
    if (d.count > 1) {
        out.push_back('.');
        out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
    }
    out.push_back('e');
    // A double's decimal exponent stays within a few hundred, so eight bytes hold it with its
    // sign.
    char buf[8];
    const auto result = std::to_chars(buf, buf + sizeof buf, d.kk - 1);
    out.append(buf, result.ptr);
}

void append_infinity(std::string& out, double value) { out += value < 0 ? "-inf" : "inf"; }

// The CSV tables' form of a non-finite value (inf, -inf, NaN whatever its
// sign); false for a finite one, which it leaves to the caller.
bool append_non_finite_csv(std::string& out, double value) {
    // NaN is written without its sign here, unlike in the notation form.
    if (std::isnan(value)) out += "NaN";
    else if (std::isinf(value)) append_infinity(out, value);
    else return false;
    return true;
}

}  // namespace

void append_real_json(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    const Decimal d = shortest_decimal(value);
    // Positional for kk from -4 to 16: 1e-5 (kk -4) prints "0.00001", while 1e16 (kk 17) prints
    // "1e16".
    const bool plain = value == 0.0 || (d.kk >= -4 && d.kk <= 16);
    if (plain) append_positional(out, d, true);
    else append_exponent(out, d);
}

void append_real_csv(std::string& out, double value) {
    // No ".0" is added, so 3.0 prints "3".
    if (!append_non_finite_csv(out, value)) append_positional(out, shortest_decimal(value), false);
}

namespace {
template <typename Real>
void append_notation(std::string& out, Real value) {
    // Only the notation form keeps NaN's sign, writing "-NaN" for a negative one.
    if (std::isnan(value)) out += std::signbit(value) ? "-NaN" : "NaN";
    else if (std::isinf(value)) append_infinity(out, value);
    else append_positional(out, shortest_decimal(value), true);
}
}  // namespace

void append_real_notation(std::string& out, double value) { append_notation(out, value); }
void append_real_notation(std::string& out, float value) { append_notation(out, value); }

void append_real_log(std::string& out, double value) {
    if (append_non_finite_csv(out, value)) return;
    const Decimal d = shortest_decimal(value);
    // Exponent form starts one power sooner than JSON: 0.0001 (kk -3) prints "0.0001", but 1e-5
    // (kk -4) prints "1e-5".
    const bool plain = value == 0.0 || (d.kk >= -3 && d.kk <= 16);
    if (plain) append_positional(out, d, true);
    else append_exponent(out, d);
}

std::string format_real_json(double value) {
    std::string out;
    append_real_json(out, value);
    return out;
}

std::string format_real_csv(double value) {
    std::string out;
    append_real_csv(out, value);
    return out;
}

std::string format_real_notation(double value) {
    std::string out;
    append_real_notation(out, value);
    return out;
}

std::string format_real_log(double value) {
    std::string out;
    append_real_log(out, value);
    return out;
}

std::string format_real_fixed(double value, int decimals) {
    std::string out;
    if (append_non_finite_csv(out, value)) return out;
    // A negative count is treated as zero, rounding to a whole number.
    decimals = std::max(decimals, 0);
    // Room for the sign, the largest double's 309 integral digits, the point
    // and the decimals.
    out.resize(312 + static_cast<std::size_t>(decimals));
    // The fixed form with a precision rounds to that many fractional digits, e.g. 3.14159 with 2
    // gives "3.14".
    const auto result = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
    // Shrinks the string to what to_chars wrote.
    out.resize(static_cast<std::size_t>(result.ptr - out.data()));
    return out;
}

}  // namespace kst
