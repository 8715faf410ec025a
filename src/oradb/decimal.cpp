#include "decimal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace oradb::decimal {

namespace {

// 1e0..1e28 as doubles (exact up to 1e22) and 1e0..1e38 as integers.
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14,
                         1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28};
constexpr int kMaxScale = 28;

// 10^0..10^38 as integers, built once: a sum adds thousands of terms per query.
struct Pow10Int {
    __int128 v[39];
    constexpr Pow10Int() : v()
    {
        v[0] = 1;
        for (int i = 1; i < 39; ++i) v[i] = v[i - 1] * 10;
    }
};
constexpr Pow10Int kPow10Int;
constexpr __int128 kSumLimit = kPow10Int.v[37];

__int128 ipow10(int n) { return kPow10Int.v[n]; }

double pow10(int n)
{
    if (n >= 0) return n <= kMaxScale ? kPow10[n] : std::pow(10.0, n);
    return n >= -kMaxScale ? 1.0 / kPow10[-n] : std::pow(10.0, n);
}

// floor(log10(a)) for a > 0 and finite.
int decimalExponent(double a)
{
    int e2;
    std::frexp(a, &e2);  // a in [2^(e2-1), 2^e2): the estimate is the exponent or one below it
    int d = int(std::floor((e2 - 1) * 0.30102999566398120));
    if (a >= pow10(d + 1)) ++d;
    else if (a < pow10(d)) --d;
    return d;
}

double viaText(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return std::strtod(buf, nullptr);
}

// v's 15-digit value as m / 10^scale, trailing zeros dropped; false outside the exact range.
bool split(double v, __int128& m, int& scale)
{
    if (v == 0) {
        m = 0;
        scale = 0;
        return true;
    }
    if (!std::isfinite(v)) return false;
    const double a = std::fabs(v);
    const int k = 14 - decimalExponent(a);
    if (k > kMaxScale) return false;
    if (k <= 0) {
        if (a >= 1e36) return false;
        m = __int128(round15(v));
        scale = 0;
        return true;
    }
    long long mm = std::llround(v * kPow10[k]);
    int s = k;
    while (s > 0 && mm % 10 == 0) {
        mm /= 10;
        --s;
    }
    m = mm;
    scale = s;
    return true;
}

double join(__int128 m, int scale)
{
    const __int128 limit = __int128(1) << 53;
    if (scale == 0) return double(m);
    if (m > -limit && m < limit && scale <= 22) return double(m) / kPow10[scale];
    // correctly rounded through the decimal text
    char buf[64];
    char* p = buf + sizeof buf - 1;
    *p = 0;
    const bool neg = m < 0;
    unsigned __int128 u = neg ? (unsigned __int128)(-m) : (unsigned __int128)m;
    int digits = 0;
    do {
        *--p = char('0' + int(u % 10));
        u /= 10;
        ++digits;
    } while (u != 0);
    char text[80];
    std::snprintf(text, sizeof text, "%s%se-%d", neg ? "-" : "", p, scale);
    (void)digits;
    return std::strtod(text, nullptr);
}

double exactSum(double a, double b, bool negateB)
{
    __int128 ma, mb;
    int sa, sb;
    if (!split(a, ma, sa) || !split(b, mb, sb)) return round15(negateB ? a - b : a + b);
    const int s = sa > sb ? sa : sb;
    if (s - (sa < sb ? sa : sb) > 22) return round15(negateB ? a - b : a + b);
    ma *= ipow10(s - sa);
    mb *= ipow10(s - sb);
    return join(negateB ? ma - mb : ma + mb, s);
}

}  // namespace

double round15(double v)
{
    if (v == 0 || !std::isfinite(v) || v == std::trunc(v)) return v;
    const int k = 14 - decimalExponent(std::fabs(v));
    if (k < 0 || k > 22) return viaText(v);
    return std::round(v * kPow10[k]) / kPow10[k];
}

double add(double a, double b) { return exactSum(a, b, false); }
double sub(double a, double b) { return exactSum(a, b, true); }
double mul(double a, double b) { return round15(a * b); }
double div(double a, double b) { return round15(a / b); }

double round(double v, int places)
{
    if (places > 22 || places < -22) return v;
    // on the decimal value: 2.675 is 267.5 hundredths, not 267.49999...
    if (places >= 0) return round15(std::round(round15(v * kPow10[places])) / kPow10[places]);
    return round15(std::round(round15(v / kPow10[-places])) * kPow10[-places]);
}

double trunc(double v, int places)
{
    if (places > 22 || places < -22) return v;
    if (places >= 0) return round15(std::trunc(round15(v * kPow10[places])) / kPow10[places]);
    return round15(std::trunc(round15(v / kPow10[-places])) * kPow10[-places]);
}

// ---------------------------------------------------------------- Sum

void Sum::toApprox()
{
    if (!exact_) return;
    exact_ = false;
    approx_ = join(m_, scale_);
    comp_ = 0;
}

void Sum::add(long long v)
{
    if (!exact_) {
        add(double(v));
        return;
    }
    __int128 t = v;
    if (scale_ > 0) t *= ipow10(scale_);
    m_ += t;
    if (m_ > kSumLimit || m_ < -kSumLimit) toApprox();
}

void Sum::add(double v)
{
    onlyInts_ = false;
    __int128 m;
    int s;
    if (exact_ && split(v, m, s)) {
        if (s > scale_) {
            if (s - scale_ > 22) {
                toApprox();
            } else {
                m_ *= ipow10(s - scale_);
                scale_ = s;
            }
        }
        if (exact_) {
            m_ += m * ipow10(scale_ - s);
            if (m_ > kSumLimit || m_ < -kSumLimit) toApprox();
            return;
        }
    }
    toApprox();
    // Neumaier: the lost low parts are kept apart
    const double t = approx_ + v;
    comp_ += std::fabs(approx_) >= std::fabs(v) ? (approx_ - t) + v : (v - t) + approx_;
    approx_ = t;
}

double Sum::value() const { return exact_ ? join(m_, scale_) : round15(approx_ + comp_); }

bool Sum::integral() const
{
    return exact_ && onlyInts_ && m_ <= __int128(0x7fffffffffffffffLL) && m_ >= -__int128(0x7fffffffffffffffLL);
}

long long Sum::integer() const { return (long long)m_; }

}  // namespace oradb::decimal
