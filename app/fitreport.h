#pragma once

#include <dataio/dataset.h>
#include <fitting/fitting.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tamsel::app {

// A table row the fit left out although the data set holds it: outside the model's domain.
struct ExcludedRow {
    qsizetype row = 0; // 0-based table row
    double x = 0.0;
};

// A point the user set aside from the fit (on the plot).
struct SetAsideRow {
    qsizetype row = 0; // 0-based table row
    double x = 0.0;
    double y = 0.0;
};

// The data set without the points of the table rows `rows`, and the points left out. When none is
// left out, `kept` is `data` itself: a million points are not copied for nothing.
struct SetAsidePoints {
    std::shared_ptr<const dataio::DataSet> kept;
    std::vector<SetAsideRow> rows; // the first FitRecord::max_listed_rows, in row order
    qsizetype count = 0;
};
SetAsidePoints setAside(std::shared_ptr<const dataio::DataSet> data, const std::set<qsizetype> &rows);

// Everything the report of one fit says, kept together so that the window, the exports and the
// clipboard say the same: what was asked, which data it was asked of, and what the engine found.
// Plain values only: it is made on a worker and read on the window's thread.
struct FitRecord {
    // The model as the user set it.
    fitting::ModelKind kind = fitting::ModelKind::Polynomial;
    int degree = 2;
    std::optional<double> intercept;
    QString expression; // the custom model as written in the fit tab, settings included

    // Where the points came from.
    QString source_file;
    dataio::DataColumn x_column;
    dataio::DataColumn y_column;
    std::optional<dataio::DataColumn> sigma_column;
    dataio::SigmaMode sigma_mode = dataio::SigmaMode::Absolute;
    qsizetype data_points = 0; // points of the data set, before the model's domain
    std::vector<dataio::SkippedRow> skipped; // the first ones, in row order
    qsizetype skipped_count = 0;
    std::vector<ExcludedRow> excluded; // the first ones, in row order
    qsizetype excluded_count = 0;
    std::vector<SetAsideRow> set_aside; // the first ones, in row order
    qsizetype set_aside_count = 0;

    fitting::FitResult result;
    // What the user should know about the settings of this fit, one sentence each.
    QStringList notes;

    // Rows listed one by one; further ones are counted.
    static constexpr qsizetype max_listed_rows = 1000;
};

// The record of a fit of `points` (the data set without the points set aside); the excluded rows
// are found here (the engine only counts them).
FitRecord makeFitRecord(const fitting::FitRequest &request, const SetAsidePoints &points, fitting::FitResult result);

// "A · LSTAT" (letters and header), or "A" for a column without a header.
QString columnText(const dataio::DataColumn &column);
// The model in words: "polynomial of degree 2", "exponential a·e^(bx)", "custom: a*x+b".
QString modelDescription(const FitRecord &record);
// "x = A · LSTAT, y = B · MEDV" (and σ when there is one).
QString columnsDescription(const FitRecord &record);

// The fitted equation as people write it (x², ×, a proper minus), in `style` or with the shortest
// exact numbers; the machine form (fitting::equationText) is the one to copy. The rich text form
// writes powers as superscripts.
QString readableEquation(const fitting::FitResult &fit, std::optional<fitting::NumberStyle> style = std::nullopt);
QString readableEquationHtml(const fitting::FitResult &fit, std::optional<fitting::NumberStyle> style = std::nullopt);

// The state of the window that the report shows besides the fit.
struct ReportState {
    QString failure; // the last attempt failed: why (the fit on show is the one before)
    bool stale = false; // a setting changed since the fit
    bool data_changed = false; // the table changed since the fit's data was taken
};

// The report for the result text, rich text; numbers in `style`. Without a record it shows only
// the state (a failure), or nothing.
QString reportHtml(const FitRecord *record, const fitting::NumberStyle &style, const ReportState &state);

// The exports. CSV and JSON write every number with its shortest exact text, for programs;
// Markdown writes them in `style`, for people.
QByteArray reportCsv(const FitRecord &record);
QByteArray reportMarkdown(const FitRecord &record, const fitting::NumberStyle &style);
QByteArray reportJson(const FitRecord &record);
// The object reportJson writes, for documents that hold reports among other things (the batch
// command's JSON lines).
QJsonObject reportJsonObject(const FitRecord &record);

// The coefficient table as tab-separated rows with a header row, which a spreadsheet pastes as a
// table: name, value, standard error and the interval's bounds, each number exact.
QString coefficientTableText(const FitRecord &record);

} // namespace tamsel::app
