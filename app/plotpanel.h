#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <concepts>
#include <functional>
#include <optional>

class QLabel;
class QMessageBox;
class QWidget;
class Ui_Widget;
namespace plotview {
class PlotView;
}

// Behind the plot controls of the window: the plot view in the plot tab's scroll area, the axis,
// title and legend settings, the plot buttons, and the fit tab's curve button.
class PlotPanel : public QObject {
    Q_OBJECT
public:
    using Curve = std::function<double(double)>;
    // Gives the current fitted function, or an empty function when there is no fit.
    using CurveSource = std::function<Curve()>;

    // Curve samples: the X range of the data is cut into this many steps, or 10^refineSP steps
    // when refining, never more than max_curve_steps.
    static constexpr int default_curve_steps = 200;
    static constexpr int max_curve_steps = 1000000;

    PlotPanel(Ui_Widget &ui, QObject *parent);

    plotview::PlotView *view() const { return m_view; }
    // The line under the plot that says what the last action did or why it could not.
    QLabel *statusLabel() const { return m_status; }

    void setCurveSource(CurveSource source) { m_curve_source = std::move(source); }

    // Draws the chosen X and Y columns of the input table as points, without a curve.
    void plotData();
    // Draws the data and the fitted curve; says so when there is no fit.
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
    // `steps + 1` points of `curve` evenly spread over [lower, upper]; non-finite values stay
    // in as breaks of the line.
    static QList<QPointF> sampleCurve(const Curve &curve, double lower, double upper, int steps);

    // Connects a fit panel that offers `curve()` and `fitChanged()`; does nothing for a panel
    // that does not offer them yet.
    template <typename Fit>
    void followFit(Fit *fit)
    {
        if constexpr (requires {
                          {
                              fit->curve()
                              } -> std::convertible_to<Curve>;
                      })
            setCurveSource([fit] { return Curve(fit->curve()); });
        if constexpr (requires { &Fit::fitChanged; })
            connect(fit, &Fit::fitChanged, this, &PlotPanel::updateCurve);
    }

public slots:
    // After the fit changed: redraws the curve of a plot that shows one.
    void updateCurve();

private:
    QWidget *window() const;
    bool readData();
    void applySettings();
    void setStatus(const QString &text);
    void showError(const QString &text);
    void chooseStyle();
    void chooseSize();
    void choosePlotFile();
    bool drawCurve();

    Ui_Widget &ui;
    plotview::PlotView *m_view = nullptr;
    QLabel *m_status = nullptr;
    CurveSource m_curve_source;
    bool m_shows_curve = false;
    QPointer<QMessageBox> m_error_box;
};
