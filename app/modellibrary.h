#pragma once

#include <fitting/fitting.h>

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

namespace tamsel::app {

// The models people fit most often after the built-in types, each written as a custom expression
// for the fit tab's funcInput, with starting values estimated from the data.
//
// Why the library estimates starts itself: these models are nonlinear in their rates, centres and
// widths, and a start of the wrong scale ends in a wrong minimum. Each estimator turns the model
// into a linear problem the data can answer directly (the half-maximum of a peak, the logit of a
// sigmoid, a Hanes-Woolf line, or the integral form of the model's differential equation for the
// exponentials and the damped sine), so the fit starts near the answer.
struct LibraryModel {
    enum class Id {
        Gaussian,
        Lorentzian,
        Logistic,
        MichaelisMenten,
        ExponentialDecay,
        DampedSine,
        TwoExponential,
    };
    Id id;
    // The expression as funcInput takes it; its parameters are its names other than x, in order
    // of first appearance.
    QString expression;
    QStringList parameters;
    // The model's name for the user, in the language in force.
    QString name() const;
    // The formula as people write it, for menus and tooltips.
    QString formula;
};

// Every model of the library, in the order the fit tab offers them.
const std::vector<LibraryModel> &modelLibrary();

// The library model whose expression is `expression` (white space ignored), if any.
const LibraryModel *findLibraryModel(QStringView expression);

// Starting values of the model's parameters (in the order of LibraryModel::parameters) estimated
// from the points; nothing when the points are too few or do not have the model's shape.
std::optional<std::vector<double>> estimateStarts(const LibraryModel &model, std::span<const double> x,
                                                  std::span<const double> y);

// A start as people read it: four significant digits are all an estimate carries.
double roundedStart(double value);

// For a custom request whose expression (settings after it or not) is a library model: adds the
// starts estimated from the points for every parameter the request does not set already, and
// gives what it added. The engine's own search still runs beside these starts, and the better
// result wins, so they can only help.
std::vector<fitting::ParameterSetting> addEstimatedStarts(fitting::FitRequest &request, std::span<const double> x,
                                                          std::span<const double> y);

} // namespace tamsel::app
