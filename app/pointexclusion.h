#pragma once

#include <dataio/dataset.h>

#include <QList>
#include <QObject>

#include <set>

class QUndoStack;

// The table rows the user set aside from the next fit, by clicking points on the plot or drawing
// a band around them; each change is one step of its own undo history.
//
// Rows, not point indices: a row stays set aside while the data set is rebuilt from the table
// (another plot, another choice of σ column) and means the same point to the plot and the fit.
// A fit panel takes the points it fits through apply().
class PointExclusion : public QObject {
    Q_OBJECT
public:
    explicit PointExclusion(QObject *parent = nullptr);
    ~PointExclusion() override;

    // The excluded table rows (0-based), ascending.
    const std::set<qsizetype> &rows() const { return m_rows; }
    bool isExcluded(qsizetype row) const { return m_rows.count(row) > 0; }
    bool isEmpty() const { return m_rows.empty(); }

    // Flips each of the rows between excluded and included, as one undoable step.
    void toggle(const QList<qsizetype> &rows);
    // Includes every row again, as one undoable step; nothing when none is excluded.
    void includeAll();
    // Forgets the rows and their history: the table they were rows of is gone.
    void reset();
    // Keeps the rows on their points when the table gains or loses rows: rows from `first` on move
    // by `count`, removed rows leave the set; the undo history moves along.
    void insertRows(qsizetype first, qsizetype count);
    void removeRows(qsizetype first, qsizetype count);

    QUndoStack *undoStack() const { return m_history; }

    // The data set without the points of excluded rows.
    dataio::DataSet apply(const dataio::DataSet &data) const { return apply(data, m_rows); }
    // The same for a copy of rows() taken on the window's thread, for a fit that reads its data
    // set on a worker while the user may go on excluding points.
    static dataio::DataSet apply(const dataio::DataSet &data, const std::set<qsizetype> &rows);
    // The indices of the points of `data` whose rows are excluded, ascending.
    QList<int> indicesIn(const dataio::DataSet &data) const;

signals:
    void changed();

private:
    friend class ExclusionCommand;
    void setRows(std::set<qsizetype> rows);
    // `rows` with every row moved by `move` (nothing for a row it maps to nothing).
    template <typename Move>
    void moveRows(Move move);

    std::set<qsizetype> m_rows;
    QUndoStack *m_history = nullptr;
};
