// The fit tab, driven through the window's own widgets: the fit button against independent
// least-squares oracles, the output table and report, the output format, the fixed intercept, the
// failures the user must see, the X and Y calculations, and the curve handed to the plot.
#include "comparedialog.h"
#include "datapanel.h"
#include "fitpanel.h"
#include "modellibrary.h"
#include "parameterdialog.h"
#include "fitreport.h"
#include "language.h"
#include "plotpanel.h"
#include "pointexclusion.h"
#include "widget.h"

#include <dataio/datafile.h>
#include <dataio/delimitedtext.h>
#include <fitting/fitting.h>
#include <quenth/quenth.h>
#include <smartgrid/clevertablewidget.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextTable>
#include <QToolButton>
#include <QTranslator>
#include <QUndoStack>

#include <array>
#include <cmath>
#include <vector>

using Values = QList<double>;

// Qt Test runs each private slot as one test, and a slot ending in _data first fills the rows that
// its namesake is run with. Each test builds its own FitTab, so no window state passes from one
// row to the next; the clipboard and the installed translators belong to the application and do
// outlive a window. The usual path is to fill the input table, set the widgets, press the button
// through FitTab::fit() and read back the output table, the report or the panel's record. The
// expected numbers come from a formula worked out here or from the fitting engine called directly
// with the same points.
class TestFitTab : public QObject {
    Q_OBJECT
private slots:
    void exampleQuadraticMatchesNormalEquations();
    void exactDataRecoversCoefficients_data();
    void exactDataRecoversCoefficients();
    void tableKeepsFullPrecisionAndFollowsTheFormat();
    void fixedInterceptPinsA0AndLabelsR2Uncentered();
    void rowsWithoutNumbersAreSkippedAndFormulasCount_data();
    void rowsWithoutNumbersAreSkippedAndFormulasCount();
    void failuresAreShownAndKeepTheTable_data();
    void failuresAreShownAndKeepTheTable();
    void calculatesYAndSolvesForX_data();
    void calculatesYAndSolvesForX();
    void calculationsExplainBadInput_data();
    void calculationsExplainBadInput();
    void changedSettingsMarkTheResultOutOfDate_data();
    void changedSettingsMarkTheResultOutOfDate();
    void curveFollowsTheFit();
    void largeFitRunsOnWorkerThread();
    void editDuringAFitDoesNotReachIt();
    void functionTypeShowsItsFormula_data();
    void functionTypeShowsItsFormula();
    void startsWithoutAResult();
    void calculationsFollowTheFitAndTheirInput();
    void sameColumnForXAndYIsRefused();
    void reportNamesTheColumns_data();
    void reportNamesTheColumns();
    void numbersAreShownWhole();
    void equationReadsAsPeopleWriteItAndCopiesAsAFormula();
    void coefficientTableCopiesAsSpreadsheetRows();
    void reportExportsAfterAFit();
    void sigmaColumnIsCheckedAndNamed();
    void parameterTableWritesTheSettingsBack();
    void libraryStartsFindTheAnswer_data();
    void libraryStartsFindTheAnswer();
    void libraryModelFillsTheExpression();
    void comparisonRanksTheChosenModels();
    void fittedColumnsAreOneUndoStep();
    void fittedColumnsKeepTheirNames_data();
    void fittedColumnsKeepTheirNames();
    void pointsSetAsideOnThePlotAreLeftOut();
    void doubtfulFitIsShownAsAWarning_data();
    void doubtfulFitIsShownAsAWarning();
    void reportShowsCriteriaAndMatrices();
    void exponentialTypesAreToldApart_data();
    void exponentialTypesAreToldApart();
};

namespace {

// The window and the widgets of its fit tab.
struct FitTab {
    // Has to stay the first member: the pointers below are initialised in the order of declaration
    // by searching this window, so it must already be built. It also owns the widgets, so the
    // pointers are good only while this struct lives.
    Widget window;
    QTableWidget *input = child<QTableWidget>("inputTable");
    QTableWidget *output = child<QTableWidget>("outputTable");
    QTextEdit *report = child<QTextEdit>("outputEdit");
    QComboBox *model = child<QComboBox>("comboBox");
    QSpinBox *degree = child<QSpinBox>("numberSpin");
    QCheckBox *interceptCheck = child<QCheckBox>("interceptCheck");
    QLineEdit *intercept = child<QLineEdit>("interceptIn");
    QLineEdit *expression = child<QLineEdit>("funcInput");
    QSpinBox *decimals = child<QSpinBox>("decimalOutBox");
    QCheckBox *scientific = child<QCheckBox>("scientificOutCheck");
    QToolButton *fitButton = child<QToolButton>("fitBtn");
    QLineEdit *xIn = child<QLineEdit>("xIn");
    QLineEdit *yOut = child<QLineEdit>("yOut");
    QLineEdit *yIn = child<QLineEdit>("yIn");
    QLineEdit *xOut = child<QLineEdit>("xOut");
    QToolButton *calcY = child<QToolButton>("calcYOut");
    QToolButton *calcX = child<QToolButton>("calcXOut");
    // Found by its type rather than by an object name, unlike the widgets above.
    FitPanel *panel = window.findChild<FitPanel *>();

    // Looks a widget up by the object name it has in the form. A renamed widget, or one of another
    // class than T, stops the test at the assertion in builds that keep Q_ASSERT, instead of later
    // at a null pointer.
    template <typename T>
    T *child(const char *name)
    {
        T *widget = window.findChild<T *>(QLatin1String(name));
        Q_ASSERT(widget);
        return widget;
    }

    // Replaces the input table's contents with the points, X in column 0 and Y in column 1.
    void setPoints(const Values &x, const Values &y)
    {
        // Drops the old items first, so that cells in columns beyond the second do not survive
        // into the new data. The row count then follows x alone, and y must have at least as many
        // values. The table takes ownership of the items. The points pass through text here, so a
        // test that compares with the engine on the raw doubles relies on that text reading back
        // as the same number.
        input->clearContents();
        input->setRowCount(int(x.size()));
        for (int row = 0; row < int(x.size()); ++row) {
            input->setItem(row, 0, new CleverTableWidgetItem(quenth::shortest_number_text(x[row])));
            input->setItem(row, 1, new CleverTableWidgetItem(quenth::shortest_number_text(y[row])));
        }
    }

    // Presses the fit button and waits for the answer, which a fit on the worker gives later.
    void fit()
    {
        // The spy has to exist before the click: a small fit answers inside click(), and its
        // signal would otherwise be missed. It is also why the wait comes only when nothing has
        // arrived yet. The panel must emit fitFinished for failures too, or the failure tests
        // would run into the 20 seconds. A timeout marks the test as failed but returns only from
        // this helper, so the caller's next lines still run.
        QSignalSpy finished(panel, &FitPanel::fitFinished);
        fitButton->click();
        if (finished.isEmpty())
            QVERIFY(finished.wait(20000));
    }

    // The text a cell of the output table keeps, whatever format it shows. (QTableWidgetItem's
    // own text() is the shown text: the cell's text() hides it.)
    QString fullText(int row) const
    {
        // The cast gives null both for a missing item and for a plain QTableWidgetItem, so either
        // reads as empty text. value() turns that into NaN, and since a comparison with NaN is
        // false, every tolerance check of the form "difference <= limit" then fails instead of
        // passing by accident.
        const auto *cell = dynamic_cast<const CleverTableWidgetItem *>(output->item(row, 0));
        return cell ? cell->text() : QString();
    }

    // The number a cell of the output table holds, at full precision.
    double value(int row) const { return quenth::read_number(fullText(row)).value_or(std::nan("")); }

    // Row 0 holds r² and coefficient k stands in row k + 1. A row without a header item reads as
    // empty text.
    QString header(int row) const
    {
        const QTableWidgetItem *item = output->verticalHeaderItem(row);
        return item ? item->text() : QString();
    }

    // The formatted text the user sees, as against fullText(), which gives the stored digits. The
    // row must have an item, because the pointer is used unchecked.
    QString shown(int row) const { return output->item(row, 0)->data(Qt::DisplayRole).toString(); }

    // Everything the output table shows, headers included.
    QStringList tableTexts() const
    {
        // Header and number alternate, one pair for each row, so comparing two of these lists
        // finds a changed label, a changed number and a changed row count in one step. They are
        // the shown texts, so a difference below the displayed digits does not appear.
        QStringList texts;
        for (int row = 0; row < output->rowCount(); ++row)
            texts << header(row) << output->item(row, 0)->data(Qt::DisplayRole).toString();
        return texts;
    }

    // For a sound fit this is the equation. A doubtful fit puts its warning banner first, so there
    // the equation has to be searched for in the whole report.
    QString firstParagraph() const { return report->toPlainText().section(QLatin1Char('\n'), 0, 0); }
};

// Puts the panels' messages back into their English source texts when a test that switched the
// language ends, however it ends.
struct SourceLanguageAtExit {
    // A destructor is used because a failing QVERIFY returns early and would skip any clean-up at
    // the end of the test. Deleting a QTranslator also removes it from the application. Only
    // translators that are children of the application are found. The tests declare this object
    // after their FitTab, so it goes first, while the window still exists.
    ~SourceLanguageAtExit() { qDeleteAll(qApp->findChildren<QTranslator *>()); }
};

// The equation as the report shows it: as people write it, powers raised (plain text drops the
// raising, so x² reads x2 here).
QString shownEquation(const fitting::FitResult &fit, const fitting::NumberStyle &style)
{
    // The expected markup goes through a QTextDocument because the report's text comes out of one
    // as well. Both sides then lose tags and raised powers in the same way, and the plain texts
    // can be compared directly.
    QTextDocument document;
    document.setHtml(tamsel::app::readableEquationHtml(fit, style));
    return document.toPlainText();
}

// These must equal the points that the form itself puts into the input table. Several tests press
// the button on an untouched window and compare with a calculation on these two lists, so a change
// to the form's example needs the same change here.
const Values exampleX{2, 4, 6, 8, 10};
const Values exampleY{0.1, 0.3, 0.6, 1.1, 1.7};

// Evenly spaced values with both ends included: range(-1, 7, 17) gives -1, -0.5, 0 and so on up to
// 7. The count must be at least 2, because the step divides by count - 1.
Values range(double from, double to, int count)
{
    Values values;
    for (int i = 0; i < count; ++i)
        values.append(from + (to - from) * i / (count - 1));
    return values;
}

// The widgets' side of the tests works with QList, while the engine is given std::vector.
std::vector<double> toVector(const Values &values)
{
    return {values.begin(), values.end()};
}

// The second argument is the reference that the difference is measured against, so the true value
// belongs there. The floor of 1e-300 only keeps a zero reference from dividing by zero: 1e-12
// against 0 still gives 1e288, so a reference of 0 passes only on an exact match. NaN on either
// side stays NaN and fails the check.
double relativeDifference(double a, double b)
{
    return std::abs(a - b) / std::max(std::abs(b), 1e-300);
}

// y of the model `kind` with coefficients `c`; the custom rows use the placeholder's expression
// a1*x+exp(b*x)-c^x.
double modelValue(int kind, const Values &c, double x)
{
    // The kinds are the positions of the function type box, so one number both produces the data
    // here and selects the model in the window. A new entry in the box needs its case in the same
    // place.
    switch (kind) {
    case 0: {
        // Horner's scheme, with the constant term first in c and the highest power taken up first.
        // For c = {3, -4, 1} and x = 2 the sum runs 1, then 1·2 - 4 = -2, then -2·2 + 3 = -1.
        double sum = 0;
        for (qsizetype k = c.size() - 1; k >= 0; --k)
            sum = sum * x + c[k];
        return sum;
    }
    case 1:
        return c[0] * std::exp(c[1] * x);
    case 2:
        return c[0] * std::pow(c[1], x);
    case 3:
        // The logarithm needs x > 0, which the callers see to by starting their ranges at 0.5.
        return c[0] + c[1] * std::log(x);
    case 4:
        return c[0] * std::pow(x, c[1]);
    default:
        return c[0] * x + std::exp(c[1] * x) - std::pow(c[2], x);
    }
}

// One y for each x, in the same order, ready for setPoints().
Values modelValues(int kind, const Values &c, const Values &x)
{
    Values y;
    for (double v : x)
        y.append(modelValue(kind, c, v));
    return y;
}

// Least squares of a quadratic by the normal equations, solved in long double.
std::array<long double, 3> quadraticByNormalEquations(const Values &x, const Values &y)
{
    // The augmented matrix of the normal equations: m[r][c] is the sum of x^(r+c) and the fourth
    // column the sum of x^r·y. For the example points the first row is 5, 30, 220 and 3.8. Forming
    // these sums loses digits compared with an orthogonal method, which is why they are kept in
    // long double: the oracle has to be good to better than the 1e-12 it is used to judge.
    long double m[3][4] = {};
    for (qsizetype i = 0; i < x.size(); ++i) {
        // The cast comes before the multiplication so that the square is formed in long double.
        // Without it x² would be rounded to double first, and the extra digits of the sums would
        // be lost.
        const long double powers[3] = {1.0L, x[i], (long double)x[i] * x[i]};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                m[r][c] += powers[r] * powers[c];
            m[r][3] += powers[r] * y[i];
        }
    }
    // Gauss-Jordan elimination: column p is cleared above and below the pivot, so no back
    // substitution is needed. The largest remaining entry of the column is swapped into the pivot
    // place to keep the factors small. Fewer than three distinct x would make the matrix singular
    // and a pivot zero.
    for (int p = 0; p < 3; ++p) {
        int pivot = p;
        for (int r = p + 1; r < 3; ++r)
            if (std::abs(m[r][p]) > std::abs(m[pivot][p]))
                pivot = r;
        std::swap(m[p], m[pivot]);
        for (int r = 0; r < 3; ++r) {
            if (r == p)
                continue;
            // The factor is taken before the inner loop, which overwrites m[r][p] in its first
            // step. That loop can start at column p because the pivot row is already zero to the
            // left of it.
            const long double f = m[r][p] / m[p][p];
            for (int c = p; c < 4; ++c)
                m[r][c] -= f * m[p][c];
        }
    }
    // Only the diagonal and the right-hand side are left, so each coefficient is a single
    // division, with the constant term first.
    return {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
}

} // namespace

// Checks the whole way from the table to the output against a solver that shares no code with the
// fitting library, so a mistake common to the library and the window would still show.
void TestFitTab::exampleQuadraticMatchesNormalEquations()
{
    FitTab tab;
    // The oracle is a quadratic, so the form has to start at degree 2. If that default changes,
    // this line says so before the numbers disagree.
    QCOMPARE(tab.degree->value(), 2);
    tab.fit(); // on the form's own example points

    const auto a = quadraticByNormalEquations(exampleX, exampleY);
    // r² is rebuilt from its definition, 1 - sse/sst. The mean has to be complete before the
    // second loop, as sst measures each y from it.
    long double sse = 0, mean = 0, sst = 0;
    for (double y : exampleY)
        mean += y;
    mean /= exampleY.size();
    for (qsizetype i = 0; i < exampleX.size(); ++i) {
        const long double r = exampleY[i] - (a[0] + a[1] * exampleX[i] + a[2] * exampleX[i] * exampleX[i]);
        sse += r * r;
        sst += (exampleY[i] - mean) * (exampleY[i] - mean);
    }

    // One row for r² and three for the coefficients. Coefficient k is read from row k + 1 below.
    QCOMPARE(tab.output->rowCount(), 4);
    for (int k = 0; k < 3; ++k)
        QVERIFY2(relativeDifference(tab.value(k + 1), double(a[k])) <= 1e-12, qPrintable(tab.fullText(k + 1)));
    QVERIFY(relativeDifference(tab.value(0), double(1 - sse / sst)) <= 1e-12);
}

// The coefficients in truth are listed in the order that modelValue() reads them, and names gives
// the headers expected in that same order.
void TestFitTab::exactDataRecoversCoefficients_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("degree");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<Values>("x");
    QTest::addColumn<Values>("truth");
    QTest::addColumn<QStringList>("names");

    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("line") << 0 << 1 << QString() << range(-3, 7, 11) << Values{3, -2}
                          << QStringList{QStringLiteral("a0"), QStringLiteral("a1")};
    QTest::newRow("cubic") << 0 << 3 << QString() << range(-1, 4, 30) << Values{1, -2, 0.5, 0.25}
                           << QStringList{QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2"),
                                          QStringLiteral("a3")};
    QTest::newRow("exponential") << 1 << 2 << QString() << range(0, 5, 20) << Values{2.5, 0.3} << ab;
    QTest::newRow("exponential of a base") << 2 << 2 << QString() << range(-1, 4, 10) << Values{2, 1.5} << ab;
    // This row and the power row start at x = 0.5, since ln x and x to the power -1.5 have no
    // finite value at 0.
    QTest::newRow("logarithmic") << 3 << 2 << QString() << range(0.5, 10, 12) << Values{1, 2} << ab;
    QTest::newRow("power") << 4 << 2 << QString() << range(0.5, 8, 16) << Values{3, -1.5} << ab;
    // The expression is the one modelValue() computes for the kinds beyond 4, with a1, b and c as
    // its c[0], c[1] and c[2]. Changing either means changing both.
    QTest::newRow("custom expression") << 5 << 2 << QStringLiteral("a1*x+exp(b*x)-c^x") << range(0, 3, 25)
                                       << Values{0.5, 0.3, 1.7}
                                       << QStringList{QStringLiteral("a1"), QStringLiteral("b"), QStringLiteral("c")};
}

// The points lie on the model apart from rounding, so the fit has to give back the coefficients
// they were made from, and no reference solver is needed.
void TestFitTab::exactDataRecoversCoefficients()
{
    QFETCH(int, kind);
    QFETCH(int, degree);
    QFETCH(QString, expression);
    QFETCH(Values, x);
    QFETCH(Values, truth);
    QFETCH(QStringList, names);

    FitTab tab;
    tab.setPoints(x, modelValues(kind, truth, x));
    tab.model->setCurrentIndex(kind);
    tab.degree->setValue(degree);
    tab.expression->setText(expression);
    tab.fit();

    // Asked first, because a failed fit leaves the table as it was and the checks below would then
    // complain about a row count without telling the cause. The report is printed as the message.
    QVERIFY2(!tab.report->toPlainText().contains(QLatin1String("Fit failed")), qPrintable(tab.report->toPlainText()));
    QCOMPARE(tab.output->rowCount(), 1 + int(truth.size()));
    QCOMPARE(tab.header(0), QStringLiteral("r^2"));
    for (int k = 0; k < int(truth.size()); ++k) {
        QCOMPARE(tab.header(k + 1), names[k]);
        QVERIFY2(relativeDifference(tab.value(k + 1), truth[k]) <= 1e-9,
                 qPrintable(names[k] + QLatin1String(" = ") + tab.fullText(k + 1)));
    }
    // An absolute difference is enough here, as the expected r² is 1.
    QVERIFY(std::abs(tab.value(0) - 1.0) <= 1e-12);
}

// The expected values come from the engine on the same points, so this test is about what the
// window does with a result: the cells keep every digit while the shown text and the report follow
// the two format controls.
void TestFitTab::tableKeepsFullPrecisionAndFollowsTheFormat()
{
    FitTab tab;
    tab.decimals->setValue(3);
    tab.scientific->setChecked(false);
    tab.fit();

    const std::vector<double> x = toVector(exampleX);
    const std::vector<double> y = toVector(exampleY);
    // A default FitRequest has to describe the same fit as the untouched form, a quadratic with a
    // free intercept. This comparison depends on that.
    const auto engine = fitting::fit(fitting::FitRequest{}, x, y);
    QVERIFY(engine.ok());
    QCOMPARE(tab.output->rowCount(), 4);
    const QStringList headers{QStringLiteral("r^2"), QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")};
    std::vector<double> values{*engine->r2};
    for (const fitting::Coefficient &c : engine->coefficients)
        values.push_back(c.value);

    // Checks one setting of the format controls: the stored text is the same each time, while the
    // shown text, the equation and the report's r² have to match the style passed in. The values
    // start with r², so headers and values share the row number. A failing check inside returns
    // from the lambda only, not from the test.
    const auto expectShown = [&](int decimals, bool scientific) {
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(tab.header(row), headers[row]);
            QCOMPARE(tab.fullText(row), quenth::shortest_number_text(values[std::size_t(row)]));
            QCOMPARE(tab.shown(row), quenth::format_number(values[std::size_t(row)], decimals, scientific));
        }
        const fitting::NumberStyle style{decimals, scientific};
        QCOMPARE(tab.firstParagraph(), shownEquation(*engine, style));
        QVERIFY(tab.report->toPlainText().contains(QLatin1String("r^2=") + fitting::formatNumber(*engine->r2, style)));
    };
    expectShown(3, false);

    // The format follows the output controls at once, without fitting again.
    tab.decimals->setValue(1);
    expectShown(1, false);
    tab.scientific->setChecked(true);
    expectShown(1, true);

    // The report lists every coefficient with its interval, and the points taken.
    const QString report = tab.report->toPlainText();
    // The report was read after the last change of the controls, so the intervals are expected
    // with one decimal in scientific notation. Another change of format before that point would
    // need the style here to follow.
    for (const fitting::Coefficient &c : engine->coefficients) {
        QVERIFY(report.contains(c.name));
        QVERIFY(report.contains(fitting::formatNumber(*c.ci_low, fitting::NumberStyle{1, true})));
    }
    QVERIFY(report.contains(QLatin1String("points used: 5")));
}

// A fixed intercept has to reach the table as the very number entered, and r² has to carry a label
// of its own, so that it is not compared with the r² of a fit with a free intercept.
void TestFitTab::fixedInterceptPinsA0AndLabelsR2Uncentered()
{
    FitTab tab;
    tab.interceptCheck->setChecked(true);
    // The spaces around the number are deliberate: they must be ignored, and the cell of a0 then
    // reads exactly -0.25.
    tab.intercept->setText(QStringLiteral(" -0.25 "));
    tab.fit();

    fitting::FitRequest request;
    request.intercept = -0.25;
    const std::vector<double> x = toVector(exampleX);
    const std::vector<double> y = toVector(exampleY);
    const auto engine = fitting::fit(request, x, y);
    QVERIFY(engine.ok());

    QCOMPARE(tab.header(0), fitting::r2Label(*engine));
    QVERIFY(tab.header(0) != QLatin1String("r^2"));
    QCOMPARE(tab.fullText(1), QStringLiteral("-0.25"));
    // The fixed a0 still counts as a coefficient, so coefficients[1] stands in row 2, just as it
    // would with a free intercept.
    QCOMPARE(tab.value(2), engine->coefficients[1].value);
    QCOMPARE(tab.value(3), engine->coefficients[2].value);
    QCOMPARE(tab.value(0), *engine->r2);
    QVERIFY(tab.report->toPlainText().contains(QLatin1String("fixed")));
}

void TestFitTab::rowsWithoutNumbersAreSkippedAndFormulasCount_data()
{
    // Large tables are copied and read on the worker thread: both readings follow the same rules.
    QTest::addColumn<bool>("onWorker");
    QTest::newRow("read at once") << false;
    QTest::newRow("read on the worker") << true;
}

// Works through the kinds of row a real table may contain and checks which of them count as
// points, which are reported as skipped and which are passed over without a word.
void TestFitTab::rowsWithoutNumbersAreSkippedAndFormulasCount()
{
    QFETCH(bool, onWorker);

    FitTab tab;
    if (onWorker)
        tab.panel->setWorkerThreshold(0);
    // y = 1 + 2x on x = 0 .. 4, the last x given by a formula and one point in plain items, then
    // a text row, a half-empty row, an infinite y, a failed formula and blank padding rows.
    tab.setPoints({0, 1, 2, 0}, {1, 3, 5, 9});
    // Replaces the placeholder 0 in the fourth row. The item joins the table before it gets its
    // formula, so that the cell it refers to has a table to be looked up in. Formulas count rows
    // from 1: A3 is the third x, which is 2, so the result is 4 and the y of 9 fits 1 + 2x.
    auto *formula = new CleverTableWidgetItem;
    tab.input->setItem(3, 0, formula);
    formula->setText(QStringLiteral("=A3*2"));
    QCOMPARE(formula->value, std::optional<double>(4));
    // Seven more rows, with indices 4 to 10. Index 4 is a good point, 5 to 8 each lack a usable
    // number in some way, 9 holds only spaces and 10 stays empty.
    tab.input->setRowCount(11);
    tab.input->setItem(4, 0, new QTableWidgetItem(QStringLiteral(" 3 ")));
    tab.input->setItem(4, 1, new QTableWidgetItem(QStringLiteral("7")));
    tab.input->setItem(5, 0, new CleverTableWidgetItem(QStringLiteral("abc")));
    tab.input->setItem(5, 1, new CleverTableWidgetItem(QStringLiteral("1")));
    tab.input->setItem(6, 0, new CleverTableWidgetItem(QStringLiteral("5")));
    tab.input->setItem(7, 0, new CleverTableWidgetItem(QStringLiteral("6")));
    tab.input->setItem(7, 1, new CleverTableWidgetItem(QStringLiteral("inf")));
    auto *failed = new CleverTableWidgetItem;
    tab.input->setItem(8, 0, failed);
    // The formula breaks off after the operator and so has no value. The row has a good y, which
    // shows that a failed formula in x alone is enough to skip it.
    failed->setText(QStringLiteral("=A6/"));
    QVERIFY(!failed->value);
    tab.input->setItem(8, 1, new CleverTableWidgetItem(QStringLiteral("2")));
    tab.input->setItem(9, 0, new CleverTableWidgetItem(QStringLiteral("  ")));
    tab.degree->setValue(1);

    QSignalSpy changed(tab.panel, &FitPanel::fitChanged);
    tab.fit();
    // fit() waits for fitFinished, while this spy watches fitChanged. The check accepts a signal
    // that has already come as well as one still on its way, so it does not depend on the order of
    // the two.
    QVERIFY(changed.count() == 1 || changed.wait(10000));

    QCOMPARE(tab.output->rowCount(), 3);
    QVERIFY(relativeDifference(tab.value(1), 1) <= 1e-12);
    QVERIFY(relativeDifference(tab.value(2), 2) <= 1e-12);
    // Five points are used, indices 0 to 4, and four rows are skipped, indices 5 to 8. The two
    // blank rows at the end appear in neither number. The report counts rows from 1, so the row
    // with the text at index 5 is its row 6.
    const QString report = tab.report->toPlainText();
    QVERIFY2(report.contains(QLatin1String("points used: 5,")), qPrintable(report));
    QVERIFY2(report.contains(QLatin1String("rows skipped: 4")), qPrintable(report));
    // Each skipped row is named with its reason.
    QVERIFY2(report.contains(QLatin1String("row 6: column A is not a number")), qPrintable(report));
}

// Each row is a request that has to fail for the one reason named in cause, so the data are chosen
// not to trip an earlier check.
void TestFitTab::failuresAreShownAndKeepTheTable_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("degree");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("intercept"); // checked when not null
    QTest::addColumn<Values>("x");
    QTest::addColumn<QStringList>("y"); // texts, so that rows can hold no number
    QTest::addColumn<QString>("cause");

    const QStringList five{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3"),
                           QStringLiteral("5")};
    // Five points would be enough for the four coefficients of a cubic, but there are only three
    // different x values, so the fit fails on rank and not on the number of points.
    QTest::newRow("degree above the distinct x")
        << 0 << 3 << QString() << QString() << Values{1, 1, 2, 2, 3} << five << QStringLiteral("rank deficiency");
    // Degree 6 means seven coefficients against five points.
    QTest::newRow("more coefficients than points")
        << 0 << 6 << QString() << QString() << exampleX << five << QStringLiteral("too few points");
    QTest::newRow("unbalanced expression") << 5 << 2 << QStringLiteral("a*(x+b") << QString() << exampleX << five
                                           << QStringLiteral("bad custom expression");
    QTest::newRow("expression without parameter") << 5 << 2 << QStringLiteral("sin(x)") << QString() << exampleX << five
                                                  << QStringLiteral("bad custom expression");
    QTest::newRow("empty expression") << 5 << 2 << QStringLiteral("  ") << QString() << exampleX << five
                                      << QStringLiteral("bad custom expression");
    QTest::newRow("no row with numbers") << 0 << 1 << QString() << QString() << exampleX
                                         << QStringList(5, QStringLiteral("n/a")) << QStringLiteral("no usable rows");
    QTest::newRow("intercept not a number")
        << 0 << 2 << QString() << QStringLiteral("0,5") << exampleX << five << QStringLiteral("bad intercept");
    QTest::newRow("intercept infinite") << 0 << 2 << QString() << QStringLiteral("inf") << exampleX << five
                                        << QStringLiteral("bad intercept");
    // With every x negative, no point is left for ln x, so the failure is reported as too few
    // points.
    QTest::newRow("logarithm with no positive x")
        << 3 << 2 << QString() << QString() << Values{-5, -4, -3, -2, -1} << five << QStringLiteral("too few points");
}

// A failed fit must say why, and must leave the output table, the curve and the listeners of
// fitChanged as the last good fit left them.
void TestFitTab::failuresAreShownAndKeepTheTable()
{
    QFETCH(int, kind);
    QFETCH(int, degree);
    QFETCH(QString, expression);
    QFETCH(QString, intercept);
    QFETCH(Values, x);
    QFETCH(QStringList, y);
    QFETCH(QString, cause);

    FitTab tab;
    tab.fit(); // a good fit first, which must survive the failure
    const QStringList before = tab.tableTexts();
    // Created after the good fit, so that the count of 0 at the end speaks of the failing fit
    // alone.
    QSignalSpy changed(tab.panel, &FitPanel::fitChanged);

    tab.input->clearContents();
    tab.input->setRowCount(int(x.size()));
    // setPoints() takes numbers only, so the table is filled by hand here: some rows need text in
    // the y column.
    for (int row = 0; row < int(x.size()); ++row) {
        tab.input->setItem(row, 0, new CleverTableWidgetItem(quenth::shortest_number_text(x[row])));
        tab.input->setItem(row, 1, new CleverTableWidgetItem(y[row]));
    }
    tab.model->setCurrentIndex(kind);
    tab.degree->setValue(degree);
    tab.expression->setText(expression);
    // A null string means the row does not fix the intercept. An empty but non-null string would
    // tick the box, so rows without an intercept have to pass QString().
    tab.interceptCheck->setChecked(!intercept.isNull());
    tab.intercept->setText(intercept);
    tab.fit();

    const QString report = tab.report->toPlainText();
    QVERIFY2(report.startsWith(QLatin1String("Fit failed: ") + cause), qPrintable(report));
    QCOMPARE(tab.tableTexts(), before);
    QCOMPARE(changed.count(), 0);
    // The previous fit stays usable.
    QVERIFY(tab.panel->curve());
}

// The roots are searched for only within the range of the fitted x, so the expected texts depend
// on the range [-1, 7] as much as on the parabola.
void TestFitTab::calculatesYAndSolvesForX_data()
{
    QTest::addColumn<QString>("xText");
    QTest::addColumn<QString>("yText");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("roots");

    // y = (x - 1)(x - 3) = 3 - 4x + x^2 fitted on x in [-1, 7].
    QTest::newRow("two roots") << QStringLiteral("2") << QStringLiteral("0") << QStringLiteral("-1.000")
                               << QStringLiteral("1.000; 3.000");
    // At x = 4.5 the product is 3.5·1.5 = 5.25. For y = 12 the roots are 2 ± √13, about 5.606 and
    // -1.606, and the second lies outside the data range and is not listed.
    QTest::newRow("one root inside the range")
        << QStringLiteral("4.5") << QStringLiteral("12") << QStringLiteral("5.250") << QStringLiteral("5.606");
    // The inputs mean 2.5 and 0.8. The first gives 1.5·(-0.5) = -0.75, and the second has the
    // roots 2 ± √1.8, about 0.658 and 3.342.
    QTest::newRow("exponent notation") << QStringLiteral("2.5e0") << QStringLiteral("8e-1") << QStringLiteral("-0.750")
                                       << QStringLiteral("0.658; 3.342");
    // The parabola's lowest value is -1, at x = 2, so nothing gives -2. The message then stands in
    // place of the roots and names the range that was searched.
    QTest::newRow("no root") << QStringLiteral("-1") << QStringLiteral("-2") << QStringLiteral("8.000")
                             << QStringLiteral("No x in the data range [-1, 7] gives y=-2.");
}

// Covers both directions with one fit: y from x through the first button, and every x for a given
// y through the second, with the roots separated by semicolons in rising order.
void TestFitTab::calculatesYAndSolvesForX()
{
    QFETCH(QString, xText);
    QFETCH(QString, yText);
    QFETCH(QString, y);
    QFETCH(QString, roots);

    FitTab tab;
    const Values x = range(-1, 7, 17);
    tab.setPoints(x, modelValues(0, {3, -4, 1}, x));
    tab.decimals->setValue(3);
    tab.scientific->setChecked(false);
    tab.fit();

    tab.xIn->setText(xText);
    tab.calcY->click();
    QCOMPARE(tab.yOut->text(), y);
    tab.yIn->setText(yText);
    tab.calcX->click();
    QCOMPARE(tab.xOut->text(), roots);
}

// The same input goes into both fields, so each message is only the beginning that the two answers
// have in common.
void TestFitTab::calculationsExplainBadInput_data()
{
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");

    QTest::newRow("no fit yet") << false << QStringLiteral("1") << QStringLiteral("No fit yet");
    QTest::newRow("empty") << true << QStringLiteral(" ") << QStringLiteral("Enter a");
    QTest::newRow("not a number") << true << QStringLiteral("1.5x")
                                  << QStringLiteral("\"1.5x\" is not a finite number");
    QTest::newRow("not finite") << true << QStringLiteral("nan") << QStringLiteral("\"nan\" is not a finite number");
}

void TestFitTab::calculationsExplainBadInput()
{
    QFETCH(bool, fitted);
    QFETCH(QString, input);
    QFETCH(QString, message);

    // Without a fit the window has no result at all, although its table shows example points,
    // which is what the first row relies on.
    FitTab tab;
    if (fitted)
        tab.fit();
    tab.xIn->setText(input);
    tab.yIn->setText(input);
    tab.calcY->click();
    tab.calcX->click();
    QVERIFY2(tab.yOut->text().startsWith(message), qPrintable(tab.yOut->text()));
    QVERIFY2(tab.xOut->text().startsWith(message), qPrintable(tab.xOut->text()));
}

// The rows are the object names of the setting widgets, which the test compares as texts to decide
// what to change.
void TestFitTab::changedSettingsMarkTheResultOutOfDate_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("function type") << QStringLiteral("comboBox");
    QTest::newRow("degree") << QStringLiteral("numberSpin");
    QTest::newRow("intercept check") << QStringLiteral("interceptCheck");
    QTest::newRow("intercept") << QStringLiteral("interceptIn");
    QTest::newRow("expression") << QStringLiteral("funcInput");
}

void TestFitTab::changedSettingsMarkTheResultOutOfDate()
{
    QFETCH(QString, setting);
    const QLatin1String outOfDate("settings have changed");

    FitTab tab;
    tab.fit();
    QVERIFY(!tab.report->toPlainText().contains(outOfDate));
    const QStringList before = tab.tableTexts();

    // Each branch moves its widget away from the value that the first fit was made with. The
    // intercept and the expression mark the result as out of date even though the current function
    // type or an unticked box leaves them unused.
    if (setting == QLatin1String("comboBox"))
        tab.model->setCurrentIndex(3);
    else if (setting == QLatin1String("numberSpin"))
        tab.degree->setValue(1);
    else if (setting == QLatin1String("interceptCheck"))
        tab.interceptCheck->setChecked(true);
    else if (setting == QLatin1String("interceptIn"))
        tab.intercept->setText(QStringLiteral("1"));
    else
        tab.expression->setText(QStringLiteral("a*x"));
    QVERIFY(tab.report->toPlainText().contains(outOfDate));
    QCOMPARE(tab.tableTexts(), before); // nothing is fitted until the button is pressed

    // The changed settings still have to allow a fit of the example points, or the report would
    // show a failure: their x are all positive for the logarithm, and a straight line needs fewer
    // points than the quadratic did.
    tab.fit();
    QVERIFY(!tab.report->toPlainText().contains(outOfDate));
}

// Checks the function that the plot receives: it is empty before the first fit, replaced by each
// good fit, and independent of the panel once it has been handed out.
void TestFitTab::curveFollowsTheFit()
{
    FitTab tab;
    QVERIFY(!tab.panel->curve());
    QSignalSpy changed(tab.panel, &FitPanel::fitChanged);

    const Values x = range(0, 5, 20);
    tab.setPoints(x, modelValues(1, {2.5, 0.3}, x));
    tab.model->setCurrentIndex(1);
    tab.fit();
    QCOMPARE(changed.count(), 1);
    const std::function<double(double)> first = tab.panel->curve();
    QVERIFY(first);
    // x = 7 lies beyond the fitted range of 0 to 5, so the curve must be the model itself and not
    // an interpolation of the data: 2.5·exp(0.3·7) = 2.5·exp(2.1).
    QVERIFY(relativeDifference(first(7), 2.5 * std::exp(2.1)) <= 1e-9);

    // A later fit gives a new curve; one handed out before keeps its own function.
    tab.model->setCurrentIndex(0);
    tab.degree->setValue(1);
    tab.fit();
    QCOMPARE(changed.count(), 2);
    // At x = 0 a straight line is its intercept a0, which stands in row 1 of the table.
    QVERIFY(relativeDifference(tab.panel->curve()(0), tab.value(1)) <= 1e-12);
    QVERIFY(relativeDifference(first(7), 2.5 * std::exp(2.1)) <= 1e-9);
}

// A threshold of 0 sends even the five example points to the worker, so the thread's path is
// tested without a large table.
void TestFitTab::largeFitRunsOnWorkerThread()
{
    FitTab tab;
    tab.panel->setWorkerThreshold(0);
    const QString buttonText = tab.fitButton->text();
    QSignalSpy changed(tab.panel, &FitPanel::fitChanged);

    // Pressed directly and not through fit(), which would return only after the answer and leave
    // no moment to look at the running state. No event loop runs before the wait below, so an
    // answer that is queued from the worker cannot arrive between these checks.
    tab.fitButton->click();
    QVERIFY(tab.panel->isFitting());
    QVERIFY(!tab.fitButton->isEnabled());
    tab.fitButton->click(); // ignored while the worker runs
    QVERIFY(changed.wait(10000));
    QVERIFY(!tab.panel->isFitting());
    QVERIFY(tab.fitButton->isEnabled());
    QCOMPARE(tab.fitButton->text(), buttonText);
    // One signal in all: the second press must neither start a fit of its own nor queue one for
    // later.
    QCOMPARE(changed.count(), 1);

    const auto a = quadraticByNormalEquations(exampleX, exampleY);
    for (int k = 0; k < 3; ++k)
        QVERIFY(relativeDifference(tab.value(k + 1), double(a[k])) <= 1e-12);

    // A failure from the worker reaches the window as well.
    tab.degree->setValue(7);
    // Degree 7 asks for eight coefficients from five points, so this fit fails on the worker. The
    // count of fitChanged therefore stays at 1.
    tab.fit();
    QVERIFY(!tab.panel->isFitting());
    QVERIFY(tab.report->toPlainText().startsWith(QLatin1String("Fit failed: too few points")));
    QCOMPARE(changed.count(), 1);
}

void TestFitTab::editDuringAFitDoesNotReachIt()
{
    // The data are taken at the press: an edit while the fit runs on the worker changes neither
    // the fit nor what the report says it was made of, but the report says the table changed.
    FitTab tab;
    tab.panel->setWorkerThreshold(0);
    const Values x = range(0, 50, 2000);
    tab.setPoints(x, modelValues(0, {1, 2}, x));
    tab.degree->setValue(1);
    QSignalSpy finished(tab.panel, &FitPanel::fitFinished);
    tab.fitButton->click();
    QVERIFY(tab.panel->isFitting());
    // The edits come before the event loop runs again. Had the worker read the live table, the
    // first y of 1000 or the loss of 1990 rows would show in the coefficients and in the number of
    // points used.
    tab.input->item(0, 1)->setText(QStringLiteral("1000"));
    tab.input->setRowCount(10);
    QVERIFY(finished.wait(20000));

    QVERIFY2(relativeDifference(tab.value(1), 1) <= 1e-12, qPrintable(tab.fullText(1)));
    QVERIFY2(relativeDifference(tab.value(2), 2) <= 1e-12, qPrintable(tab.fullText(2)));
    QCOMPARE(tab.panel->record()->result.used, 2000);
    QVERIFY(tab.report->toPlainText().contains(QLatin1String("The data have changed since this fit")));

    // ... and so does an edit after the fit.
    tab.fit();
    QVERIFY(!tab.report->toPlainText().contains(QLatin1String("The data have changed since this fit")));
    tab.input->item(1, 1)->setText(QStringLiteral("7"));
    // Tried repeatedly because the notice about an edit may come through the event loop and not
    // within setText() itself.
    QTRY_VERIFY(tab.report->toPlainText().contains(QLatin1String("The data have changed since this fit")));

    // The next fit takes the table as it is now.
    tab.fit();
    // The edited table has ten rows left, all with numbers, including the two changed y values.
    // Only the number of points is checked, since the points no longer lie on one line.
    QCOMPARE(tab.panel->record()->result.used, 10);
    QVERIFY(!tab.report->toPlainText().contains(QLatin1String("The data have changed since this fit")));
}

void TestFitTab::functionTypeShowsItsFormula_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("formula");

    QTest::newRow("polynomial") << 0
                                << QStringLiteral(
                                       "y = a<sub>0</sub> + a<sub>1</sub>x + … + a<sub>n</sub>x<sup>n</sup>");
    QTest::newRow("exponential") << 1 << QStringLiteral("y = a·e<sup>bx</sup>");
    QTest::newRow("exponential of a base") << 2 << QStringLiteral("y = a·b<sup>x</sup>");
    QTest::newRow("logarithmic") << 3 << QStringLiteral("y = a + b·ln x");
    QTest::newRow("power") << 4 << QStringLiteral("y = a·x<sup>b</sup>");
    QTest::newRow("custom") << 5 << QStringLiteral("y = f(x)");
}

void TestFitTab::functionTypeShowsItsFormula()
{
    QFETCH(int, index);
    QFETCH(QString, formula);

    FitTab tab;
    auto *label = tab.child<QLabel>("funcLabel");
    // Goes by way of another entry first. Selecting the entry that is already current emits no
    // change, and the test would then see the form's initial label and not the one set by the
    // handler.
    tab.model->setCurrentIndex(index == 0 ? 5 : 0);
    tab.model->setCurrentIndex(index);
    QCOMPARE(label->text(), formula);
    // The formulas contain sub and sup tags, which would be shown as raw text if the label were
    // not set to rich text.
    QCOMPARE(label->textFormat(), Qt::RichText);
}

void TestFitTab::startsWithoutAResult()
{
    // The form's example fit (r^2 = 0.96) is no result of the user's data.
    FitTab tab;
    QCOMPARE(tab.output->rowCount(), 0);
    QVERIFY(tab.report->toPlainText().isEmpty());
    QVERIFY(!tab.panel->curve());
}

// Follows one window through a sequence, so the order of the steps matters: the values computed at
// the start are what the later fit, the format change and the edit act upon.
void TestFitTab::calculationsFollowTheFitAndTheirInput()
{
    FitTab tab;
    const Values x = range(-1, 7, 17);
    tab.setPoints(x, modelValues(0, {3, -4, 1}, x));
    tab.decimals->setValue(3);
    tab.scientific->setChecked(false);
    tab.fit();

    // Enter computes, as the buttons do.
    QTest::keyClicks(tab.xIn, QStringLiteral("2"));
    // Return is used for this field and the keypad's Enter for the other, as Qt reports them as
    // two different keys.
    QTest::keyClick(tab.xIn, Qt::Key_Return);
    QCOMPARE(tab.yOut->text(), QStringLiteral("-1.000"));
    QTest::keyClicks(tab.yIn, QStringLiteral("0"));
    QTest::keyClick(tab.yIn, Qt::Key_Enter);
    QCOMPARE(tab.xOut->text(), QStringLiteral("1.000; 3.000"));

    // A new fit gives new results, never the old fit's values.
    tab.setPoints(x, modelValues(0, {1, 1, 0}, x));
    tab.degree->setValue(1);
    tab.fit();
    // The new line is y = 1 + x, so the 2 still in the field gives 3, and y = 0 gives x = -1. That
    // root lies exactly on the lower end of the data range and has to count as inside. Neither
    // button is pressed again.
    QCOMPARE(tab.yOut->text(), QStringLiteral("3.000"));
    QCOMPARE(tab.xOut->text(), QStringLiteral("-1.000"));
    // ... and so does the output format.
    tab.decimals->setValue(1);
    QCOMPARE(tab.yOut->text(), QStringLiteral("3.0"));

    // Editing the value takes its result away until it is computed again.
    QTest::keyClick(tab.xIn, Qt::Key_Backspace);
    QVERIFY(tab.yOut->text().isEmpty());
    // Only the edited field loses its result. The other keeps its own, now in the new format.
    QCOMPARE(tab.xOut->text(), QStringLiteral("-1.0"));

    // A message wider than the field can be read in full from the tooltip.
    tab.yIn->setText(QStringLiteral("1e300"));
    // The line reaches only from 0 to 8 over the data, so this y gives the long message about the
    // range.
    tab.calcX->click();
    QVERIFY(tab.xOut->text().startsWith(QLatin1String("No x in the data range")));
    QCOMPARE(tab.xOut->toolTip(), tab.xOut->text());
}

void TestFitTab::sameColumnForXAndYIsRefused()
{
    FitTab tab;
    auto *xBox = tab.child<QComboBox>("xDataBox");
    auto *yBox = tab.child<QComboBox>("yDataBox");
    // Both boxes now name column A. The refusal has to come before any fitting, because fitting x
    // to itself would succeed and look like a perfect result.
    yBox->setCurrentIndex(xBox->currentIndex());
    QSignalSpy changed(tab.panel, &FitPanel::fitChanged);
    tab.fit();
    QCOMPARE(changed.count(), 0);
    QVERIFY2(tab.report->toPlainText().startsWith(QLatin1String("Fit failed: X and Y are the same column (A)")),
             qPrintable(tab.report->toPlainText()));
}

void TestFitTab::reportNamesTheColumns_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: the table as typed
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("source");
    QTest::newRow("typed") << QByteArray() << QStringLiteral("columns: x = A, y = B")
                           << QStringLiteral("data: typed into the table");
    QTest::newRow("file with a header") << QByteArrayLiteral("LSTAT,MEDV\n1,2\n2,4.1\n3,5.9\n4,8.2\n")
                                        << QStringLiteral("columns: x = A · LSTAT, y = B · MEDV")
                                        << QStringLiteral("data file: ");
}

// With a file the report has to give both the column letter and its name from the header, as well
// as the file. For a typed table it gives the letters alone.
void TestFitTab::reportNamesTheColumns()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, columns);
    QFETCH(QString, source);

    FitTab tab;
    // The directory and the file in it are removed when this object goes, so the path must not be
    // used after the test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boston.csv"));
    if (!file.isEmpty()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        // Closed before loading, so that the buffered bytes are on disk when the panel reads the
        // file. The loader answers with an optional message, so an empty answer below means
        // success.
        out.close();
        QVERIFY(!tab.window.findChild<DataPanel *>()->loadFile(path));
    }
    tab.degree->setValue(1);
    tab.fit();
    const QString report = tab.report->toPlainText();
    QVERIFY2(report.contains(columns), qPrintable(report));
    QVERIFY2(report.contains(source), qPrintable(report));
    if (!file.isEmpty())
        QVERIFY2(report.contains(QLatin1String("boston.csv")), qPrintable(report));
}

namespace {

// The lines that the layout of the table cell's text takes in the report.
int lineCount(const QTextTableCell &cell)
{
    // Adds up the lines of each text block from the first to the last position of the cell. The
    // line counts come from the document's layout, so the report must have been laid out at its
    // real width before this is called.
    int lines = 0;
    for (QTextBlock block = cell.firstCursorPosition().block();
         block.isValid() && block.position() <= cell.lastCursorPosition().position(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

} // namespace

void TestFitTab::numbersAreShownWhole()
{
    FitTab tab;
    tab.window.resize(800, 600);
    // Column widths and line breaks mean something only in a window that is shown and laid out.
    // The test therefore waits for the exposure here and lets pending events run after the fit
    // before it measures.
    tab.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
    tab.child<QTabWidget>("tabWidget")->setCurrentIndex(2);
    // Large coefficients with long standard errors: y = -2.3e7 + 1.5e7 x + noise.
    const Values x = range(0, 10, 11);
    // The added noise repeats -123.456, 0 and +123.456 over the points. It is fixed, so every run
    // gives the same numbers, and it is not zero, so the standard errors have many digits to show.
    Values y = modelValues(0, {-23328213.75, 15000001.3}, x);
    for (qsizetype i = 0; i < y.size(); ++i)
        y[i] += (i % 3 - 1) * 123.456;
    tab.setPoints(x, y);
    tab.degree->setValue(1);
    tab.decimals->setValue(9);
    tab.fit();
    QApplication::processEvents();

    // The coefficient column is as wide as its widest number.
    for (int row = 0; row < tab.output->rowCount(); ++row) {
        const QString text = tab.shown(row);
        QVERIFY2(tab.output->columnWidth(0) > tab.output->fontMetrics().horizontalAdvance(text), qPrintable(text));
    }
    // The method chooser shows its longest item whole.
    for (int i = 0; i < tab.model->count(); ++i)
        QVERIFY2(tab.model->width() > tab.model->fontMetrics().horizontalAdvance(tab.model->itemText(i)),
                 qPrintable(tab.model->itemText(i)));

    // In the report's coefficient table a value or an error takes one line and an interval two,
    // one for each bound: no number is broken.
    QTextTable *table = nullptr;
    // Takes the first table among the frames directly under the document's root. The assignment
    // inside the condition leaves the pointer null when a frame is no table, so the check after
    // the loop really means that one was found.
    for (QTextFrame *frame : tab.report->document()->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(frame)))
            break;
    QVERIFY(table);
    QCOMPARE(table->rows(), 3);
    // Starts after the header row; the two remaining rows are a0 and a1.
    for (int row = 1; row < table->rows(); ++row) {
        QCOMPARE(lineCount(table->cellAt(row, 1)), 1);
        QCOMPARE(lineCount(table->cellAt(row, 2)), 1);
        QCOMPARE(lineCount(table->cellAt(row, 3)), 2);
    }
}

void TestFitTab::equationReadsAsPeopleWriteItAndCopiesAsAFormula()
{
    FitTab tab;
    tab.decimals->setValue(3);
    tab.scientific->setChecked(false);
    tab.fit();
    // y = 0.060 − 0.014x + 0.018x²: a proper minus, no "*", the square raised.
    const QString shown = tab.firstParagraph();
    QVERIFY2(shown.startsWith(QStringLiteral("y = 0.060 \u2212 0.014x + 0.018x2")), qPrintable(shown));
    QTextCursor cursor = tab.report->document()->find(QStringLiteral("x2"));
    QVERIFY(!cursor.isNull());
    // A cursor's character format is that of the character before it. Placing it at the end of the
    // match therefore asks about the 2 and not about the x.
    cursor.setPosition(cursor.selectionEnd());
    QCOMPARE(cursor.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);

    // The copy is the machine form with every digit, which reads back as the same function.
    QGuiApplication::clipboard()->clear();
    tab.window.findChild<QAction *>(QStringLiteral("copyEquationAction"))->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, tab.panel->record()->result.equation);
    // Takes the right-hand side and puts 2 in place of each x. The brackets keep the inserted
    // number a single operand next to a product or a power. The plain replacement works because a
    // polynomial's equation has no function name that contains an x, such as exp.
    QString at2 = copied.section(QLatin1Char('='), 1);
    at2.replace(QLatin1Char('x'), QLatin1String("(2)"));
    const auto value = quenth::evaluate(at2);
    QVERIFY2(value.ok(), qPrintable(at2));
    QVERIFY(relativeDifference(*value, tab.panel->curve()(2)) <= 1e-15);
}

// Reads the copied text back with the program's own clipboard parser, so the test holds whatever
// the separators are, and checks the numbers and not the layout of the text.
void TestFitTab::coefficientTableCopiesAsSpreadsheetRows()
{
    FitTab tab;
    tab.decimals->setValue(2);
    tab.fit();
    tab.window.findChild<QAction *>(QStringLiteral("copyTableAction"))->trigger();
    const auto rows = dataio::clipboardRows(QGuiApplication::clipboard()->text());
    QVERIFY(rows.ok());
    const fitting::FitResult &fit = tab.panel->record()->result;
    QCOMPARE(rows->size(), qsizetype(1 + fit.coefficients.size()));
    QCOMPARE(rows->first(),
             (QStringList{QStringLiteral("coefficient"), QStringLiteral("value"), QStringLiteral("standard error"),
                          QStringLiteral("95% lower"), QStringLiteral("95% upper")}));
    // Every number whole, whatever the output controls show.
    for (std::size_t i = 0; i < fit.coefficients.size(); ++i) {
        const QStringList &row = rows->at(qsizetype(i) + 1);
        const fitting::Coefficient &c = fit.coefficients[i];
        QCOMPARE(row.size(), 5);
        QCOMPARE(row[0], c.name);
        // Optional values are compared with plain equality, without the tolerance that QCOMPARE
        // gives to bare doubles, so the copied text has to read back as the identical number. An
        // empty cell matches a missing error or bound.
        QCOMPARE(quenth::read_number(row[1]), std::optional(c.value));
        QCOMPARE(quenth::read_number(row[2]), c.std_error);
        QCOMPARE(quenth::read_number(row[3]), c.ci_low);
        QCOMPARE(quenth::read_number(row[4]), c.ci_high);
    }
}

void TestFitTab::pointsSetAsideOnThePlotAreLeftOut()
{
    FitTab tab;
    PointExclusion *exclusion = tab.window.findChild<PlotPanel *>()->exclusion();
    // The rows are counted from 0 here and from 1 in the report, so this is the report's row 2,
    // the point (4, 0.3).
    exclusion->toggle({1});
    tab.degree->setValue(1);
    tab.fit();
    QCOMPARE(tab.panel->record()->result.used, 4);
    QVERIFY2(tab.report->toPlainText().contains(QLatin1String("row 2: (4.0, 0.3) set aside")),
             qPrintable(tab.report->toPlainText()));
    // Taking the point back is a change of the settings, which the next fit applies.
    exclusion->undoStack()->undo();
    QVERIFY(tab.report->toPlainText().contains(QLatin1String("settings have changed")));
    tab.fit();
    QCOMPARE(tab.panel->record()->result.used, 5);

    // Every point set aside leaves nothing to fit, which is said as such.
    exclusion->toggle({0, 1, 2, 3, 4});
    // The undo above has brought the second point back, so all five go out together. The message
    // has to differ from the one for a table without numbers, since the remedy is a different one.
    tab.fit();
    QVERIFY2(tab.report->toPlainText().startsWith(QLatin1String("Fit failed: no points left")),
             qPrintable(tab.report->toPlainText()));
}

// The write-back changes the user's table, so it must be undone in one step, must leave rows
// without numbers empty, and must be refused as soon as the table is no longer the one that was
// fitted.
void TestFitTab::fittedColumnsAreOneUndoStep()
{
    FitTab tab;
    auto *table = qobject_cast<CleverTableWidget *>(tab.input);
    QVERIFY(table);
    // The call returns a message when it refuses and nothing when it succeeds, so a value here
    // means a refusal and the negated call below a success.
    QVERIFY(tab.panel->addFittedColumns()); // nothing fitted yet
    // y = 1 + 2x with a row of text between, and a point set aside on the plot.
    tab.setPoints({0, 1, 2, 3, 4}, {1.5, 3, 5, 6.5, 9});
    tab.input->item(2, 0)->setText(QStringLiteral("n/a"));
    tab.window.findChild<PlotPanel *>()->exclusion()->toggle({4});
    tab.degree->setValue(1);
    tab.fit();
    // Counted after the edits and the fit, so that the increase by one belongs to the write-back
    // alone, for two columns, their cells and their names.
    const int undoSteps = table->undoStack()->count();

    QVERIFY(!tab.panel->addFittedColumns());
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->undoStack()->count(), undoSteps + 1);
    QCOMPARE(table->columnName(2), QStringLiteral("fitted B"));
    QCOMPARE(table->columnName(3), QStringLiteral("residual B"));
    const fitting::FitResult &fit = tab.panel->record()->result;
    // Row 2 is left out because its x is text. The expected values are computed from the numbers
    // in the table and not from the literals above, and they have to match without tolerance.
    for (int row : {0, 1, 3, 4}) { // the point set aside has its values too
        const double x = *quenth::read_number(table->cellText(row, 0));
        const double y = *quenth::read_number(table->cellText(row, 1));
        QCOMPARE(quenth::read_number(table->cellText(row, 2)), std::optional(fitting::evaluate(fit, x)));
        QCOMPARE(quenth::read_number(table->cellText(row, 3)), std::optional(y - fitting::evaluate(fit, x)));
    }
    QVERIFY(table->cellText(2, 2).isEmpty());
    QVERIFY(table->cellText(2, 3).isEmpty());
    // Writing them is no change of the fit's data.
    QApplication::processEvents();
    QVERIFY(!tab.report->toPlainText().contains(QLatin1String("The table has changed")));

    table->undoStack()->undo();
    // A single undo has to take away both columns together with their names.
    QCOMPARE(table->columnCount(), 2);
    QVERIFY(table->columnName(2).isEmpty());

    // Once the table has changed the rows may no longer be the fit's: refused, nothing written.
    tab.input->item(0, 1)->setText(QStringLiteral("2"));
    const std::optional<QString> refused = tab.panel->addFittedColumns();
    QVERIFY(refused);
    QVERIFY2(refused->contains(QLatin1String("fit again")), qPrintable(*refused));
    QCOMPARE(table->columnCount(), 2);
}

// The names of the written-back columns are the table's, like those of a loaded file: the column
// choosers list them, a data set and the report name them, and a save writes them into the
// header, from which a load gives them back.
void TestFitTab::fittedColumnsKeepTheirNames_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: the form's example table
    QTest::addColumn<QStringList>("names"); // of the four columns after the write-back

    QTest::newRow("typed into the table")
        << QByteArray() << QStringList{QString(), QString(), QStringLiteral("fitted B"), QStringLiteral("residual B")};
    QTest::newRow("file with a header") << QByteArrayLiteral("dose,effect\n0,1.5\n1,3\n2,5\n3,6.5\n4,9\n")
                                        << QStringList{QStringLiteral("dose"), QStringLiteral("effect"),
                                                       QStringLiteral("fitted effect"),
                                                       QStringLiteral("residual effect")};
}

// Follows the names through every place that holds them: the choosers, the data set, the report,
// the saved file and the table loaded from it. Each step works on the state left by the one
// before.
void TestFitTab::fittedColumnsKeepTheirNames()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    FitTab tab;
    auto *data = tab.window.findChild<DataPanel *>();
    QTemporaryDir dir;
    if (!file.isEmpty()) {
        const QString path = dir.filePath(QStringLiteral("effect.csv"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();
        QCOMPARE(data->loadFile(path), std::nullopt);
    }
    tab.degree->setValue(1);
    tab.fit();
    QVERIFY(tab.panel->record());
    QCOMPARE(tab.panel->addFittedColumns(), std::nullopt);
    QApplication::processEvents(); // the choosers follow the columns once the step is complete

    const auto chooserTexts = [](const QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    // The expected entries are made by the panel's own chooserText(), so this checks which names
    // reach the boxes and in what order, not how an entry is worded.
    QStringList listed;
    for (int column = 0; column < names.size(); ++column)
        listed << DataPanel::chooserText(column, names.at(column));
    auto *yChooser = tab.child<QComboBox>("yDataBox");
    QCOMPARE(chooserTexts(tab.child<QComboBox>("xDataBox")), listed);
    QCOMPARE(chooserTexts(yChooser), listed);

    // Fitting the residuals: the data set and the report name the column.
    yChooser->setCurrentIndex(3);
    // Entry 3 is column D, the residuals.
    QCOMPARE(data->dataSet().y_column.name(), names.at(3));
    tab.fit();
    QVERIFY2(tab.report->toPlainText().contains(QStringLiteral("y = D · ") + names.at(3)),
             qPrintable(tab.report->toPlainText()));

    const QString saved = dir.filePath(QStringLiteral("with fit.csv"));
    QCOMPARE(data->saveFile(saved), std::nullopt);
    // Read with the library and not with the panel, so the header is checked as it stands in the
    // file, apart from anything the window still remembers.
    const dataio::ReadResult written = dataio::readFile(saved);
    QVERIFY(written);
    QCOMPARE(written->header, names);

    const QString other = dir.filePath(QStringLiteral("other.csv"));
    QFile between(other);
    QVERIFY(between.open(QIODevice::WriteOnly) && between.write("t,u,v\n1,2,3\n") > 0);
    between.close();
    QCOMPARE(data->loadFile(other), std::nullopt); // another table between
    QCOMPARE(data->loadFile(saved), std::nullopt);
    QCOMPARE(data->header(), names);
    QApplication::processEvents();
    QCOMPARE(chooserTexts(yChooser), listed);
}

void TestFitTab::libraryModelFillsTheExpression()
{
    FitTab tab;
    // The menu has to list the models in the order of the library, because this test and
    // libraryStartsFindTheAnswer() pick an action by the model's index.
    const QList<QAction *> actions = tab.window.findChild<QMenu *>(QStringLiteral("modelLibraryMenu"))->actions();
    QCOMPARE(actions.size(), qsizetype(tamsel::app::modelLibrary().size()));
    const tamsel::app::LibraryModel &logistic = tamsel::app::modelLibrary()[2];
    QVERIFY(actions[2]->text().startsWith(logistic.name()));
    actions[2]->trigger();
    // The numbering of ModelKind has to agree with the positions in the function type box.
    QCOMPARE(tab.model->currentIndex(), int(fitting::ModelKind::Custom));
    QCOMPARE(tab.expression->text(), logistic.expression);
}

void TestFitTab::comparisonRanksTheChosenModels()
{
    FitTab tab;
    const Values x = range(0.5, 6, 30);
    Values y = modelValues(0, {1, -0.5, 0.25}, x);
    // A small ripple of at most 0.01, the same in every run. Without it the quadratic would leave
    // residuals of rounding size only, and a criterion that rests on their logarithm would say
    // little. With it the quadratic is still far better than the line or the logarithm.
    for (qsizetype i = 0; i < y.size(); ++i)
        y[i] += 0.01 * std::sin(7.0 * i);
    tab.setPoints(x, y);
    tab.expression->setText(QStringLiteral("a*x^b+c"));
    tab.child<QToolButton>("compareModelsBtn")->click();
    // The dialog is looked up right after the click, so opening it must not block: a dialog with
    // its own event loop would hold the test at the click.
    auto *dialog = tab.window.findChild<ModelComparisonDialog *>();
    QVERIFY(dialog);
    // The tab's own expression is offered first.
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("candidateList"));
    QCOMPARE(list->item(0)->text(), QStringLiteral("custom y = a*x^b+c"));
    dialog->choose({QStringLiteral("polynomial of degree 1"), QStringLiteral("polynomial of degree 2"),
                    QStringLiteral("logarithmic y = a + b·ln x")});

    // Created before the button is pressed, for the same reason as in FitTab::fit().
    QSignalSpy finished(tab.panel, &FitPanel::comparisonFinished);
    dialog->findChild<QPushButton *>(QStringLiteral("compareBtn"))->click();
    QVERIFY(finished.wait(20000));
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("comparisonTable"));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("polynomial of degree 2"));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("AICc"));

    // The chosen row is taken over into the fit tab.
    tab.degree->setValue(5);
    // Degree and type are moved away from the winner's settings first, so that the checks at the
    // end can pass only if the dialog has written both back.
    tab.model->setCurrentIndex(3);
    table->setCurrentCell(0, 1);
    dialog->findChild<QPushButton *>(QStringLiteral("useModelBtn"))->click();
    QCOMPARE(tab.model->currentIndex(), 0);
    QCOMPARE(tab.degree->value(), 2);
}

void TestFitTab::sigmaColumnIsCheckedAndNamed()
{
    FitTab tab;
    tab.setPoints(exampleX, exampleY);
    tab.input->setColumnCount(3);
    const Values sigma{0.1, 0.1, 0.3, 0.1, 0.5};
    // The fourth σ is zero and the others are valid, so the refusal has to name exactly that row.
    for (int row = 0; row < 5; ++row)
        tab.input->setItem(row, 2, new CleverTableWidgetItem(row == 3 ? QStringLiteral("0") : QStringLiteral("0.1")));
    // The choosers have to learn of the third column before it can be selected below.
    tab.window.findChild<DataPanel *>()->refresh();
    auto *sigmaBox = tab.child<QComboBox>("sigmaDataBox");
    QCOMPARE(sigmaBox->count(), 4); // none and three columns
    sigmaBox->setCurrentIndex(3);
    tab.fit();
    // A σ of zero is refused with its row, never dropped in silence.
    QVERIFY2(tab.report->toPlainText().startsWith(QStringLiteral("Fit failed: row 4: σ (column C) is 0")),
             qPrintable(tab.report->toPlainText()));
    QVERIFY(!tab.panel->record());

    // Replaces all five values, the zero included, with the unequal ones that the engine is given
    // further down.
    for (int row = 0; row < 5; ++row)
        tab.input->item(row, 2)->setText(quenth::shortest_number_text(sigma[row]));
    tab.fit();
    QVERIFY(tab.panel->record());
    const QString report = tab.report->toPlainText();
    QVERIFY2(report.contains(QStringLiteral("σ = C (absolute)")), qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("weighted by σ")));
    // The weighted fit, as the engine makes it from the same numbers.
    fitting::FitRequest request;
    request.sigma = toVector(sigma);
    const auto engine = fitting::fit(request, toVector(exampleX), toVector(exampleY));
    QVERIFY(engine.ok());
    // The coefficients are compared as bare doubles, with QCOMPARE's small tolerance, whereas the
    // standard errors are optional values and have to be equal. The σ values are taken as
    // absolute, so the errors must not be rescaled by the scatter of the points.
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(tab.value(k + 1), engine->coefficients[std::size_t(k)].value);
        QCOMPARE(tab.panel->record()->result.coefficients[std::size_t(k)].std_error,
                 engine->coefficients[std::size_t(k)].std_error);
    }
    // Without the σ column the fit on show is no longer that of the chosen data.
    sigmaBox->setCurrentIndex(0);
    QTRY_VERIFY(tab.report->toPlainText().contains(QLatin1String("The data have changed since this fit")));
}

void TestFitTab::parameterTableWritesTheSettingsBack()
{
    FitTab tab;
    const Values x = range(0, 6, 25);
    // None of the kinds in modelValue() is a decay with an offset, so this call only creates the
    // items, and the loop overwrites the y column with 2·exp(-0.7x) + 0.5.
    tab.setPoints(x, modelValues(0, {0, 0, 0}, x)); // replaced below
    for (int row = 0; row < int(x.size()); ++row)
        tab.input->item(row, 1)->setText(quenth::shortest_number_text(2 * std::exp(-0.7 * x[row]) + 0.5));
    auto *parameters = tab.child<QToolButton>("parametersBtn");
    QVERIFY(!parameters->isEnabled()); // a polynomial has no parameter table
    tab.model->setCurrentIndex(5);
    QVERIFY(parameters->isEnabled());
    // The part after the semicolon gives b a start of 0.5 and the bounds 0 and 2. These have to
    // appear in row 1 of the dialog's table, with the start in column 1 and the bounds in columns
    // 2 and 3.
    tab.expression->setText(QStringLiteral("a*exp(-b*x)+c; b=0.5 [0, 2]"));

    parameters->click();
    auto *dialog = tab.window.findChild<ParameterDialog *>();
    QVERIFY(dialog);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("parameterTable"));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("b"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("0.5"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("0.0"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("2.0"));
    // c fixed at its true value, a given a start.
    table->item(2, 1)->setText(QStringLiteral("0.5"));
    // Column 4 holds the tick that fixes a parameter. A fixed c takes the 0.5 from the start
    // column as its value, so only a and b are left to the fit.
    table->item(2, 4)->setCheckState(Qt::Checked);
    table->item(0, 1)->setText(QStringLiteral("1"));
    dialog->findChild<QPushButton *>(QStringLiteral("okBtn"))->click();

    // The settings go back after the expression, in the syntax the fit reads.
    const QString text = tab.expression->text();
    const auto parsed = fitting::parseModelText(text);
    QVERIFY2(parsed.ok(), qPrintable(text));
    // The parser separates the settings from the formula again, so the formula itself must come
    // back unchanged, with one entry for each of the three parameters.
    QCOMPARE(parsed->expression, QStringLiteral("a*exp(-b*x)+c"));
    QCOMPARE(parsed->parameters.size(), std::size_t(3));
    tab.fit();
    const fitting::FitResult &fit = tab.panel->record()->result;
    QCOMPARE(fit.coefficients[2].name, QStringLiteral("c"));
    QVERIFY(fit.coefficients[2].fixed);
    QCOMPARE(fit.coefficients[2].value, 0.5);
    QVERIFY(relativeDifference(fit.coefficients[0].value, 2) <= 1e-9);
    QVERIFY(relativeDifference(fit.coefficients[1].value, 0.7) <= 1e-9);
}

// Each row gives the true coefficients in the order in which the model reports them, and the range
// of x on which the 120 points are laid.
void TestFitTab::libraryStartsFindTheAnswer_data()
{
    QTest::addColumn<int>("model"); // index in the library
    QTest::addColumn<Values>("truth");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // Scales far from 1, where a search without the data's scale is easily lost.
    QTest::newRow("narrow Gaussian far from 0") << 0 << Values{-2e-3, 5e4, 12} << 4.99e4 << 5.01e4;
    QTest::newRow("Lorentzian") << 1 << Values{10, -2, 0.5} << -6.0 << 2.0;
    QTest::newRow("slow logistic") << 2 << Values{120, -0.05, 300} << 0.0 << 600.0;
    QTest::newRow("Michaelis-Menten in micromolar") << 3 << Values{2.5e-6, 350} << 10.0 << 5000.0;
    QTest::newRow("slow decay on an offset") << 4 << Values{-300, 2e-4, 1000} << 0.0 << 20000.0;
    QTest::newRow("damped sine") << 5 << Values{2, 0.3, 4, 0.5} << 0.0 << 8.0;
    // Exchanging the two terms would describe the same curve, yet the coefficients are compared by
    // position. The starting values therefore have to lead to the fast term first, with amplitude
    // 3 and rate 2.
    QTest::newRow("two exponentials") << 6 << Values{3, 2, 1, 0.1} << 0.0 << 20.0;
}

void TestFitTab::libraryStartsFindTheAnswer()
{
    QFETCH(int, model);
    QFETCH(Values, truth);
    QFETCH(double, from);
    QFETCH(double, to);

    const tamsel::app::LibraryModel &library = tamsel::app::modelLibrary()[std::size_t(model)];
    // Computes each model from its formula in plain C++, apart from the expression text in the
    // library, so a slip in that text would show as wrong coefficients.
    const auto value = [&](double x) {
        // The distance from the centre, used by the Gaussian and the Lorentzian only. For the
        // other models the second coefficient is no position, and the value is ignored.
        const double u = (x - truth.value(1));
        switch (library.id) {
        case tamsel::app::LibraryModel::Id::Gaussian:
            return truth[0] * std::exp(-u * u / (2 * truth[2] * truth[2]));
        case tamsel::app::LibraryModel::Id::Lorentzian:
            return truth[0] / (1 + (u / truth[2]) * (u / truth[2]));
        case tamsel::app::LibraryModel::Id::Logistic:
            return truth[0] / (1 + std::exp(-truth[1] * (x - truth[2])));
        case tamsel::app::LibraryModel::Id::MichaelisMenten:
            return truth[0] * x / (truth[1] + x);
        case tamsel::app::LibraryModel::Id::ExponentialDecay:
            return truth[0] * std::exp(-truth[1] * x) + truth[2];
        case tamsel::app::LibraryModel::Id::DampedSine:
            return truth[0] * std::exp(-truth[1] * x) * std::sin(truth[2] * x + truth[3]);
        case tamsel::app::LibraryModel::Id::TwoExponential:
            return truth[0] * std::exp(-truth[1] * x) + truth[2] * std::exp(-truth[3] * x);
        }
        // Reached only for an id that the switch does not list. A model added to the library needs
        // its formula here as well as a row of data.
        return 0.0;
    };
    FitTab tab;
    const Values x = range(from, to, 120);
    Values y;
    for (double v : x)
        y.append(value(v));
    tab.setPoints(x, y);
    tab.window.findChild<QMenu *>(QStringLiteral("modelLibraryMenu"))->actions()[model]->trigger();
    tab.fit();

    const std::shared_ptr<const tamsel::app::FitRecord> record = tab.panel->record();
    QVERIFY2(record, qPrintable(tab.report->toPlainText()));
    // Being close to the truth is not enough: the engine must not call the result doubtful either,
    // or the user would be shown a warning on a good fit.
    QVERIFY2(!record->result.doubtful(), qPrintable(tab.report->toPlainText()));
    for (std::size_t k = 0; k < truth.size(); ++k)
        QVERIFY2(relativeDifference(record->result.coefficients[k].value, truth[qsizetype(k)]) <= 1e-6,
                 qPrintable(record->result.coefficients[k].name + QLatin1String(" = ")
                            + quenth::shortest_number_text(record->result.coefficients[k].value)));
}

void TestFitTab::reportExportsAfterAFit()
{
    FitTab tab;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fit.json"));
    auto *exportButton = tab.child<QToolButton>("exportReportBtn");
    QVERIFY(!exportButton->isEnabled());
    // As with the write-back, a returned message means a refusal. Before the first fit there is
    // nothing to export, and the refusal must not leave an empty file behind, which the next line
    // checks.
    QVERIFY(tab.panel->exportReport(path, FitPanel::ReportFormat::Json));
    QVERIFY(!QFile::exists(path));

    tab.fit();
    QVERIFY(exportButton->isEnabled());
    QVERIFY(!tab.panel->exportReport(path, FitPanel::ReportFormat::Json));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray coefficients = root[QLatin1String("coefficients")].toArray();
    QCOMPARE(coefficients.size(), 3);
    // The index 2 is the square's coefficient. The file has to hold the number itself and not the
    // rounded text of the output controls.
    QCOMPARE(coefficients[2][QLatin1String("value")].toDouble(), tab.panel->record()->result.coefficients[2].value);
}

void TestFitTab::doubtfulFitIsShownAsAWarning_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("banner");
    QTest::newRow("English") << false << QStringLiteral("Doubtful fit:");
    QTest::newRow("Chinese") << true << QStringLiteral("拟合结果存疑：");
}

void TestFitTab::doubtfulFitIsShownAsAWarning()
{
    QFETCH(bool, chinese);
    QFETCH(QString, banner);

    FitTab tab;
    // Set up before the language is switched, so the translators are removed even if the switch or
    // a later check ends the test early.
    const SourceLanguageAtExit restore;
    if (chinese)
        QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::Chinese));
    // Only the product a*b is determined by the data: a fit that must not look sound.
    const Values x = range(0, 4, 9);
    // The points lie on y = 3x, so every pair with a·b = 3 fits them equally well. The fit
    // succeeds and leaves a record, but neither coefficient means anything alone.
    tab.setPoints(x, modelValues(0, {0, 3}, x));
    tab.model->setCurrentIndex(5);
    tab.expression->setText(QStringLiteral("a*b*x"));
    tab.fit();

    const std::shared_ptr<const tamsel::app::FitRecord> record = tab.panel->record();
    QVERIFY(record);
    QVERIFY(record->result.doubtful());
    const QString report = tab.report->toPlainText();
    // The expected texts are asked for after the language was switched, so they come in the
    // language in force, like those in the report.
    const QString warning = fitting::warningText(record->result.warnings.front());
    const QString advice = fitting::adviceText(record->result.warnings.front().doubt);
    // The doubt comes before the numbers, with what to try, in the language in force.
    QVERIFY2(report.startsWith(banner), qPrintable(report));
    QVERIFY(report.indexOf(warning) >= 0);
    const fitting::NumberStyle style{tab.decimals->value(), tab.scientific->isChecked()};
    // The warning has to stand before the equation, so that nobody copies the numbers without
    // having passed it.
    QVERIFY(report.indexOf(warning) < report.indexOf(shownEquation(record->result, style)));
    QVERIFY2(report.contains(advice), qPrintable(report));
    // Since the expected text comes from the same function as the report's, both could be left in
    // English and still agree. The English word is looked for to rule that out.
    if (chinese)
        QVERIFY2(!warning.contains(QLatin1String("cannot")), qPrintable(warning));
    // The table's numbers carry the doubt too.
    for (int row = 0; row < tab.output->rowCount(); ++row)
        QCOMPARE(tab.output->item(row, 0)->toolTip(), warning);
}

void TestFitTab::reportShowsCriteriaAndMatrices()
{
    FitTab tab;
    tab.scientific->setChecked(true);
    tab.fit();
    const auto engine = fitting::fit(fitting::FitRequest{}, toVector(exampleX), toVector(exampleY));
    QVERIFY(engine.ok());
    // The six decimals have to match the form's default, because the test changes only the
    // scientific box.
    const fitting::NumberStyle style{6, true};
    const QString report = tab.report->toPlainText();
    // Each criterion must be present before it is formatted, and the label and the number are
    // looked for as one piece, so a value under the wrong label does not pass.
    for (const auto &[label, value] : {std::pair{"AIC=", engine->aic}, std::pair{"BIC=", engine->bic},
                                       std::pair{"log-likelihood=", engine->log_likelihood}}) {
        QVERIFY(value);
        QVERIFY2(report.contains(QLatin1String(label) + fitting::formatNumber(*value, style)), qPrintable(report));
    }
    // Five points leave too few for the small-sample correction of three coefficients.
    QVERIFY(!engine->aicc);
    // The usual correction divides by n - k - 1, which is 5 - 4 - 1 = 0 when the error variance is
    // counted along with the three coefficients. The report then says n/a and prints no number.
    QVERIFY(report.contains(QLatin1String("AICc=n/a")));
    QVERIFY(report.contains(QLatin1String("how the fit ended: ") + fitting::convergenceText(engine->convergence)));
    QVERIFY(report.contains(QLatin1String("correlations of the coefficients")));
    // Correlations lie between -1 and 1 and are shown with three plain decimals whatever the
    // output controls say, while the covariances follow the chosen format.
    QVERIFY(report.contains(fitting::formatNumber(engine->correlation(0, 1), fitting::NumberStyle{3, false})));
    QVERIFY(report.contains(QLatin1String("covariance of the coefficients")));
    QVERIFY(report.contains(fitting::formatNumber(engine->covariance(2, 2), style)));
}

void TestFitTab::exponentialTypesAreToldApart_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("exponential");
    QTest::addColumn<QString>("ofABase");
    QTest::newRow("Chinese") << false << QStringLiteral("指数 a·eᵇˣ") << QStringLiteral("指数 a·bˣ");
    QTest::newRow("English") << true << QStringLiteral("Exponential a·eᵇˣ") << QStringLiteral("Exponential a·bˣ");
}

// The two exponential types have to differ in their visible names, in either language and after
// the form has been translated again at run time.
void TestFitTab::exponentialTypesAreToldApart()
{
    QFETCH(bool, english);
    QFETCH(QString, exponential);
    QFETCH(QString, ofABase);

    FitTab tab;
    const SourceLanguageAtExit restore;
    using tamsel::app::Language;
    // Into the other language and back: the labels follow every retranslation of the form.
    QVERIFY(tamsel::app::setLanguage(*qApp, english ? Language::Chinese : Language::English));
    QVERIFY(tamsel::app::setLanguage(*qApp, english ? Language::English : Language::Chinese));
    // Retried because the labels may follow the change of language only once events are processed.
    // When this one is right, the other entries are expected to be right too and are checked at
    // once.
    QTRY_COMPARE(tab.model->itemText(1), exponential);
    QCOMPARE(tab.model->itemText(2), ofABase);
    // The expected name is looked up through the translators in force, so it follows the language
    // of the row without being written out twice.
    QCOMPARE(tab.model->itemText(0), QCoreApplication::translate("Widget", "多项式"));
}

// Creates the application object that the widgets and the clipboard need, and runs the slots. The
// moc output is included after it because the class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_MAIN(TestFitTab)
#include "tst_fittab.moc"
