#pragma once

// Where the automatic starts of a custom model come from: the units of each parameter, found by
// dimensional analysis of the expression (x has the units of x, the model those of y, the
// arguments of exp, log, sin, ... and the exponents that depend on parameters none), its role
// (a location beside x in a sum, a frequency or period inside a sine, a phase added there), and
// the scales of the data (range and spacing of x, size of y, the positions of its peaks and
// steepest change). Each parameter gets a list of candidate values: its scale across orders of
// magnitude and both signs, positions across the data for locations, a fine grid of frequencies
// for periodic ones.

#include <quenth/quenth.h>

#include <cstddef>
#include <span>
#include <vector>

namespace fitting::detail {

enum class ParameterRole {
    General,
    Location, // added to x: a position within or near the data
    Periodic, // multiplies or divides x inside sin, cos or tan: a frequency or a period
    Phase, // added inside the argument of sin, cos or tan, without units
    Base, // raised to a power that depends on x (c^x): its logarithm is a rate
};
inline constexpr std::size_t parameterRoles = 5;

struct ParameterAnalysis {
    ParameterRole role = ParameterRole::General;
    // The units as powers of the units of x and y (a rate is x^-1, an amplitude y).
    double x_power = 0.0;
    double y_power = 0.0;
    // Periodic parameters that go with this phase, or phases that go with this periodic parameter.
    std::vector<int> companions;
};

// The analysis of every parameter; `parameters` are the variable indices of the parameters in the
// program (variable 0 is x).
std::vector<ParameterAnalysis> analyseParameters(const quenth::Program &program, int parameterCount);

struct DataScales {
    double x_min = 0.0;
    double x_max = 1.0;
    double x_spacing = 0.0; // the median distance between neighbouring x values
    double y_size = 1.0; // the largest |y|
    int points = 0;
    // x where y departs most from a straight line (peaks and dips), and where it changes fastest.
    std::vector<double> features;
    // The half widths at half height of those peaks and dips (in their order).
    std::vector<double> widths;
};

DataScales dataScales(std::span<const double> x, std::span<const double> y);

// Candidate values of one parameter, the most likely first.
std::vector<double> candidateValues(const ParameterAnalysis &analysis, const DataScales &data);

// A value of the typical size of the parameter, for those not being varied.
double typicalValue(const ParameterAnalysis &analysis, const DataScales &data, int ordinal, int count);

} // namespace fitting::detail
