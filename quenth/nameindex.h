#pragma once

// One rule for finding names in a list that is nearly always short and now and then very long
// (a pasted formula naming 10^5 cells): the parser's list of a formula's names, the formula
// cell's operands and the references it moves. A short list is searched one by one, which costs
// no hash at all; once it grows past a few entries it is hashed, once, so that every use stays
// linear in the number of names. Header only, Qt Core only.

#include <QHash>
#include <QStringView>
#include <QVarLengthArray>

#include <utility>

namespace quenth {

template <typename Value>
class NameIndex {
public:
    // Lists up to this long are searched one by one.
    static constexpr qsizetype linear_limit = 16;

    // Adds `name` with `value` unless the name is in the index already (the first value of a name
    // is kept); returns whether it was added. The index keeps the view: the text must outlive it.
    bool insert(QStringView name, Value value)
    {
        if (find(name))
            return false;
        add(name, std::move(value));
        return true;
    }

    // Adds `name` with `value`, or gives the name `value` where it is in the index already (the
    // last value of a name is kept).
    void insertOrAssign(QStringView name, Value value)
    {
        if (Value *known = find(name))
            *known = std::move(value);
        else
            add(name, std::move(value));
    }

    Value *find(QStringView name)
    {
        if (!m_hashed) {
            for (auto &entry : m_entries) {
                if (entry.first.size() == name.size() && entry.first == name)
                    return &entry.second;
            }
            return nullptr;
        }
        const auto found = m_hash.find(name);
        return found == m_hash.end() ? nullptr : &*found;
    }

    const Value *find(QStringView name) const { return const_cast<NameIndex *>(this)->find(name); }

    qsizetype size() const { return m_hashed ? m_hash.size() : m_entries.size(); }
    bool isEmpty() const { return size() == 0; }

private:
    void add(QStringView name, Value value)
    {
        if (m_hashed) {
            m_hash.insert(name, std::move(value));
            return;
        }
        m_entries.append({name, std::move(value)});
        if (m_entries.size() > linear_limit) {
            m_hash.reserve(m_entries.size() * 2);
            for (auto &entry : m_entries)
                m_hash.insert(entry.first, std::move(entry.second));
            m_entries.clear();
            m_hashed = true;
        }
    }

    QVarLengthArray<std::pair<QStringView, Value>, linear_limit> m_entries;
    QHash<QStringView, Value> m_hash;
    bool m_hashed = false;
};

} // namespace quenth
