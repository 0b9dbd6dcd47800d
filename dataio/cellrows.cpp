#include "codec_p.h"

#include <cstring>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace dataio {

namespace {

// Offsets are 32 bits wide: half the memory of qsizetype for the cells of a large file. A file
// the readers accept (256 MiB) decodes to far fewer characters and cells than that.
std::uint32_t narrowed(qsizetype value)
{
    if (value < 0 || value > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw std::length_error("dataio::CellRows holds at most 2^32 - 1 characters and cells");
    return std::uint32_t(value);
}

} // namespace

namespace detail {

// The cells are contiguous in the buffer: the next one goes where the last one ends.
void CellRowsInPlace::begin(CellRows &rows, QString &&text)
{
    Q_ASSERT(rows.isEmpty() && rows.m_cell_ends.empty());
    rows.m_text = std::move(text);
}

void CellRowsInPlace::reserve(CellRows &rows, qsizetype row_count, qsizetype cell_count)
{
    rows.m_row_starts.reserve(std::size_t(row_count));
    rows.m_cell_ends.reserve(std::size_t(cell_count));
}

void CellRowsInPlace::appendCell(CellRows &rows, QStringView text)
{
    Q_ASSERT(!rows.isEmpty());
    const qsizetype start = rows.m_cell_ends.empty() ? 0 : qsizetype(rows.m_cell_ends.back());
    const qsizetype end = start + text.size();
    if (end > rows.m_text.size()) // a reader that broke the rule above; never write past the text
        throw std::length_error("dataio::CellRows: a cell filled in place does not fit");
    rows.m_cell_ends.push_back(narrowed(end));
    QChar *out = rows.m_text.data() + start;
    if (out != text.data() && !text.isEmpty())
        std::memmove(static_cast<void *>(out), text.data(), std::size_t(text.size()) * sizeof(QChar));
    rows.m_widest = std::max(rows.m_widest, qsizetype(rows.m_cell_ends.size() - rows.m_row_starts.back()));
}

void CellRowsInPlace::finish(CellRows &rows)
{
    rows.m_text.resize(rows.m_cell_ends.empty() ? 0 : qsizetype(rows.m_cell_ends.back()));
    rows.m_text.squeeze();
}

} // namespace detail

CellRows::CellRows(std::initializer_list<QStringList> rows)
{
    for (const QStringList &row : rows)
        appendRow(row);
}

CellRows CellRows::fromList(const QList<QStringList> &rows)
{
    CellRows out;
    out.m_row_starts.reserve(std::size_t(rows.size()));
    for (const QStringList &row : rows)
        out.appendRow(row);
    return out;
}

QList<QStringList> CellRows::toList() const
{
    QList<QStringList> out;
    out.reserve(size());
    for (qsizetype r = 0; r < size(); ++r)
        out.append(row(r));
    return out;
}

qsizetype CellRows::rowEnd(qsizetype row) const
{
    return row + 1 < size() ? qsizetype(m_row_starts[std::size_t(row + 1)]) : qsizetype(m_cell_ends.size());
}

qsizetype CellRows::rowLength(qsizetype row) const
{
    Q_ASSERT(row >= 0 && row < size());
    return rowEnd(row) - qsizetype(m_row_starts[std::size_t(row)]);
}

qsizetype CellRows::cellIndex(qsizetype row, qsizetype column) const
{
    return qsizetype(m_row_starts[std::size_t(row)]) + column;
}

QStringView CellRows::cell(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= size() || column < 0 || column >= rowLength(row))
        return {};
    const qsizetype index = cellIndex(row, column);
    const qsizetype end = m_cell_ends[std::size_t(index)];
    const qsizetype start = index > 0 ? qsizetype(m_cell_ends[std::size_t(index - 1)]) : 0;
    return QStringView(m_text).sliced(start, end - start);
}

QStringList CellRows::row(qsizetype row) const
{
    QStringList out;
    const qsizetype length = rowLength(row);
    out.reserve(length);
    for (qsizetype c = 0; c < length; ++c)
        out.append(cell(row, c).toString());
    return out;
}

void CellRows::appendRow()
{
    m_row_starts.push_back(narrowed(qsizetype(m_cell_ends.size())));
}

void CellRows::appendCell(QStringView text)
{
    Q_ASSERT(!isEmpty());
    const std::uint32_t end = narrowed(m_text.size() + text.size());
    m_cell_ends.push_back(end);
    try {
        m_text.append(text);
    } catch (...) {
        m_cell_ends.pop_back(); // as it was: the caller may go on after an allocation failure
        throw;
    }
    m_widest = std::max(m_widest, rowLength(size() - 1));
}

void CellRows::appendRow(const QStringList &cells)
{
    appendRow();
    for (const QString &text : cells)
        appendCell(text);
}

void CellRows::appendEmptyRows(qsizetype count)
{
    if (count > 0)
        m_row_starts.insert(m_row_starts.end(), std::size_t(count), narrowed(qsizetype(m_cell_ends.size())));
}

void CellRows::removeFirstRow()
{
    if (isEmpty())
        return;
    // The removed cells' texts and ends stay in the buffers: the new first cell starts where the
    // last of them ends.
    m_row_starts.erase(m_row_starts.begin());
    m_widest = 0;
    for (qsizetype r = 0; r < size(); ++r)
        m_widest = std::max(m_widest, rowLength(r));
}

void CellRows::reserveText(qsizetype characters)
{
    m_text.reserve(m_text.size() + characters);
}

bool operator==(const CellRows &a, const CellRows &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r) {
        const qsizetype length = a.rowLength(r);
        if (length != b.rowLength(r))
            return false;
        for (qsizetype c = 0; c < length; ++c) {
            if (a.cell(r, c) != b.cell(r, c))
                return false;
        }
    }
    return true;
}

} // namespace dataio
