#pragma once

// Helpers shared by the expression component's suites.

#include <quenth/quenth.h>

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

// `piece` written `times` times, for long and deeply nested input.
inline QString repeated(QStringView piece, qsizetype times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The message of a failed result, or a note that it did not fail.
template <typename T>
QString messageOf(const quenth::Expected<T> &result)
{
    return result ? QStringLiteral("<no failure>") : result.error().message;
}

// The variables most model suites compile with.
inline const QStringList xab{QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b")};

// A program the suite knows to be valid; a failure to compile is a fault of the suite itself.
inline quenth::Program compiled(const QString &text, const QStringList &variables)
{
    quenth::Expected<quenth::Program> program = quenth::Program::compile(text, variables);
    if (!program)
        qFatal("cannot compile %s: %s", qPrintable(text), qPrintable(program.error().message));
    return std::move(program).value();
}

// Central difference of the unchecked evaluation in variable `index`.
inline double centralDifference(const quenth::Program &program, std::vector<double> values, std::size_t index)
{
    const double h = 1e-6 * std::max(1.0, std::fabs(values[index]));
    const double at = values[index];
    values[index] = at + h;
    const double up = program.evaluateUnchecked(values);
    values[index] = at - h;
    const double down = program.evaluateUnchecked(values);
    return (up - down) / (2 * h);
}

// Every derivative of `program` (compiled over xab) at `values`: it evaluates, agrees with the
// central difference, gives the same unchecked, and its text is an expression of the same
// language with the same value.
inline void verifyDerivatives(const quenth::Program &program, const std::vector<double> &values)
{
    for (qsizetype i = 0; i < xab.size(); ++i) {
        const quenth::Program derivative = program.derivative(i);
        const quenth::Expected<double> exact = derivative.evaluate(values);
        QVERIFY2(
            exact.ok(),
            qPrintable(xab[i] + QLatin1String(": ") + messageOf(exact) + QLatin1String(" in ") + derivative.text()));
        const double numeric = centralDifference(program, values, std::size_t(i));
        QVERIFY2(std::fabs(*exact - numeric) <= 1e-6 * std::max(1.0, std::fabs(numeric)),
                 qPrintable(xab[i] + QLatin1String(": ") + derivative.text() + QLatin1String(" gives ")
                            + QString::number(*exact, 'g', 17) + QLatin1String(", finite difference ")
                            + QString::number(numeric, 'g', 17)));
        QCOMPARE(derivative.evaluateUnchecked(values), *exact);
        const quenth::Program reread = compiled(derivative.text(), xab);
        QCOMPARE(reread.evaluateUnchecked(values), *exact);
    }
}
