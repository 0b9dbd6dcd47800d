#pragma once

#include <smartgrid/sheetcore_export.h>
#include <smartgrid/sheetgraph.h>

#include <QString>
#include <QStringView>

#include <vector>

namespace smartgrid {

// Cell contents as the undo history keeps them: for each cell its position, what kind of cell it
// is and its raw text, every text in one shared buffer. A record costs 16 bytes and two per
// character, where the item it stands for costs several hundred: a step that replaced a table of
// a million cells keeps the old cells at a tenth of the memory they took in the table.
class SHEETCORE_EXPORT CellRecords {
public:
    // A position without an item; a plain QTableWidgetItem of the host's; a formula cell; one of
    // the table's lean cells (a raw text without a formula).
    enum class Kind : quint8 { Empty, PlainItem, FormulaCell, LeanCell };

    struct Record {
        CellKey key;
        Kind kind;
        QStringView text; // valid while the records are neither changed nor destroyed
    };

    void append(CellKey key, Kind kind, QStringView text);
    // Appends all of `other`'s records, in their order.
    void append(const CellRecords &other);
    qsizetype size() const noexcept { return qsizetype(m_keys.size()); }
    bool isEmpty() const noexcept { return m_keys.empty(); }
    Record at(qsizetype i) const;
    void clear();
    // Gives back the room kept for further records.
    void squeeze();
    // The heap memory the records hold, in bytes.
    qsizetype memoryUse() const;

private:
    static constexpr int kindShift = 56;
    std::vector<CellKey> m_keys;
    std::vector<quint64> m_ends; // where each text ends in m_text, and the kind in the top bits
    QString m_text;
};

} // namespace smartgrid
