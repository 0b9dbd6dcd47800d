/*
 * Stores the cell texts end to end in one buffer, beside two arrays that run in parallel. Both
 * append overloads grow all three together. at() finds a text between two neighbouring ends, so
 * records must stay in buffer order.
 */
#include <smartgrid/cellrecords.h>

namespace smartgrid {

void CellRecords::append(CellKey key, Kind kind, QStringView text)
{
    m_text.append(text);
    m_keys.push_back(key);
    // Taken after the text went in, so the end is exclusive: "ab" then "cde" give 2 and 5.
    m_ends.push_back(quint64(m_text.size()) | (quint64(kind) << kindShift));
}

void CellRecords::append(const CellRecords &other)
{
    constexpr quint64 endMask = (quint64(1) << kindShift) - 1;
    const quint64 base = quint64(m_text.size());
    m_text.append(other.m_text);
    m_keys.insert(m_keys.end(), other.m_keys.begin(), other.m_keys.end());
    m_ends.reserve(m_ends.size() + other.m_ends.size());
    // Only the low 56 bits move: end 5 behind 10 existing characters becomes 15, its kind
    // unchanged.
    for (const quint64 packed : other.m_ends)
        m_ends.push_back(((packed & endMask) + base) | (packed & ~endMask));
}

CellRecords::Record CellRecords::at(qsizetype i) const
{
    constexpr quint64 endMask = (quint64(1) << kindShift) - 1;
    const quint64 packed = m_ends[std::size_t(i)];
    const qsizetype end = qsizetype(packed & endMask);
    const qsizetype start = i > 0 ? qsizetype(m_ends[std::size_t(i - 1)] & endMask) : 0;
    return {m_keys[std::size_t(i)], Kind(packed >> kindShift), QStringView(m_text).mid(start, end - start)};
}

void CellRecords::clear()
{
    m_keys.clear();
    m_ends.clear();
    m_text.clear();
}

void CellRecords::squeeze()
{
    m_keys.shrink_to_fit();
    m_ends.shrink_to_fit();
    m_text.squeeze();
}

qsizetype CellRecords::memoryUse() const
{
    return qsizetype(m_keys.capacity() * sizeof(CellKey) + m_ends.capacity() * sizeof(quint64))
        + m_text.capacity() * qsizetype(sizeof(QChar));
}

} // namespace smartgrid
