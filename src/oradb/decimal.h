#pragma once
// NUMBER as the server has it: decimal. Values travel as doubles; every arithmetic result and
// aggregate is brought back to the double nearest its decimal value, read to 15 significant
// digits, so that 0.1 + 0.2 = 0.3 and a sum of three-decimal weights equals its literal total.
namespace oradb::decimal {

// The double nearest to v's value rounded to 15 significant digits.
double round15(double v);
// Exact decimal sum and difference of the operands' 15-digit values.
double add(double a, double b);
double sub(double a, double b);
// Product and quotient rounded to 15 significant digits.
double mul(double a, double b);
double div(double a, double b);
// ROUND and TRUNC to `places` decimals (negative: tens, hundreds...), half away from zero.
double round(double v, int places);
double trunc(double v, int places);

// A running exact sum (SUM, AVG): the decimal values of the terms added in integers; a term
// outside that range turns the sum into a compensated binary one.
class Sum {
public:
    void add(double v);
    void add(long long v);
    double value() const;
    bool integral() const;  // every term was an integer and the sum fits 64 bits
    long long integer() const;

private:
    __int128 m_ = 0;
    int scale_ = 0;
    bool exact_ = true;
    bool onlyInts_ = true;
    double approx_ = 0, comp_ = 0;  // Neumaier sum once inexact
    void toApprox();
};

}  // namespace oradb::decimal
