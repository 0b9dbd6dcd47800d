#pragma once

// The invariants that the fuzz targets enforce, shared with the regression suite that replays
// the kept inputs. Each check returns an empty text when every invariant holds for the input,
// and otherwise a description of the first one that broke.

#include <QByteArrayView>
#include <QString>

class QTableWidget;

namespace hardening {

// Parsing, evaluation and number texts for an arbitrary text (and, from its first bytes, an
// arbitrary double and precision).
QString checkExpressionInput(QByteArrayView data);

// A formula cell in `table` (3 x 3, fed afresh from the input): cell texts, formula, number
// format and reference offsets. Needs a QApplication.
QString checkCellInput(QTableWidget &table, QByteArrayView data);

// label2index / index2label on an arbitrary label and an arbitrary index.
QString checkLabelInput(QByteArrayView data);

// Sends qDebug output nowhere (formula evaluation traces every run); warnings still pass.
void silenceDebugOutput();

} // namespace hardening
