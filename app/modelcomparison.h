#pragma once

#include "modellibrary.h"

#include <dataio/dataset.h>
#include <fitting/fitting.h>

#include <QString>

#include <optional>
#include <vector>

namespace tamsel::app {

class JobControl;

// One model to compare: how to fit it and what to call it.
struct CandidateModel {
    QString label; // "polynomial of degree 2", "Gaussian", ...: candidateLabel() when it was made
    fitting::FitRequest request;
    // The library model behind a custom expression, whose starts are estimated from the data.
    const LibraryModel *library = nullptr;
};

// The candidate's name in the language in force: a library model's name, otherwise the
// description of its kind ("polynomial of degree 2", "custom y = a*x^b+c").
QString candidateLabel(const CandidateModel &candidate);

// The built-in models (polynomials of degree 1 to 3, the two exponentials, the logarithm, the
// power law) and the library's, in the order the comparison offers them.
std::vector<CandidateModel> standardCandidates();

// The criterion a comparison ranks by: AICc, or AIC when some model leaves too few points for the
// small-sample correction, or none when no model has a likelihood (every fit passes through every
// point).
enum class Criterion { Aicc, Aic, None };

struct ComparedModel {
    CandidateModel model;
    std::optional<fitting::FitResult> result;
    QString failure; // why there is no result
    // Fitted to fewer points than the others (the model's domain left some out): its criterion
    // cannot be set against theirs, so it is ranked after them.
    bool comparable = true;
    std::optional<double> criterion; // the ranking criterion's value
    std::optional<double> delta; // criterion minus the best one
    std::optional<double> weight; // Akaike weight among the comparable models
};

struct Comparison {
    Criterion criterion = Criterion::Aicc;
    qsizetype points = 0; // the points every comparable model was fitted to
    // Best first: comparable models by the criterion (a doubtful fit keeps its place and says so
    // through its result), then models without a criterion, then those not comparable, then the
    // failures.
    std::vector<ComparedModel> ranked;
};

// Fits every candidate to the points and ranks them. `control` (may be null) gets the progress
// and can cancel; a cancelled comparison returns what was fitted so far.
Comparison compareModels(const std::vector<CandidateModel> &candidates, const dataio::DataSet &data,
                         JobControl *control);

} // namespace tamsel::app
