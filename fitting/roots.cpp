/*
 * Finds where a model takes the value y between lo and hi. sampledRoots evaluates the model on an
 * even grid and turns exact hits, sign changes and dips towards zero into candidates, refining the
 * last two by bisection or golden-section search. acceptedRoots then judges on a coarser grid what
 * counts as zero, drops candidates that miss it and merges those that describe one root.
 */
#include "internal.h"

#include <algorithm>
#include <cmath>

namespace fitting::detail {
namespace {

constexpr int sampleIntervals = 4096;

std::vector<double> grid(double lo, double hi, int intervals)
{
    std::vector<double> x(intervals + 1);
    for (int i = 0; i <= intervals; ++i)
        x[i] = lo + (hi - lo) * (static_cast<double>(i) / intervals);
    // Rounding in the formula can leave the last point a hair off hi, which could put it outside
    // the range that acceptedRoots enforces.
    x[intervals] = hi;
    return x;
}

// Needs f - y to have opposite signs at a and b; ga is its value at a, passed in to save an
// evaluation. Each step keeps the half whose ends still differ in sign.
double bisect(const Model &model, double y, double a, double b, double ga)
{
    double gb = model.at(b) - y;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double m = a + (b - a) / 2.0;
        if (m <= a || m >= b)
            break;
        const double gm = model.at(m) - y;
        if (gm == 0.0)
            return m;
        if ((gm < 0.0) == (ga < 0.0)) {
            a = m;
            ga = gm;
        } else {
            b = m;
            gb = gm;
        }
    }
    return std::abs(ga) <= std::abs(gb) ? a : b;
}

// The minimum of |f - y| in [a, b] by golden-section search, for roots that touch zero
// without a change of sign.
double touchingPoint(const Model &model, double y, double a, double b)
{
    constexpr double ratio = 0.6180339887498949;
    double c = b - ratio * (b - a);
    double d = a + ratio * (b - a);
    double gc = std::abs(model.at(c) - y);
    double gd = std::abs(model.at(d) - y);
    for (int iteration = 0; iteration < 100 && c < d; ++iteration) {
        // The kept probe lands where the new bracket needs one, so a step costs one evaluation:
        // from [0, 1] with probes 0.382 and 0.618, keeping the left part gives [0, 0.618] with
        // probes 0.236 and 0.382.
        if (gc < gd) {
            b = d;
            d = c;
            gd = gc;
            c = b - ratio * (b - a);
            gc = std::abs(model.at(c) - y);
        } else {
            a = c;
            c = d;
            gc = gd;
            d = a + ratio * (b - a);
            gd = std::abs(model.at(d) - y);
        }
    }
    return gc < gd ? c : d;
}

} // namespace

std::vector<double> sampledRoots(const Model &model, double y, double lo, double hi)
{
    if (lo == hi)
        return model.at(lo) == y ? std::vector<double>{lo} : std::vector<double>{};
    const std::vector<double> x = grid(lo, hi, sampleIntervals);
    std::vector<double> g(x.size());
    model.evaluate(x, g);
    for (double &value : g)
        value -= y;
    std::vector<double> candidates;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(g[i]))
            continue;
        if (g[i] == 0.0) {
            candidates.push_back(x[i]);
            continue;
        }
        // A zero at the next sample is left out here because its own turn in the loop adds it.
        if (i + 1 < x.size() && std::isfinite(g[i + 1]) && g[i + 1] != 0.0 && (g[i] < 0.0) != (g[i + 1] < 0.0))
            candidates.push_back(bisect(model, y, x[i], x[i + 1], g[i]));
        const bool interior = i > 0 && i + 1 < x.size() && std::isfinite(g[i - 1]) && std::isfinite(g[i + 1]);
        // The strict and the loose comparison let two equal lowest samples give one candidate: in
        // 3, 1, 1, 3 only the first 1 passes.
        if (interior && (g[i - 1] < 0.0) == (g[i] < 0.0) && (g[i + 1] < 0.0) == (g[i] < 0.0)
            && std::abs(g[i]) < std::abs(g[i - 1]) && std::abs(g[i]) <= std::abs(g[i + 1]))
            candidates.push_back(touchingPoint(model, y, x[i - 1], x[i + 1]));
    }
    return acceptedRoots(model, y, std::move(candidates), lo, hi);
}

std::vector<double> acceptedRoots(const Model &model, double y, std::vector<double> candidates, double lo, double hi)
{
    // What counts as zero is measured against the size of the function over the range.
    const std::vector<double> x = grid(lo, hi, 256);
    std::vector<double> f(x.size());
    model.evaluate(x, f);
    double size = std::abs(y);
    for (double value : f) {
        if (std::isfinite(value))
            size = std::max(size, std::abs(value));
    }
    const double tolerance = 1e-9 * size;

    std::vector<std::pair<double, double>> accepted; // (x, |f(x) - y|)
    for (double root : candidates) {
        if (!std::isfinite(root) || root < lo || root > hi)
            continue;
        const double miss = std::abs(model.at(root) - y);
        if (miss <= tolerance)
            accepted.emplace_back(root, miss);
    }
    // Merging below compares a root only with the last one kept, so the candidates must be in
    // ascending order.
    std::sort(accepted.begin(), accepted.end());
    std::vector<double> roots;
    double bestMiss = 0.0;
    // Candidates of one root lie close together with the function negligible all between them;
    // a root of even multiplicity is only determined to about the square root of the rounding.
    const double closeness = 1e-6 * (hi - lo);
    for (const auto &[root, miss] : accepted) {
        // Nearness alone is not enough: two separate roots can lie close together, with the
        // function rising above the tolerance halfway between them.
        const bool sameRoot = !roots.empty() && root - roots.back() <= closeness
            && std::abs(model.at(roots.back() + (root - roots.back()) / 2.0) - y) <= tolerance;
        if (sameRoot) {
            if (miss < bestMiss) {
                roots.back() = root;
                bestMiss = miss;
            }
            continue;
        }
        roots.push_back(root);
        bestMiss = miss;
    }
    return roots;
}

} // namespace fitting::detail
