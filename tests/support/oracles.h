#pragma once

// Reference models for the hardening checks of the number texts, the cell labels and the formula
// cell. They are written apart from the code they judge and share none of it: the number syntax
// is a regular expression over a normalised text, the number texts come from the C library under
// the "C" locale (acceptable in checks, never in the product), the labels are read code point by
// code point with 64-bit arithmetic.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <string>

class QTableWidget;

namespace hardening {

// --- numbers --------------------------------------------------------------------------------

// True for the code points with the Unicode White_Space property.
bool isUnicodeWhiteSpace(char32_t c);

// If `text` is a number by the cell number syntax, the same number as plain ASCII without
// underscores and surrounding white space (ready for strtod); otherwise nothing.
std::optional<std::string> numberSyntaxAscii(QStringView text);

// strtod under the "C" locale of an ASCII text that must be read whole; nothing if it is not.
std::optional<double> cStrtod(const std::string &ascii);

// snprintf("%.*f" or "%.*e") under the "C" locale; "nan" for every not-a-number.
QString cPrintf(double value, int dec, bool sci);

// The shortest text of `value` by the layout rule of formula results (1.0, 0.0001, 1e-05,
// 1.5e+16, -0.0, nan, inf), derived from the C library: the fewest "%.*e" digits that read
// back. Nothing in the rare case where the correctly rounded shortest digits do not read back
// (a value at a power of two), where only the round trip can be judged.
std::optional<QString> cShortestText(double value);

// Empty when `text` is a correct shortest number text of `value`, else what is wrong.
QString judgeShortestText(double value, const QString &text);

bool sameDouble(double a, double b); // bit for bit, every NaN equal to every NaN

// --- cell labels ----------------------------------------------------------------------------

struct LabelReading {
    enum class Kind { NotALabel, TooLarge, Cell };
    Kind kind = Kind::NotALabel;
    qint64 row = 0; // valid for Kind::Cell: -1 .. INT_MAX
    qint64 col = 0; // valid for Kind::Cell: 0 .. INT_MAX
    QString canonical; // upper-case letters and ASCII row number without leading zeros
};

// Reads the label at the start of `label`: ASCII letters, then Unicode decimal digits. A row or
// column that does not fit a 32-bit index is TooLarge.
LabelReading readLabel(QStringView label);

// The label of a cell index with 64-bit arithmetic; nothing for a negative index.
std::optional<QString> labelOf(qint64 row, qint64 col);

// --- formula cell ---------------------------------------------------------------------------

// Replaces each occurrence of `name` as a whole name of an expression (a maximal run of ASCII
// letters, digits and underscores, letter case significant) by `replacement`, except where the
// run is a function name (directly after "." or directly before "(").
QString replaceName(const QString &text, const QString &name, const QString &replacement);

// The expected outcome of evaluating the formula text `text` in the cell at (ownRow, ownCol) of
// `table` (null: no table), given the fields the cell held before. Referenced numbers replace
// whole names only, negative ones in parentheses.
struct FormulaOutcome {
    QString result;
    std::optional<double> value;
    std::optional<QString> formula;
    std::optional<QStringList> args;
};
FormulaOutcome expectedFormula(const QString &text, int ownRow, int ownCol, const QTableWidget *table,
                               const std::optional<QString> &previousFormula,
                               const std::optional<QStringList> &previousArgs);

// The expected text of formulaOffset. A moved index that leaves the 32-bit range keeps its
// reference unchanged. Nothing when the raw text holds a character that case-insensitive
// matching may fold onto an ASCII letter (KELVIN SIGN, LONG S): there the text is not judged.
struct OffsetExpectation {
    bool judged = true;
    std::optional<QString> text;
};
OffsetExpectation expectedOffset(bool isFormula, const std::optional<QStringList> &args, const QString &raw,
                                 qint64 rowOffset, qint64 colOffset);

} // namespace hardening
