/*
 * Keeps a set of excluded table rows beside an undo stack whose commands each hold the whole set
 * before and after one change. Toggling or including all rows pushes a command; the push runs its
 * redo(), which hands the new set to setRows(), and that stores it and emits changed(). Resets and
 * row shifts call setRows() directly and add no undo step. Since commands store row numbers, a
 * table edit must renumber them along with the current set, or a later undo would exclude other
 * points.
 */
#include "pointexclusion.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <charconv>
#include <optional>
#include <utility>

namespace {

QString countText(qsizetype value)
{
    // A 64-bit value needs at most 20 characters with its sign, so the buffer suffices; to_chars
    // writes no terminator, hence the length from end.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, end - buffer);
}

} // namespace

// One change of the set: the rows before and after it.
class ExclusionCommand : public QUndoCommand {
public:
    ExclusionCommand(PointExclusion &owner, std::set<qsizetype> before, std::set<qsizetype> after, const QString &text)
        : QUndoCommand(text), m_owner(owner), m_before(std::move(before)), m_after(std::move(after))
    {}
    void redo() override { m_owner.setRows(m_after); }
    void undo() override { m_owner.setRows(m_before); }
    template <typename Move>
    void moveRows(Move move)
    {
        m_before = move(m_before);
        m_after = move(m_after);
    }

private:
    PointExclusion &m_owner;
    std::set<qsizetype> m_before;
    std::set<qsizetype> m_after;
};

PointExclusion::PointExclusion(QObject *parent) : QObject(parent), m_history(new QUndoStack(this))
{}

PointExclusion::~PointExclusion() = default;

void PointExclusion::setRows(std::set<qsizetype> rows)
{
    // Setting an equal set stays silent, for instance undoing a command whose two sets became
    // equal when its rows were removed.
    if (rows == m_rows)
        return;
    m_rows = std::move(rows);
    emit changed();
}

void PointExclusion::toggle(const QList<qsizetype> &rows)
{
    std::set<qsizetype> after = m_rows;
    qsizetype excluded = 0, included = 0, changed_row = 0;
    for (qsizetype row : rows) {
        if (row < 0)
            continue;
        changed_row = row;
        // A row listed twice flips back; if nothing differs in the end, no step is pushed.
        if (after.erase(row) > 0) {
            ++included;
        } else {
            after.insert(row);
            ++excluded;
        }
    }
    if (after == m_rows)
        return;
    // What the undo and redo buttons say they would undo.
    QString text;
    // Rows are 0-based but named from 1: excluding only row 4 gives "exclude row 5".
    if (excluded > 0 && included == 0)
        text = excluded == 1 ? tr("exclude row %1").arg(countText(changed_row + 1))
                             : tr("exclude %1 points").arg(countText(excluded));
    else if (included > 0 && excluded == 0)
        text = included == 1 ? tr("include row %1").arg(countText(changed_row + 1))
                             : tr("include %1 points").arg(countText(included));
    else
        text = tr("exclude %1 and include %2 points").arg(countText(excluded), countText(included));
    m_history->push(new ExclusionCommand(*this, m_rows, std::move(after), text));
}

void PointExclusion::includeAll()
{
    if (m_rows.empty())
        return;
    m_history->push(new ExclusionCommand(*this, m_rows, {}, tr("include all points")));
}

void PointExclusion::reset()
{
    // Cleared first, so slots called by changed() already find the history empty.
    m_history->clear();
    setRows({});
}

// Rewrites commands in place, keeping the stack's position. The cast requires that nothing but
// ExclusionCommand is ever pushed, also through undoStack().
template <typename Move>
void PointExclusion::moveRows(Move move)
{
    const auto moved = [&move](const std::set<qsizetype> &rows) {
        std::set<qsizetype> out;
        for (qsizetype row : rows) {
            if (const std::optional<qsizetype> to = move(row))
                out.insert(*to);
        }
        return out;
    };
    // Every command on the stack is one of ours.
    for (int i = 0; i < m_history->count(); ++i)
        static_cast<ExclusionCommand *>(const_cast<QUndoCommand *>(m_history->command(i)))->moveRows(moved);
    setRows(moved(m_rows));
}

void PointExclusion::insertRows(qsizetype first, qsizetype count)
{
    // An empty set with history still needs the shift, because undo can bring rows back.
    if (count <= 0 || (m_rows.empty() && m_history->count() == 0))
        return;
    moveRows([=](qsizetype row) -> std::optional<qsizetype> { return row >= first ? row + count : row; });
}

void PointExclusion::removeRows(qsizetype first, qsizetype count)
{
    if (count <= 0 || (m_rows.empty() && m_history->count() == 0))
        return;
    // With first 3 and count 2, rows 3 and 4 drop out and row 5 becomes 3.
    moveRows([=](qsizetype row) -> std::optional<qsizetype> {
        if (row < first)
            return row;
        if (row < first + count)
            return std::nullopt;
        return row - count;
    });
}

dataio::DataSet PointExclusion::apply(const dataio::DataSet &data, const std::set<qsizetype> &rows)
{
    if (rows.empty())
        return data;
    dataio::DataSet kept = data;
    kept.x.clear();
    kept.y.clear();
    kept.sigma.clear();
    kept.rows.clear();
    for (std::size_t i = 0; i < data.rows.size(); ++i) {
        if (rows.count(data.rows[i]) > 0)
            continue;
        kept.x.push_back(data.x[i]);
        kept.y.push_back(data.y[i]);
        // Sigma is optional; when present it runs parallel to x, y and rows.
        if (!data.sigma.empty())
            kept.sigma.push_back(data.sigma[i]);
        kept.rows.push_back(data.rows[i]);
    }
    return kept;
}

QList<int> PointExclusion::indicesIn(const dataio::DataSet &data) const
{
    QList<int> indices;
    if (m_rows.empty())
        return indices;
    // Data rows 0, 2, 5 with row 2 excluded give index 1.
    for (std::size_t i = 0; i < data.rows.size(); ++i) {
        if (isExcluded(data.rows[i]))
            indices.append(int(i));
    }
    return indices;
}
