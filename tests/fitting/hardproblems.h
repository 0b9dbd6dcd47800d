#pragma once

// A bank of nonlinear least-squares problems of the kinds that defeat naive starts: sums of
// exponentials, peaks on a decaying baseline, rational functions, arctangent and logistic steps,
// sums of sines and cosines with unknown periods, and badly scaled models (parameters from 1e-4
// to 1e4, x far from zero). Each has a generator of its data (fixed x, the model at the generating
// parameters plus seeded Gaussian noise) and the generating parameters, from which the least-
// squares optimum of that data is found by a local iteration (the known answer).

#include <quenth/quenth.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace hardproblems {

struct Problem {
    const char *name;
    const char *expression;
    std::vector<double> truth; // in the order of first appearance in the expression
    double xFirst;
    double xLast;
    int points;
    double noise; // standard deviation, relative to the largest |y|
    // Groups of parameters (by index) that the model lets trade places, e.g. the two peaks.
    std::vector<std::vector<int>> exchangeable = {};
    bool logSpacing = false; // x spaced evenly in log x
    // Parameters that enter only through their square or a symmetric function: compared by size.
    std::vector<int> unsignedParameters = {};
    // Sines a*sin(w*x + p) as (a, w, p) indices: compared with w > 0, a > 0 and p in [0, 2 pi).
    std::vector<std::vector<int>> sines = {};
    // Pairs (c, s) whose signs the model lets flip together (c*atan(u/s)): compared with s > 0.
    std::vector<std::pair<int, int>> oddPairs = {};
    // Logistic steps a/(1+exp(-k*(x-m)))+c as (a, k, c): the same as (-a, -k, c+a); compared with k > 0.
    std::vector<std::vector<int>> logistics = {};
};

// The parameters in a canonical form: the one of the equivalent forms the comparison uses.
inline std::vector<double> canonical(const Problem &p, std::vector<double> v)
{
    for (int k : p.unsignedParameters)
        v[std::size_t(k)] = std::abs(v[std::size_t(k)]);
    for (const std::vector<int> &l : p.logistics) {
        if (v[std::size_t(l[1])] < 0.0) {
            v[std::size_t(l[2])] += v[std::size_t(l[0])];
            v[std::size_t(l[0])] = -v[std::size_t(l[0])];
            v[std::size_t(l[1])] = -v[std::size_t(l[1])];
        }
    }
    for (const auto &[c, s] : p.oddPairs) {
        if (v[std::size_t(s)] < 0.0) {
            v[std::size_t(s)] = -v[std::size_t(s)];
            v[std::size_t(c)] = -v[std::size_t(c)];
        }
    }
    constexpr double pi = 3.14159265358979323846;
    for (const std::vector<int> &s : p.sines) {
        double &a = v[std::size_t(s[0])];
        double &w = v[std::size_t(s[1])];
        double &phase = v[std::size_t(s[2])];
        if (w < 0.0) { // sin(-w x - p) = -sin(w x + p)
            w = -w;
            phase = -phase;
            a = -a;
        }
        if (a < 0.0) {
            a = -a;
            phase += pi;
        }
        phase = std::fmod(phase, 2.0 * pi);
        if (phase < 0.0)
            phase += 2.0 * pi;
    }
    return v;
}

// The largest relative difference of two parameter vectors in their canonical forms, over the
// exchanges of parameter groups the model allows.
inline double difference(const Problem &problem, std::vector<double> got, std::vector<double> expected)
{
    expected = canonical(problem, expected);
    const auto worst = [&](const std::vector<double> &v) {
        const std::vector<double> c = canonical(problem, v);
        double d = 0.0;
        for (std::size_t k = 0; k < c.size(); ++k)
            d = std::max(d, std::abs(c[k] - expected[k]) / std::max(std::abs(expected[k]), 1e-300));
        return d;
    };
    // Every order of the exchangeable groups (at most a few of them).
    const auto &groups = problem.exchangeable;
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    double best = worst(got);
    while (std::next_permutation(order.begin(), order.end())) {
        std::vector<double> permuted = got;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            for (std::size_t j = 0; j < groups[g].size(); ++j)
                permuted[std::size_t(groups[g][j])] = got[std::size_t(groups[order[g]][j])];
        }
        best = std::min(best, worst(permuted));
    }
    return best;
}

inline const std::vector<Problem> &bank()
{
    static const std::vector<Problem> problems = {
        {"decay with offset", "a*exp(-b*x)+c", {3.0, 0.7, 0.5}, 0, 10, 60, 0.01},
        {"two exponentials", "a1*exp(-k1*x)+a2*exp(-k2*x)", {2.0, 3.0, 1.0, 0.4}, 0, 6, 80, 0.002, {{0, 1}, {2, 3}}},
        {"three exponentials, close rates",
         "p1*exp(-q1*x)+p2*exp(-q2*x)+p3*exp(-q3*x)",
         {0.09, 0.95, 0.55, 2.6, 1.4, 5.3},
         0,
         1.2,
         100,
         2e-6,
         {{0, 1}, {2, 3}, {4, 5}}},
        {"two peaks on a decaying baseline",
         "b*exp(-r*x)+h1*exp(-(x-m1)^2/(2*s1^2))+h2*exp(-(x-m2)^2/(2*s2^2))",
         {98.0, 0.011, 92.0, 112.0, 11.0, 74.0, 151.0, 16.0},
         0,
         250,
         250,
         0.01,
         {{2, 3, 4}, {5, 6, 7}},
         false,
         {4, 7}},
        {"two overlapping peaks",
         "h1*exp(-((x-m1)/w1)^2)+h2*exp(-((x-m2)/w2)^2)",
         {1.0, 4.2, 0.9, 0.6, 5.6, 1.3},
         0,
         10,
         120,
         0.005,
         {{0, 1, 2}, {3, 4, 5}},
         false,
         {2, 5}},
        {"Lorentzian on a sloping background",
         "a/(1+((x-m)/w)^2)+c+d*x",
         {5.0, 2.3, 0.35, 1.0, -0.2},
         -5,
         8,
         90,
         0.01,
         {},
         false,
         {2}},
        {"saturation", "v*x/(k+x)", {2.1, 0.32}, 0.02, 3, 18, 0.01},
        {"rational, cubic over cubic",
         "(b1+b2*x+b3*x^2+b4*x^3)/(1+b5*x+b6*x^2+b7*x^3)",
         {1288.0, 1491.0, 583.0, 75.4, 0.97, 0.40, 0.050},
         -3.1,
         2.2,
         37,
         0.003},
        {"rational, quadratic over quadratic, x far from 0",
         "(c1+c2*x+c3*x^2)/(1+c4*x+c5*x^2)",
         {1.7, -0.14, 0.0026, -0.0063, 2.0e-5},
         9,
         79,
         151,
         0.002},
        {"arctangent step", "a+b*atan((x-c)/d)", {1.5, 2.0, 1.2, 0.6}, -10, 10, 80, 0.01, {}, false, {}, {}, {{1, 3}}},
        {"sums of sines and cosines with unknown periods",
         "d1+d2*cos(2*pi*x/12)+d3*sin(2*pi*x/12)+d4*cos(2*pi*x/p1)+d5*sin(2*pi*x/p1)+d6*cos(2*pi*x/p2)+d7*sin(2*pi*x/"
         "p2)",
         {10.5, 3.1, 0.5, -1.6, 44.0, 0.6, 0.2, 26.9, -1.5},
         1,
         168,
         168,
         0.05,
         {{3, 4, 5}, {6, 7, 8}}},
        {"damped sine",
         "a*exp(-d*x)*sin(w*x+p)+c",
         {2.0, 0.15, 1.7, 0.4, 0.3},
         0,
         20,
         150,
         0.01,
         {},
         false,
         {},
         {{0, 2, 3}}},
        {"sine with phase", "a*sin(w*x+p)+c", {1.3, 0.62, 2.1, -0.4}, 0, 30, 100, 0.02, {}, false, {}, {{0, 1, 2}}},
        {"logistic",
         "a/(1+exp(-k*(x-m)))+c",
         {4.0, 1.3, 5.5, 0.7},
         0,
         12,
         70,
         0.01,
         {},
         false,
         {},
         {},
         {},
         {{0, 1, 3}}},
        {"generalised logistic", "g1/((1+exp(g2-g3*x))^(1/g4))", {700.0, 5.3, 0.76, 1.3}, 1, 15, 15, 0.005},
        {"slow saturation, badly scaled", "s1*(1-exp(-s2*x))", {240.0, 5.5e-4}, 77, 790, 14, 0.001},
        {"saturation from six points", "t1*(1-exp(-t2*x))", {213.0, 0.55}, 1, 10, 6, 0.02},
        {"rational with a quadratic numerator",
         "u1*(x^2+x*u2)/(x^2+x*u3+u4)",
         {0.19, 0.19, 0.12, 0.14},
         0.0625,
         4,
         11,
         0.01},
        {"exponential of a reciprocal, badly scaled", "v1*exp(v2/(x+v3))", {0.0056, 6180.0, 345.0}, 50, 125, 16, 0.001},
        {"power of a shifted x", "w1*(w2+x)^(-1/w3)", {-2500.0, 46.7, 0.93}, 7.4, 11.9, 154, 2e-4},
        {"exponential over a line", "exp(-e1*x)/(e2+e3*x)", {0.19, 0.0061, 0.0105}, 0.5, 6, 54, 0.02},
        {"narrow peak far from zero", "(f1/f2)*exp(-0.5*((x-f3)/f2)^2)", {1.55, 4.09, 451.5}, 400, 500, 35, 0.005},
        {"Gompertz growth", "a*exp(-b*exp(-c*x))", {9.0, 6.0, 0.45}, 0, 20, 40, 0.01},
        {"Weibull saturation", "a*(1-exp(-(x/l)^k))", {3.2, 6.5, 2.2}, 0.2, 20, 50, 0.01},
        {"power law", "b1*x^b2", {0.76, 3.86}, 1.3, 2.5, 12, 0.005},
        {"exponential and a line", "a*exp(b*x)+c+d*x", {0.8, 0.45, 2.0, -0.6}, 0, 8, 60, 0.003},
        {"Michaelis-Menten with inhibition", "v*x/(k+x+x^2/ki)", {4.5, 0.8, 12.0}, 0.05, 40, 40, 0.01, {}, true},
    };
    return problems;
}

// The x values of a problem.
inline std::vector<double> xValues(const Problem &p)
{
    std::vector<double> x;
    for (int i = 0; i < p.points; ++i) {
        const double t = p.points == 1 ? 0.0 : double(i) / (p.points - 1);
        x.push_back(p.logSpacing ? p.xFirst * std::pow(p.xLast / p.xFirst, t) : p.xFirst + (p.xLast - p.xFirst) * t);
    }
    return x;
}

inline QStringList parameterNames(const Problem &p)
{
    const auto parsed = quenth::parse_expression(QString::fromLatin1(p.expression), true);
    QStringList names = parsed ? parsed->args : QStringList();
    names.removeAll(QStringLiteral("x"));
    return names;
}

inline quenth::Program program(const Problem &p)
{
    return quenth::Program::compile(QString::fromLatin1(p.expression),
                                    QStringList{QStringLiteral("x")} + parameterNames(p))
        .value();
}

// The model at the generating parameters plus noise of the problem's size, seeded by `seed`.
inline std::vector<double> yValues(const Problem &p, const std::vector<double> &x, unsigned seed = 1)
{
    const quenth::Program f = program(p);
    std::vector<double> values(p.truth.size() + 1);
    std::copy(p.truth.begin(), p.truth.end(), values.begin() + 1);
    std::vector<double> y;
    double largest = 0.0;
    for (double v : x) {
        values[0] = v;
        y.push_back(f.evaluateUnchecked(values));
        largest = std::max(largest, std::abs(y.back()));
    }
    std::mt19937_64 random(seed * 7919u + unsigned(p.points));
    std::normal_distribution<double> noise(0.0, p.noise * largest);
    for (double &v : y)
        v += noise(random);
    return y;
}

} // namespace hardproblems
