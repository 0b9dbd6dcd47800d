#pragma once

// The undo steps of a CleverTableWidget, private to smartgrid: edits of some cells, a load that
// replaces the whole table, columns appended in one pass, and inserted or removed rows and
// columns.

#include "tablesheet_p.h"

#include <dataio/delimitedtext.h>

#include <QUndoCommand>

#include <variant>

// One user action on some cells: their records before and after, the table's size and the column
// names before and after.
class CellsCommand final : public QUndoCommand {
public:
    // A run of steps that only grow the table (moving past its edge) merges into one.
    static constexpr int growthId = 1;

    CellsCommand(CleverTableWidget *table, const QString &text, TableSize before, TableSize after,
                 CellRecords cellsBefore, CellRecords cellsAfter)
        : QUndoCommand(text), m_table(table), m_size_before(before), m_size_after(after),
          m_cells_before(std::move(cellsBefore)), m_cells_after(std::move(cellsAfter)),
          m_names_before(table->m_sheet->columnNames), m_names_after(m_names_before)
    {
        m_cells_before.squeeze();
        m_cells_after.squeeze();
    }

    void setNamesAfter(const QStringList &names) { m_names_after = names; }
    void markAsGrowth() { m_growth = true; }

    int id() const override { return m_growth ? growthId : -1; }

    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const CellsCommand *>(other);
        if (!next->m_growth || next->m_size_before != m_size_after)
            return false;
        m_size_after = next->m_size_after;
        return true;
    }

    void redo() override { apply(m_cells_after, m_size_after, m_names_after); }
    void undo() override { apply(m_cells_before, m_size_before, m_names_before); }

private:
    void apply(const CellRecords &cells, TableSize size, const QStringList &names)
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        // Room for every written cell first, the final size last: growing adds the cells' rows and
        // columns, shrinking drops them only after the cells are written.
        const TableSize room{std::max(sheet.size().rows, size.rows), std::max(sheet.size().columns, size.columns)};
        {
            const ScopedCount<int> batch(sheet.batchDepth);
            sheet.writeRecords(cells, room, false);
            sheet.resize(size);
            sheet.setNames(names);
        }
        sheet.flush();
    }

    CleverTableWidget *m_table;
    TableSize m_size_before;
    TableSize m_size_after;
    CellRecords m_cells_before;
    CellRecords m_cells_after;
    QStringList m_names_before;
    QStringList m_names_after;
    bool m_growth = false;
};

// A load: the whole table replaced. The step keeps only the side that is not in the table: the
// table before while the load is done, the loaded table while it is undone, each as compact
// records, so that undoing a load gives the memory of its cells back.
class LoadCommand final : public QUndoCommand {
public:
    using Prepared = std::unique_ptr<CleverTableWidget::PreparedCells::Data>;
    using Loaded = std::variant<std::monostate, QList<QStringList>, dataio::CellRows, Prepared>;

    LoadCommand(CleverTableWidget *table, const QString &text, Loaded loaded, TableSize size, QStringList names)
        : QUndoCommand(text), m_table(table), m_loaded(std::move(loaded)), m_size_loaded(size),
          m_names_loaded(std::move(names))
    {}

    void redo() override
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        keepTable(m_other, m_size_other, m_names_other);
        // The first time from what the caller handed over, which goes once the cells hold it;
        // afterwards from the records undo kept.
        Loaded loaded = std::exchange(m_loaded, std::monostate());
        if (const auto *rows = std::get_if<QList<QStringList>>(&loaded)) {
            sheet.writeCells(m_size_loaded, RowsSource{*rows}, true);
        } else if (const auto *cellRows = std::get_if<dataio::CellRows>(&loaded)) {
            sheet.writeCells(m_size_loaded, CellRowsSource{*cellRows}, true);
        } else if (const auto *prepared = std::get_if<Prepared>(&loaded)) {
            sheet.writeCells(m_size_loaded, PreparedSource{(*prepared)->chunks, (*prepared)->size.rows}, true);
        } else {
            sheet.writeRecords(m_loaded_records, m_size_loaded, true);
            m_loaded_records = CellRecords();
        }
        loaded = std::monostate();
        sheet.setNames(m_names_loaded);
        releaseFreeMemory(m_other.size());
    }

    void undo() override
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        keepTable(m_loaded_records, m_size_loaded, m_names_loaded);
        sheet.writeRecords(m_other, m_size_other, true);
        sheet.setNames(m_names_other);
        m_other = CellRecords();
        releaseFreeMemory(m_loaded_records.size());
    }

private:
    void keepTable(CellRecords &records, TableSize &size, QStringList &names)
    {
        const CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        records = sheet.snapshot();
        size = sheet.size();
        names = sheet.columnNames;
    }

    CleverTableWidget *m_table;
    Loaded m_loaded; // until the first redo
    CellRecords m_loaded_records;
    TableSize m_size_loaded;
    QStringList m_names_loaded;
    CellRecords m_other;
    TableSize m_size_other;
    QStringList m_names_other;
};

// Columns added after the last one, filled in one pass (computed columns written back). Like a
// load, the step keeps only the side that is not in the table: nothing while it is done (undo
// takes the columns away), the added cells as compact records while it is undone.
class AppendColumnsCommand final : public QUndoCommand {
public:
    AppendColumnsCommand(CleverTableWidget *table, const QString &text, const dataio::CellRows &columns,
                         TableSize after, QStringList namesAfter)
        : QUndoCommand(text), m_table(table), m_columns(&columns), m_size_before(table->m_sheet->size()),
          m_size_after(after), m_names_before(table->m_sheet->columnNames), m_names_after(std::move(namesAfter))
    {}

    void redo() override
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        // The first time from the caller's rows, which live until push() returns; afterwards from
        // the records undo kept.
        if (const dataio::CellRows *columns = std::exchange(m_columns, nullptr))
            sheet.writeCells(m_size_after, ShiftedSource{CellRowsSource{*columns}, m_size_before.columns}, false, true);
        else
            sheet.writeRecords(m_added, m_size_after, false, true);
        m_added = CellRecords();
        sheet.setNames(m_names_after);
    }

    void undo() override
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        m_added = CellRecords();
        for (int r = 0; r < m_size_after.rows; ++r) {
            for (int c = m_size_before.columns; c < m_size_after.columns; ++c) {
                if (m_table->item(r, c))
                    sheet.record(m_added, r, c);
            }
        }
        m_added.squeeze();
        {
            const ScopedCount<int> batch(sheet.batchDepth);
            sheet.resize(m_size_before);
            sheet.setNames(m_names_before);
        }
        sheet.flush();
        releaseFreeMemory(m_added.size());
    }

private:
    CleverTableWidget *m_table;
    const dataio::CellRows *m_columns; // until the first redo
    CellRecords m_added;
    TableSize m_size_before;
    TableSize m_size_after;
    QStringList m_names_before;
    QStringList m_names_after;
};

// Rows or columns inserted or removed; a removal keeps the removed cells and names.
class LinesCommand final : public QUndoCommand {
public:
    LinesCommand(CleverTableWidget *table, const QString &text, Qt::Orientation orientation, int first, int count,
                 bool insert)
        : QUndoCommand(text), m_table(table), m_orientation(orientation), m_first(first), m_count(count),
          m_insert(insert)
    {}

    void redo() override
    {
        if (m_insert)
            insertLines();
        else
            removeLines();
    }

    void undo() override
    {
        if (m_insert) {
            removeLines();
            m_removed = CellRecords();
            m_removed_names.clear();
            return;
        }
        insertLines();
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        sheet.writeRecords(m_removed, sheet.size(), false);
        QStringList names = sheet.columnNames;
        for (qsizetype i = 0; i < m_removed_names.size(); ++i) {
            const qsizetype at = m_first + i;
            while (names.size() <= at)
                names.append(QString());
            names[at] = m_removed_names[i];
        }
        while (!names.isEmpty() && names.last().isEmpty())
            names.removeLast();
        sheet.setNames(names);
        m_removed = CellRecords();
        m_removed_names.clear();
    }

private:
    bool vertical() const { return m_orientation == Qt::Vertical; }

    void insertLines()
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        {
            const ScopedCount<int> batch(sheet.batchDepth);
            if (vertical()) {
                for (int i = 0; i < m_count; ++i)
                    m_table->insertRow(m_first);
            } else {
                sheet.insertColumnsAt(m_first, m_count);
            }
        }
        sheet.flush();
    }

    void removeLines()
    {
        CleverTableWidget::Sheet &sheet = *m_table->m_sheet;
        // What goes, kept for undo, with positions as they are now.
        m_removed = CellRecords();
        const int rows = vertical() ? m_first + m_count : m_table->rowCount();
        const int columns = vertical() ? m_table->columnCount() : m_first + m_count;
        for (int r = vertical() ? m_first : 0; r < rows; ++r) {
            for (int c = vertical() ? 0 : m_first; c < columns; ++c) {
                if (m_table->item(r, c))
                    sheet.record(m_removed, r, c);
            }
        }
        m_removed.squeeze();
        m_removed_names.clear();
        if (!vertical())
            m_removed_names = sheet.columnNames.mid(m_first, m_count);
        {
            const ScopedCount<int> batch(sheet.batchDepth);
            if (vertical()) {
                for (int i = 0; i < m_count; ++i)
                    m_table->removeRow(m_first);
            } else {
                sheet.removeColumnsAt(m_first, m_count);
            }
        }
        sheet.flush();
    }

    CleverTableWidget *m_table;
    Qt::Orientation m_orientation;
    int m_first;
    int m_count;
    bool m_insert;
    CellRecords m_removed;
    QStringList m_removed_names;
};
