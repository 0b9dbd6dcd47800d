/*
 * Turns arbitrary bytes into an expression, compiles it together with its derivatives into one
 * block program and examines the columns that program writes. Bytes that are empty, do not parse,
 * bring too many names or do not compile give an empty result, the same answer as success. Output
 * 0 is the expression and output k + 1 its derivative by variable k, with x as variable 0; the
 * checks on the columns rest on that order.
 */
#include "blockchecks.h"

#include <quenth/quenth.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace hardening {

namespace {

// NaN matches NaN here, which a plain == would deny, and 0.0 matches -0.0.
bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// More parameters only make each run slower without reaching code that fewer do not.
constexpr qsizetype max_parameters = 12;

} // namespace

QString checkBlockInput(QByteArrayView data)
{
    if (data.isEmpty())
        return {};
    const QString text = QString::fromUtf8(data);
    const auto parsed = quenth::parse_expression(text, true);
    if (!parsed || parsed->args.size() > max_parameters)
        return {};
    QStringList variables{QStringLiteral("x")};
    for (const QString &name : parsed->args) {
        if (name != QLatin1String("x"))
            variables << name;
    }
    const auto program = quenth::Program::compile(text, variables);
    if (!program)
        return {};
    std::vector<quenth::Program> outputs{*program};
    for (qsizetype k = 0; k < variables.size(); ++k)
        outputs.push_back(program->derivative(k));
    const auto block = quenth::BlockProgram::compile(outputs, 0);
    if (!block)
        return QStringLiteral("programs over the same variables do not compile together: ") + block.error().message;

    // Slot 0 belongs to x and stays 0.0, since x comes from the points. A byte of 200 gives a
    // parameter of (200 - 128) / 16 = 4.5, so parameters lie between -8 and 7.9375.
    std::vector<double> values(std::size_t(variables.size()), 0.0);
    for (std::size_t k = 1; k < values.size(); ++k)
        values[k] = (double(std::uint8_t(data[qsizetype(k) % data.size()])) - 128.0) / 16.0;
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x{0.0, -0.0, 1.0, -1.0, 1e-310, 709.5, -745.5, 1e300, inf, -inf, std::nan("")};
    for (int i = 0; i < 300; ++i)
        x.push_back(-8.0 + 16.0 * i / 299.0);
    const auto n = qsizetype(x.size());
    const double unwritten = 1.25e-290; // a value no output of these points takes by chance
    std::vector<double> out(outputs.size() * x.size(), unwritten);
    quenth::BlockProgram::Workspace workspace;
    block->evaluate(x, values, out.data(), n, workspace);
    for (qsizetype k = 0; k < block->outputCount(); ++k) {
        const double *column = out.data() + k * n;
        for (qsizetype i = 0; i < n; ++i) {
            if (std::memcmp(&column[i], &unwritten, sizeof unwritten) == 0)
                return QStringLiteral("output %1 left unwritten at point %2").arg(k).arg(i);
        }
        if (!block->variesWithPoint(k)) {
            for (qsizetype i = 1; i < n; ++i) {
                if (!same(column[i], column[0]))
                    return QStringLiteral("output %1 does not depend on x but differs at point %2").arg(k).arg(i);
            }
        }
    }
    if (text.trimmed() == QLatin1String("x")) {
        for (qsizetype i = 0; i < n; ++i) {
            // Column 1 is the derivative by x and must be exactly 1, at the infinite and NaN
            // points too.
            if (!same(out[std::size_t(i)], x[std::size_t(i)]) || out[std::size_t(n + i)] != 1.0)
                return QStringLiteral("x is not itself at point %1").arg(i);
        }
    }
    return {};
}

} // namespace hardening
