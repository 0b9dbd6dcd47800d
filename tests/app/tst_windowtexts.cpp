// The window used as a user would, in Chinese and in English, also after a language change at run
// time: a file loaded, a fit, the curve, the calculations, the menus, dialogs and failure
// messages. Wherever the user reads a text (labels, buttons, tool tips, menus, combo box items,
// headers, the report, message boxes, the plot's fit label), the other language does not show: no
// English phrase in the Chinese window, no Chinese character in the English one. A text that never
// reaches tr(), or is not set again when the language changes, fails here; the catalogue test
// cannot see either.
#include "comparedialog.h"
#include "datapanel.h"
#include "fitpanel.h"
#include "language.h"
#include "plotpanel.h"
#include "widget.h"

#include <plotview/plotview.h>
#include <smartgrid/clevertablewidget.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using tamsel::app::Language;

class TestWindowTexts : public QObject {
    Q_OBJECT
private slots:
    void walk_data();
    void walk();
};

namespace {

QString plain(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

struct Seen {
    QStringList texts; // "where: text"
    void add(const QString &where, const QString &text)
    {
        // Line by line, so that a failure names the line and not a whole report.
        for (const QString &line : plain(text).split(u'\n'))
            if (!line.trimmed().isEmpty())
                texts.append(where + QLatin1String(": ") + line.trimmed());
    }
};

void collectActions(const QString &where, const QList<QAction *> &actions, Seen &seen)
{
    for (QAction *action : actions) {
        seen.add(where + QLatin1String(" action"), action->text());
        if (action->toolTip() != action->text())
            seen.add(where + QLatin1String(" action tip"), action->toolTip());
        if (QMenu *menu = action->menu())
            collectActions(where + QLatin1String(" > ") + action->text(), menu->actions(), seen);
    }
}

void collectTable(const QString &where, const QTableWidget &table, bool cells, Seen &seen)
{
    for (int c = 0; c < table.columnCount(); ++c)
        seen.add(where + QLatin1String(" header"), table.model()->headerData(c, Qt::Horizontal).toString());
    if (!cells)
        return;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c) {
            const QModelIndex index = table.model()->index(r, c);
            seen.add(where + QLatin1String(" cell"), index.data().toString());
            seen.add(where + QLatin1String(" cell tip"), index.data(Qt::ToolTipRole).toString());
        }
}

void collect(QWidget *root, Seen &seen)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        const QString where =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (w->isWindow())
            seen.add(where + QLatin1String(" title"), w->windowTitle());
        seen.add(where + QLatin1String(" tip"), w->toolTip());
        seen.add(where + QLatin1String(" status tip"), w->statusTip());
        seen.add(where + QLatin1String(" what's this"), w->whatsThis());
        collectActions(where, w->actions(), seen);
        if (auto *label = qobject_cast<QLabel *>(w))
            seen.add(where, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            seen.add(where, button->text());
        if (auto *tool = qobject_cast<QToolButton *>(w); tool && tool->menu())
            collectActions(where + QLatin1String(" menu"), tool->menu()->actions(), seen);
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            seen.add(where, line->text());
            seen.add(where + QLatin1String(" placeholder"), line->placeholderText());
        }
        if (auto *box = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < box->count(); ++i) {
                seen.add(where + QLatin1String(" item"), box->itemText(i));
                seen.add(where + QLatin1String(" item tip"), box->itemData(i, Qt::ToolTipRole).toString());
            }
        if (auto *edit = qobject_cast<QTextEdit *>(w))
            seen.add(where, edit->toPlainText());
        if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
            seen.add(where, edit->toPlainText());
        if (auto *group = qobject_cast<QGroupBox *>(w))
            seen.add(where, group->title());
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i) {
                seen.add(where + QLatin1String(" tab"), tabs->tabText(i));
                seen.add(where + QLatin1String(" tab tip"), tabs->tabToolTip(i));
            }
        if (auto *list = qobject_cast<QListWidget *>(w))
            for (int i = 0; i < list->count(); ++i) {
                seen.add(where + QLatin1String(" item"), list->item(i)->text());
                seen.add(where + QLatin1String(" item tip"), list->item(i)->toolTip());
            }
        if (auto *table = qobject_cast<QTableWidget *>(w))
            collectTable(where, *table, !qobject_cast<CleverTableWidget *>(w), seen);
        if (auto *view = qobject_cast<plotview::PlotView *>(w))
            seen.add(where + QLatin1String(" fit label"), view->fitLabel());
    }
}

// Two English words in a row: a phrase a Chinese window should not show.
bool hasEnglishPhrase(const QString &text)
{
    static const QRegularExpression phrase(QStringLiteral("[A-Za-z]{2,}(?:[ ,;:']+[A-Za-z]{2,})+"));
    return phrase.match(text).hasMatch();
}

bool hasHan(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.begin(), points.end(),
                       [](uint c) { return QChar::script(char32_t(c)) == QChar::Script_Han; });
}

template <typename T>
T *child(QObject &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}

// Reads the context menu `show` opens, and closes it.
void readPopupMenu(const QString &where, const std::function<void()> &show, Seen &seen)
{
    QTimer::singleShot(0, [&seen, where] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            collectActions(where, popup->actions(), seen);
            popup->close();
        }
    });
    show();
}

void fit(Widget &window)
{
    child<QToolButton>(window, "fitBtn")->click();
    QTRY_VERIFY(!window.findChild<FitPanel *>()->isFitting());
}

} // namespace

void TestWindowTexts::walk_data()
{
    QTest::addColumn<Language>("start"); // the language the window is made in
    QTest::addColumn<Language>("shown"); // the language it is used in
    QTest::newRow("Chinese") << Language::Chinese << Language::Chinese;
    QTest::newRow("Chinese after English") << Language::English << Language::Chinese;
    QTest::newRow("English after Chinese") << Language::Chinese << Language::English;
}

void TestWindowTexts::walk()
{
    QFETCH(Language, start);
    QFETCH(Language, shown);
    QVERIFY(tamsel::app::setLanguage(*qApp, start));
    Widget window;
    window.show();
    if (shown != start) {
        QVERIFY(tamsel::app::setLanguage(*qApp, shown));
        QCoreApplication::processEvents();
    }

    // The form's fixed texts (examples, units, a placeholder) stay as they are in every language.
    QSet<QString> formTexts;
    {
        QWidget bare;
        Ui_Widget form;
        form.setupUi(&bare);
        Seen fixed;
        collect(&bare, fixed);
        for (const QString &text : std::as_const(fixed.texts))
            formTexts.insert(text.section(QLatin1String(": "), 1));
    }

    Seen seen;
    collect(&window, seen); // before anything happens

    auto *data = window.findChild<DataPanel *>();
    QCOMPARE(data->loadFile(QStringLiteral(TAMSEL_TEST_DATA "/points.csv")), std::nullopt);
    fit(window);
    child<QToolButton>(window, "curveBtn")->click();
    child<QLineEdit>(window, "xIn")->setText(QStringLiteral("2.5"));
    child<QToolButton>(window, "calcYOut")->click();
    child<QLineEdit>(window, "yIn")->setText(QStringLiteral("100000"));
    child<QToolButton>(window, "calcXOut")->click();
    collect(&window, seen);
    child<QLineEdit>(window, "xIn")->setText(QStringLiteral("two"));
    child<QToolButton>(window, "calcYOut")->click();
    collect(&window, seen);

    // The menus that open on demand: the table's and the report's.
    auto *table = child<CleverTableWidget>(window, "inputTable");
    readPopupMenu(
        QStringLiteral("table menu"),
        [table] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    table->viewport()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(table->viewport(), &event);
        },
        seen);
    auto *report = child<QTextEdit>(window, "outputEdit");
    readPopupMenu(
        QStringLiteral("report menu"), [report] { emit report->customContextMenuRequested(QPoint(5, 5)); }, seen);

    // The dialogs, one after the other.
    const auto readDialog = [&window, &seen](const char *button, const char *dialogName) {
        if (auto *tool = child<QToolButton>(window, button))
            tool->click();
        else if (auto *push = child<QPushButton>(window, button))
            push->click();
        QWidget *dialog = child<QWidget>(window, dialogName);
        QVERIFY2(dialog, dialogName);
        collect(dialog, seen);
        dialog->close();
    };
    readDialog("aboutBtn", "aboutBox");
    readDialog("setPlotBtn", "plotStyleDialog");
    readDialog("setPlotSizeBtn", "plotSizeDialog");

    // The comparison, run on the models it offers.
    child<QToolButton>(window, "compareModelsBtn")->click();
    auto *compare = window.findChild<ModelComparisonDialog *>();
    QVERIFY(compare);
    QSignalSpy compared(window.findChild<FitPanel *>(), &FitPanel::comparisonFinished);
    compare->findChild<QPushButton *>(QStringLiteral("compareBtn"))->click();
    QVERIFY(compared.wait(20000));
    collect(compare, seen);
    compare->close();

    // The fitted values written back into the table, and the parameters of a custom model.
    child<QToolButton>(window, "addFittedColumnsBtn")->click();
    collect(&window, seen);
    auto *method = child<QComboBox>(window, "comboBox");
    method->setCurrentIndex(method->count() - 1);
    child<QLineEdit>(window, "funcInput")->setText(QStringLiteral("a*exp(-b*x)+c"));
    readDialog("parametersBtn", "parameterDialog");

    // What goes wrong: a file that cannot be read, a model that cannot be fitted, a change not
    // saved when the window closes.
    data->openFile(QStringLiteral(TAMSEL_TEST_DATA "/unterminated.csv"));
    QTRY_VERIFY(child<QMessageBox>(window, "dataError"));
    collect(child<QMessageBox>(window, "dataError"), seen);
    child<QMessageBox>(window, "dataError")->close();
    child<QLineEdit>(window, "funcInput")->setText(QStringLiteral("a*x+"));
    fit(window);
    collect(&window, seen);
    table->setCellText(0, 0, QStringLiteral("5"));
    window.close();
    QTRY_VERIFY(child<QMessageBox>(window, "unsavedBox"));
    collect(child<QMessageBox>(window, "unsavedBox"), seen);
    child<QMessageBox>(window, "unsavedBox")->button(QMessageBox::Discard)->click();

    QStringList foreign;
    for (const QString &text : std::as_const(seen.texts)) {
        const QString line = text.section(QLatin1String(": "), 1);
        const bool otherLanguage = shown == Language::Chinese ? hasEnglishPhrase(line) : hasHan(line);
        if (otherLanguage && !formTexts.contains(line))
            foreign.append(text);
    }
    foreign.removeDuplicates();
    QVERIFY2(foreign.isEmpty(), qPrintable(QLatin1String("texts in the other language:\n") + foreign.join(u'\n')));
}

QTEST_MAIN(TestWindowTexts)
#include "tst_windowtexts.moc"
