// Compile-time math for deriving the decoder's tables (windows, twiddles, gains, powers)
// from their formulas, so that no derived value has to be typed in.
#pragma once

namespace layer3::cmath {

inline constexpr double kPi = 3.14159265358979323846;

constexpr double Sqrt(double x)
{
    if (x <= 0.0)
        return 0.0;
    double r = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 200; ++i) {
        const double next = 0.5 * (r + x / r);
        if (next == r)
            break;
        r = next;
    }
    return r;
}

constexpr double Cbrt(double x)
{
    if (x <= 0.0)
        return 0.0;
    double r = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 100; ++i) {
        const double next = r - (r * r * r - x) / (3.0 * r * r);
        if (next == r)
            break;
        r = next;
    }
    return r;
}

// sin(x) by its Taylor series after reducing x to [-pi, pi].
constexpr double Sin(double x)
{
    const double turns = x / (2.0 * kPi);
    const double whole = static_cast<double>(static_cast<long long>(turns + (turns < 0 ? -0.5 : 0.5)));
    x -= whole * 2.0 * kPi;
    double term = x;
    double sum = x;
    for (int n = 1; n < 40; ++n) {
        term *= -x * x / (static_cast<double>(2 * n) * static_cast<double>(2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr double Cos(double x) { return Sin(x + kPi / 2.0); }

// 2^(q/4) for an integer q.
constexpr double Exp2Quarter(int q)
{
    const double quarterRoots[4] = {1.0, Sqrt(Sqrt(2.0)), Sqrt(2.0), Sqrt(2.0) * Sqrt(Sqrt(2.0))};
    int whole = q >= 0 ? q / 4 : -((-q + 3) / 4);
    const int rest = q - 4 * whole;
    double r = quarterRoots[rest];
    for (; whole > 0; --whole)
        r *= 2.0;
    for (; whole < 0; ++whole)
        r *= 0.5;
    return r;
}

} // namespace layer3::cmath
