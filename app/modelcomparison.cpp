/*
 * Fits a list of candidate models to one data set and orders the outcomes so that they can be set
 * against one another. The candidates come from a fixed set of built-in kinds plus the model
 * library, each labelled once its request is filled in. A comparison then runs in passes that
 * depend on one another: fit every candidate, find the largest number of points used, choose one
 * criterion for all, sort, and turn the criterion into differences and weights. A cancelled run
 * goes through the later passes too, with the fits it has.
 */
#include "modelcomparison.h"

#include "fitreport.h"
#include "longjob.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsel::app {

QString candidateLabel(const CandidateModel &candidate)
{
    if (candidate.library)
        return candidate.library->name();
    FitRecord record;
    record.kind = candidate.request.kind;
    record.degree = candidate.request.degree;
    record.expression = candidate.request.expression;
    return modelDescription(record);
}

std::vector<CandidateModel> standardCandidates()
{
    std::vector<CandidateModel> candidates;
    const auto add = [&candidates](fitting::ModelKind kind, int degree = 2) {
        CandidateModel c;
        c.request.kind = kind;
        c.request.degree = degree;
        // The label is derived from the request, so kind and degree must be set first.
        c.label = candidateLabel(c);
        candidates.push_back(std::move(c));
    };
    for (int degree = 1; degree <= 3; ++degree)
        add(fitting::ModelKind::Polynomial, degree);
    add(fitting::ModelKind::Exponential);
    add(fitting::ModelKind::ExponentialBase);
    add(fitting::ModelKind::Logarithmic);
    add(fitting::ModelKind::Power);
    for (const LibraryModel &model : modelLibrary()) {
        CandidateModel c;
        c.request.kind = fitting::ModelKind::Custom;
        c.request.expression = model.expression;
        // Points into the static vector behind modelLibrary(), so it outlives the candidate; the
        // loop must bind by reference, as the address of a copy would dangle.
        c.library = &model;
        c.label = candidateLabel(c);
        candidates.push_back(std::move(c));
    }
    return candidates;
}

namespace {

// The order of the ranked list: the classes in turn, then the criterion within a class.
int rankClass(const ComparedModel &m)
{
    if (!m.result)
        return 3;
    if (!m.comparable)
        return 2;
    return m.criterion ? 0 : 1;
}

} // namespace

Comparison compareModels(const std::vector<CandidateModel> &candidates, const dataio::DataSet &data,
                         JobControl *control)
{
    Comparison comparison;
    const double count = double(std::max<std::size_t>(candidates.size(), 1));
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (control && control->isCanceled())
            break;
        ComparedModel compared;
        compared.model = candidates[i];
        // Sigma and estimated starts go into this copy; the request kept in the result stays as
        // the caller gave it.
        fitting::FitRequest request = compared.model.request;
        if (data.hasSigma()) {
            request.sigma = data.sigma;
            request.sigma_mode = data.sigma_mode == dataio::SigmaMode::Absolute ? fitting::SigmaMode::Absolute
                                                                                : fitting::SigmaMode::Relative;
        }
        addEstimatedStarts(request, data.x, data.y);
        if (control) {
            request.progress = [control, i, count](double done) {
                // Progress is in thousandths of the whole list: candidate i = 2 of 8, half done,
                // gives 2.5 / 8 * 1000 = 312.
                control->setProgress(qint64((double(i) + done) / count * 1000.0), 1000);
                return !control->isCanceled();
            };
        }
        fitting::Expected<fitting::FitResult> fitted = fitting::fit(request, data.x, data.y);
        if (fitted)
            compared.result = std::move(fitted).value();
        else
            compared.failure = fitted.error().message;
        comparison.ranked.push_back(std::move(compared));
        if (control)
            control->setProgress(qint64(double(i + 1) / count * 1000.0), 1000);
    }

    // Criteria compare fits of the same points only.
    int most = 0;
    for (const ComparedModel &m : comparison.ranked)
        if (m.result)
            most = std::max(most, m.result->used);
    comparison.points = most;
    bool everyAicc = true;
    for (ComparedModel &m : comparison.ranked) {
        if (!m.result)
            continue;
        // With 20, 20 and 18 points used, the third model is set apart.
        m.comparable = m.result->used == most;
        // One comparable model with an AIC but no AICc moves all to AIC, since values of the two
        // cannot be mixed in one ranking. Models without an AIC have no say.
        if (m.comparable && m.result->aic && !m.result->aicc)
            everyAicc = false;
    }
    bool anyCriterion = false;
    comparison.criterion = everyAicc ? Criterion::Aicc : Criterion::Aic;
    for (ComparedModel &m : comparison.ranked) {
        if (!m.result || !m.comparable)
            continue;
        m.criterion = everyAicc ? m.result->aicc : m.result->aic;
        anyCriterion = anyCriterion || m.criterion.has_value();
    }
    // everyAicc is still true when no model has an AIC, so this has to override the choice above.
    if (!anyCriterion)
        comparison.criterion = Criterion::None;

    // Stable, so failures, which compare equal, keep the order of the candidates.
    std::stable_sort(comparison.ranked.begin(), comparison.ranked.end(),
                     [](const ComparedModel &a, const ComparedModel &b) {
                         const int ca = rankClass(a);
                         const int cb = rankClass(b);
                         if (ca != cb)
                             return ca < cb;
                         // Class 0 guarantees a criterion, and classes 1 and 2 a result, so these
                         // dereferences rely on rankClass().
                         if (ca == 0)
                             return *a.criterion < *b.criterion;
                         if (ca == 1 || ca == 2)
                             return a.result->rmse < b.result->rmse;
                         return false;
                     });

    // Differences to the best and the Akaike weights exp(-Δ/2) / Σ exp(-Δ/2).
    double best = std::numeric_limits<double>::infinity();
    for (const ComparedModel &m : comparison.ranked)
        if (m.criterion)
            best = std::min(best, *m.criterion);
    double total = 0.0;
    for (ComparedModel &m : comparison.ranked) {
        if (!m.criterion)
            continue;
        // Subtracting the best first keeps the exponentials from all underflowing to zero for
        // large criteria. Values 100 and 102 give differences 0 and 2, terms 1 and 0.368, and
        // weights of about 0.73 and 0.27.
        m.delta = *m.criterion - best;
        total += std::exp(-*m.delta / 2.0);
    }
    for (ComparedModel &m : comparison.ranked)
        if (m.delta && total > 0.0)
            m.weight = std::exp(-*m.delta / 2.0) / total;
    return comparison;
}

} // namespace tamsel::app
