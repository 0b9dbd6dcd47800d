#pragma once

// Internals the text codec shares with the byte and file layer.

#include <dataio/delimitedtext.h>

#include <QCoreApplication>

namespace dataio::detail {

// Messages go through the "dataio" translation context, so that the application's catalogues can
// carry them; each call names it, so that lupdate files them there too.

// Maps the work of one stage onto the caller's progress: `done` units of this stage are reported
// as `base + done * scale`, out of `total`.
class ProgressMeter {
public:
    ProgressMeter() = default;
    ProgressMeter(const Progress &progress, qint64 base, double scale, qint64 total)
        : m_progress(progress ? &progress : nullptr), m_base(base), m_scale(scale), m_total(total)
    {}

    // False when the caller asked to stop. Cheap to call often: the callback runs every
    // `report_step` units only.
    bool report(qint64 done)
    {
        if (!m_progress || done < m_next)
            return true;
        m_next = done + report_step;
        return (*m_progress)(std::min(m_total, m_base + qint64(double(done) * m_scale)), m_total);
    }

    static constexpr qint64 report_step = qint64(1) << 18;

private:
    const Progress *m_progress = nullptr;
    qint64 m_base = 0;
    double m_scale = 1;
    qint64 m_total = 0;
    qint64 m_next = 0;
};

DataError cancelled();
DataError outOfMemory();

// readText with its progress mapped by `meter`.
ReadResult readText(QStringView text, const ReadOptions &options, ProgressMeter meter);
// The same for a text the reader may take: its buffer becomes the cells' buffer, each cell moved to
// the front as it is read, so that the text and the cells are not both in memory.
ReadResult readText(QString &&text, const ReadOptions &options, ProgressMeter meter);

// Fills CellRows in place: the text taken becomes the rows' buffer and each appended cell is moved
// to the end of the cells before it. A cell must lie in that text at or after that end, or in
// other memory, which holds for the fields of a text that is read from front to back: a field's
// stored text is never longer than the characters it was read from.
struct CellRowsInPlace {
    static void begin(CellRows &rows, QString &&text);
    // Room for the offsets of `rows` rows and `cells` cells.
    static void reserve(CellRows &rows, qsizetype row_count, qsizetype cell_count);
    static void appendCell(CellRows &rows, QStringView text);
    // Cuts the buffer to the cells' text.
    static void finish(CellRows &rows);
};

// Writes the table as writeText does, handing the text to `sink` in pieces; stops early when the
// sink returns false.
void encodeTable(const DataTable &table, const WriteOptions &options,
                 const std::function<bool(QStringView piece)> &sink);

} // namespace dataio::detail
