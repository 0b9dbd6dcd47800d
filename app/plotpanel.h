#pragma once

#include <dataio/dataset.h>
#include <fitting/fitting.h>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DataPanel;
class FitPanel;
class PointExclusion;
class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMessageBox;
class QToolButton;
class QWidget;
class Ui_Widget;
namespace plotview {
class PlotView;
}

// Behind the plot controls of the window: the plot view in the plot tab's scroll area, the axis,
// title and legend settings, the plot buttons, and the fit tab's curve button.
//
// Next to the form's rows the panel adds a row of its own (the form's widgets stay as they are):
// the residual panel, error bars from the σ column, the fit label, logarithmic axes, the
// confidence and prediction bands (±1σ or 95 %), and the exclusion of points from the next fit
// with its undo and redo. The points come from the data panel's data set; the excluded rows are
// kept in exclusion(), which the fit panel applies to the data it fits.
class PlotPanel : public QObject {
    Q_OBJECT
public:
    using Curve = std::function<double(double)>;
    // Gives the current fitted function, or an empty function when there is no fit.
    using CurveSource = std::function<Curve()>;
    // Gives the current fit, or nothing; the bands and the fit label need its coefficients and
    // their covariance, the curve and the residuals only the function.
    using FitSource = std::function<std::shared_ptr<const fitting::FitResult>()>;

    // Curve samples: the X range of the data is cut into this many steps, or 10^refineSP steps
    // when refining, never more than max_curve_steps.
    static constexpr int default_curve_steps = 200;
    static constexpr int max_curve_steps = 1000000;
    // Bands are smooth: they are computed at no more steps than this across the same range.
    static constexpr int max_band_steps = 2000;

    PlotPanel(Ui_Widget &ui, QObject *parent);
    ~PlotPanel() override;

    plotview::PlotView *view() const { return m_view; }
    // The line under the plot that says what the last action did or why it could not.
    QLabel *statusLabel() const { return m_status; }
    // The rows excluded from the next fit.
    PointExclusion *exclusion() const { return m_exclusion; }

    // The panel that gives the points (its data set) and says when the table changes.
    void setDataSource(const DataPanel *data);
    void setCurveSource(CurveSource source) { m_curve_source = std::move(source); }
    void setFitSource(FitSource source) { m_fit_source = std::move(source); }

    // Draws the data set's points, without a curve.
    void plotData();
    // Draws the data and the fitted curve with the layers chosen; says so when there is no fit.
    void plotWithCurve();
    // Saves the plot as PNG, SVG or PDF by the file's suffix; gives the reason on failure.
    std::optional<QString> savePlot(const QString &path) const;
    void copyPlot() const;

    // The number of steps the curve is sampled in for the current refine settings, and whether
    // the cap cut it.
    struct Steps {
        int count = default_curve_steps;
        bool capped = false;
    };
    Steps curveSteps() const;
    // `steps + 1` values from lower to upper: evenly spread, or evenly on a logarithmic scale
    // (lower > 0), as a logarithmic x axis shows them. The ends are exact.
    static std::vector<double> sampleRange(double lower, double upper, int steps, bool logarithmic = false);
    // `steps + 1` points of `curve` over [lower, upper] as sampleRange spreads them; non-finite
    // values stay in as breaks of the line.
    static QList<QPointF> sampleCurve(const Curve &curve, double lower, double upper, int steps,
                                      bool logarithmic = false);

    // The fit label: the equation as people write it, one line per coefficient, value ± standard
    // error rounded to the error's second digit, then r². Lines are separated by '\n'.
    static QString fitLabelText(const fitting::FitResult &fit);
    // The fitted equation with four significant digits, as people write it: "y = 0.1250 + 1.120x".
    static QString equationLine(const fitting::FitResult &fit);
    // "1.234 ± 0.056", "(1.23 ± 0.05)e+06"; the value alone in six digits without an error.
    static QString valueWithError(double value, std::optional<double> error);

    // Draws the fit panel's curve and labels its fit, and redraws when the fit changes.
    void followFit(const FitPanel *fit);

public slots:
    // After the fit changed: redraws the curve of a plot that shows one.
    void updateCurve();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createLayerControls();
    void createBandsButton(QWidget *page);
    void createExcludeButton(QWidget *page);
    void createExclusionHistory(QWidget *page);
    void retranslate();
    void nameHistorySteps();
    QWidget *window() const;
    bool readData();
    void applySettings();
    void applyDataLayers();
    void applyFitLayers();
    void clearFitLayers();
    void applyScales();
    void setStatus(const QString &text);
    void showStatus();
    void showError(const QString &text);
    void chooseStyle();
    void chooseSize();
    void choosePlotFile();
    bool drawCurve();
    // The x range the curve and the bands span: the data's, its positive part on a log x axis.
    std::optional<std::pair<double, double>> curveRange() const;
    bool logarithmicX() const;
    void toggleExclusion(const QList<int> &indices);
    void showExclusion();
    void followColumns();

    Ui_Widget &m_ui;
    plotview::PlotView *m_view = nullptr;
    QLabel *m_status = nullptr;
    PointExclusion *m_exclusion = nullptr;
    const DataPanel *m_data_source = nullptr;
    CurveSource m_curve_source;
    FitSource m_fit_source;
    // The data set on the plot, as it was taken when the plot was drawn.
    dataio::DataSet m_data;
    bool m_has_data = false;
    bool m_shows_curve = false;
    QString m_action_status; // what the last action did
    QString m_layer_note; // why a chosen layer is missing
    QPointer<QMessageBox> m_error_box;

    // The axis titles follow the chosen columns' names until the user types one of their own.
    bool m_x_title_follows = true;
    bool m_y_title_follows = true;
    std::optional<dataio::ColumnChoice> m_named_choice;
    QStringList m_named_header;

    QHBoxLayout *m_layer_row = nullptr;
    QCheckBox *m_residuals_check = nullptr;
    QCheckBox *m_error_bars_check = nullptr;
    QCheckBox *m_label_check = nullptr;
    QCheckBox *m_log_x_check = nullptr;
    QCheckBox *m_log_y_check = nullptr;
    QToolButton *m_bands_button = nullptr;
    QAction *m_confidence_action = nullptr;
    QAction *m_prediction_action = nullptr;
    QAction *m_one_sigma_action = nullptr;
    QAction *m_ninety_five_action = nullptr;
    QToolButton *m_exclude_button = nullptr;
    QAction *m_include_all_action = nullptr;
    QAction *m_undo_action = nullptr;
    QAction *m_redo_action = nullptr;
    QToolButton *m_undo_button = nullptr;
    QToolButton *m_redo_button = nullptr;
};
