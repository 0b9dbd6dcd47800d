#pragma once

#include <smartgrid/clevertablewidget.h>

#include <QString>
#include <QStringView>
#include <QTableWidgetItem>

#include <array>

// The table's own cell without a formula: a QTableWidgetItem of its own type whose display and
// edit data is its raw text, and nothing else. A loaded number cell so costs less than a plain
// item, where a formula cell, whose specified attributes are fixed members, costs twice a plain
// item: a million rows of numbers are what the window must hold in little memory.
//
// QTableWidgetItem keeps every role in a list of variants (an allocation of its own, and another
// for the text's characters). A lean cell keeps its text out of that list, in the item itself: up
// to 23 ASCII characters (every shortest number text of a double but the longest subnormals) in
// place, anything else in a QString of its own. data() and setData() serve the display and edit
// roles from there and every other role (colours, tooltips, ...) from the list as any item does;
// setData() tells the model of a change as QTableWidgetItem does. A lean cell that serves as a
// header item (QTableWidget makes those from the table's prototype for header labels) keeps its
// text in the list like any item, so that the header hears of its changes. Two things read the list
// directly and so do not see the text: QTableWidgetItem's copy constructor and assignment (clone()
// is a lean cell again) and the model's itemData(), which the table uses nowhere (it neither drags
// nor drops items; the clipboard goes through its own codec). read() and write() keep the text in
// QTableWidgetItem's stream format.
//
// The table tells a lean cell by its type() (CleverTableWidget::leanCellType), never by a cast.
class LeanCell final : public QTableWidgetItem {
public:
    explicit LeanCell(const QString &text);
    LeanCell();
    LeanCell(const LeanCell &) = delete;
    LeanCell &operator=(const LeanCell &) = delete;
    ~LeanCell() override;

    QTableWidgetItem *clone() const override;
    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;
    void read(QDataStream &in) override;
    void write(QDataStream &out) const override;

    // The raw text without a QString made for it: a view of the text, held in `buffer` when the
    // cell keeps it in place. Valid while the cell and the buffer are unchanged.
    using TextBuffer = std::array<char16_t, 23>;
    QStringView textView(TextBuffer &buffer) const;
    QString rawText() const;

private:
    static constexpr int inlineCapacity = 23;
    static constexpr quint8 noText = 0xfe; // no text was ever set (data() is invalid)
    static constexpr quint8 outOfLine = 0xff; // m_chars holds a QString *

    bool holds(QStringView text) const;
    // Stores the text without telling anyone.
    void assign(const QString &text);
    void release();
    const QString *longText() const;

    char m_chars[inlineCapacity];
    quint8 m_tag = noText; // the length of an inline text, or one of the two marks above
};
