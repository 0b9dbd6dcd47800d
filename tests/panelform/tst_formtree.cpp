// The widget tree that setupUi() builds: objects, their places, properties, texts and contents,
// both as built and after a translator has marked every translated text.

#include "formfixture.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QMargins>
#include <QMetaType>
#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QTableWidgetItem>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

// Compares the widget tree that setupUi() builds with tables of expected rows. initTestCase()
// makes two forms that last for the whole run: m_built stays as it was made, while m_marked is
// retranslated once under MarkingTranslator. The data functions supply literals or pointers from
// m_built, and the tests look objects up by name in one form or both. Since the rows share these
// forms, a test must not change them; documents(), which types into an editor, builds its own. The
// declaration here lets a QSpacerItem pointer travel in a test column.
Q_DECLARE_METATYPE(QSpacerItem *)

namespace {

// The Chinese literals need this conversion: fromLatin1() would read 主题 byte by byte and give six
// characters instead of two.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Makes a value readable in a failure message by way of its debug output. The temporary QDebug
// ends with its statement, so text is complete when it is returned.
template <typename T>
QString described(const T &value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}

// The nearest ancestor that belongs to the form, skipping the helper widgets Qt puts between a
// container and its contents (the tab widget's stack, the scroll area's viewport).
QObject *formParent(const QObject *object)
{
    QObject *parent = object->parent();
    // The walk ends at the first ancestor without the qt_ prefix, or at null when there is none.
    // For the page tabIn it steps over the inner stacked widget and arrives at tabWidget.
    while (parent && parent->objectName().startsWith(QLatin1String("qt_")))
        parent = parent->parent();
    return parent;
}

// Where an object sits inside its container: a layout, splitter, tab widget or scroll area.
int positionIn(QObject *container, QObject *object)
{
    if (auto *layout = qobject_cast<QLayout *>(container)) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            // An item holds a widget or a nested layout. A spacer returns null for both, so it
            // never matches but still takes up an index: in headhbpx the spacer at 1 puts themeBtn
            // at 2. The object passed in must not be null, or a spacer would match it.
            if (item->widget() == object || item->layout() == object)
                return i;
        }
        return -1;
    }
    auto *widget = qobject_cast<QWidget *>(object);
    if (auto *splitter = qobject_cast<QSplitter *>(container))
        return splitter->indexOf(widget);
    if (auto *tabs = qobject_cast<QTabWidget *>(container))
        return tabs->indexOf(widget);
    if (auto *area = qobject_cast<QScrollArea *>(container))
        return area->widget() == widget ? 0 : -1;
    // A null container, as a misspelled name would give, fails every cast above and ends here too.
    return -1;
}

// Enumerations and flags come back as their own meta types; size policies are compared by
// what they say, not by the control type a widget class gives its default policy.
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    // Only the type of the actual value is tested, so the table may give a plain int, as it does
    // for editTriggers.
    if (actual.metaType().flags().testAnyFlags(QMetaType::IsEnumeration))
        return actual.toInt() == expected.toInt();
    if (actual.metaType() == QMetaType::fromType<QSizePolicy>()
        && expected.metaType() == QMetaType::fromType<QSizePolicy>()) {
        const auto a = actual.value<QSizePolicy>();
        const auto e = expected.value<QSizePolicy>();
        return a.horizontalPolicy() == e.horizontalPolicy() && a.verticalPolicy() == e.verticalPolicy()
            && a.horizontalStretch() == e.horizontalStretch() && a.verticalStretch() == e.verticalStretch()
            && a.hasHeightForWidth() == e.hasHeightForWidth();
    }
    return actual == expected;
}

// Leaves both stretch factors at 0 and height-for-width off, so sameValue() demands the same of
// each widget compared with such a policy.
QSizePolicy policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    return QSizePolicy(horizontal, vertical);
}

// Decides what properties() expects of the marked form: the value unchanged, or the value with the
// translator's prefix.
enum class Text { Fixed, Translated };

} // namespace

// Qt Test calls initTestCase() before the data functions, which is why those can already read
// member pointers from m_built.
class FormTreeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void objects_data();
    void objects();
    void spacers_data();
    void spacers();
    void properties_data();
    void properties();
    void tabs_data();
    void tabs();
    void comboItems_data();
    void comboItems();
    void tableItems_data();
    void tableItems();
    void extents();
    void documents_data();
    void documents();

private:
    // As built, and after retranslateUi() ran under a translator that marks every text.
    std::unique_ptr<Form> m_built;
    std::unique_ptr<Form> m_marked;

    void addProperty(const char *object, const char *property, const QVariant &value, Text text = Text::Fixed);
    void addText(const char *object, const char *text, const char *toolTip);
    QObject *builtObject(const QString &name) const;
    QObject *markedObject(const QString &name) const;
};

void FormTreeTest::initTestCase()
{
    m_built = std::make_unique<Form>();
    // Built before the translator is installed, so it starts with the source texts. Any mark found
    // on it later comes from the retranslateUi() call alone and not from setupUi().
    m_marked = std::make_unique<Form>();
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    m_marked->ui.retranslateUi(&m_marked->window);
    // Removed at once, because the translator is a local object and forms built later, such as the
    // one in documents(), must show unmarked texts.
    QCoreApplication::removeTranslator(&translator);
}

void FormTreeTest::cleanupTestCase()
{
    // Deletes the forms while the application object still exists, which widgets need.
    m_marked.reset();
    m_built.reset();
}

// findChild() searches only below the window, so the window's own name is handled first. An
// unknown name gives null, which the callers turn into a failure.
QObject *FormTreeTest::builtObject(const QString &name) const
{
    if (name == m_built->window.objectName())
        return &m_built->window;
    return m_built->window.findChild<QObject *>(name);
}

// The same lookup in the retranslated form, so that one name from a data row reaches the matching
// object in both.
QObject *FormTreeTest::markedObject(const QString &name) const
{
    if (name == m_marked->window.objectName())
        return &m_marked->window;
    return m_marked->window.findChild<QObject *>(name);
}

// Every widget and layout: the member that points at it, its class, its parent, and its place
// in its container. With every item of every layout listed and the item counts checked, this
// pins the order of all rows of the form.
void FormTreeTest::objects_data()
{
    QTest::addColumn<QObject *>("member");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("itemCount"); // for layouts; -1 for widgets

    const Ui_Widget &ui = m_built->ui;
// The row is named after the member, and objects() uses that row name as the expected object name,
// so the two can't drift apart. An empty container, always with position -1, stands for a layout
// installed directly on its parent widget.
#define OBJECT(m, cls, parent, container, position, count)                                                             \
    QTest::newRow(#m) << static_cast<QObject *>(ui.m) << QStringLiteral(cls) << QStringLiteral(parent)                 \
                      << QStringLiteral(container) << (position) << (count)

    OBJECT(verticalLayout, "QVBoxLayout", "Widget", "", -1, 2);
    // Gaps in the positions belong to spacers. This layout has 4 items: 0, 2 and 3 are listed
    // below, and 1 is horizontalSpacer in spacers_data().
    OBJECT(headhbpx, "QHBoxLayout", "verticalLayout", "verticalLayout", 0, 4);
    OBJECT(label, "QLabel", "Widget", "headhbpx", 0, -1);
    OBJECT(themeBtn, "QPushButton", "Widget", "headhbpx", 2, -1);
    OBJECT(aboutBtn, "QPushButton", "Widget", "headhbpx", 3, -1);
    OBJECT(tabWidget, "QTabWidget", "Widget", "verticalLayout", 1, -1);

    OBJECT(tabIn, "QWidget", "tabWidget", "tabWidget", 0, -1);
    OBJECT(verticalLayout_3, "QVBoxLayout", "tabIn", "", -1, 3);
    OBJECT(hhbox, "QHBoxLayout", "verticalLayout_3", "verticalLayout_3", 0, 8);
    OBJECT(loadBtn, "QToolButton", "tabIn", "hhbox", 0, -1);
    OBJECT(saveBtn, "QToolButton", "tabIn", "hhbox", 1, -1);
    OBJECT(refreshBtn, "QToolButton", "tabIn", "hhbox", 3, -1);
    OBJECT(label_16, "QLabel", "tabIn", "hhbox", 4, -1);
    OBJECT(xDataBox, "QComboBox", "tabIn", "hhbox", 5, -1);
    OBJECT(label_17, "QLabel", "tabIn", "hhbox", 6, -1);
    OBJECT(yDataBox, "QComboBox", "tabIn", "hhbox", 7, -1);
    OBJECT(horizontalLayout_6, "QHBoxLayout", "verticalLayout_3", "verticalLayout_3", 1, 3);
    OBJECT(inputLabel, "QLabel", "tabIn", "horizontalLayout_6", 0, -1);
    OBJECT(inputEdit, "QTextEdit", "tabIn", "horizontalLayout_6", 1, -1);
    OBJECT(inputBtn, "QToolButton", "tabIn", "horizontalLayout_6", 2, -1);
    OBJECT(inputTable, "CleverTableWidget", "tabIn", "verticalLayout_3", 2, -1);

    OBJECT(tabPlot, "QWidget", "tabWidget", "tabWidget", 1, -1);
    OBJECT(verticalLayout_5, "QVBoxLayout", "tabPlot", "", -1, 4);
    // A nested layout has the outer layout as its parent, but the widgets placed in it belong to
    // the page. So hbox1 names verticalLayout_5 as parent, while label_5 names tabPlot and has
    // hbox1 only as its container.
    OBJECT(hbox1, "QHBoxLayout", "verticalLayout_5", "verticalLayout_5", 0, 7);
    OBJECT(label_5, "QLabel", "tabPlot", "hbox1", 1, -1);
    OBJECT(xLabelCheck, "QCheckBox", "tabPlot", "hbox1", 2, -1);
    OBJECT(xLabelIn, "QLineEdit", "tabPlot", "hbox1", 3, -1);
    OBJECT(label_11, "QLabel", "tabPlot", "hbox1", 4, -1);
    OBJECT(decimalXBox, "QSpinBox", "tabPlot", "hbox1", 5, -1);
    OBJECT(scientificXCheck, "QCheckBox", "tabPlot", "hbox1", 6, -1);
    OBJECT(hbox2, "QHBoxLayout", "verticalLayout_5", "verticalLayout_5", 1, 7);
    OBJECT(label_6, "QLabel", "tabPlot", "hbox2", 1, -1);
    OBJECT(yLabelCheck, "QCheckBox", "tabPlot", "hbox2", 2, -1);
    OBJECT(yLabelIn, "QLineEdit", "tabPlot", "hbox2", 3, -1);
    OBJECT(label_12, "QLabel", "tabPlot", "hbox2", 4, -1);
    OBJECT(decimalYBox, "QSpinBox", "tabPlot", "hbox2", 5, -1);
    OBJECT(scientificYCheck, "QCheckBox", "tabPlot", "hbox2", 6, -1);
    OBJECT(hhbox1, "QHBoxLayout", "verticalLayout_5", "verticalLayout_5", 2, 10);
    OBJECT(titleDisplayCheck, "QCheckBox", "tabPlot", "hhbox1", 1, -1);
    OBJECT(titleIn, "QLineEdit", "tabPlot", "hhbox1", 2, -1);
    OBJECT(legendShowCheck, "QCheckBox", "tabPlot", "hhbox1", 3, -1);
    OBJECT(plotBtn, "QToolButton", "tabPlot", "hhbox1", 4, -1);
    OBJECT(setPlotBtn, "QToolButton", "tabPlot", "hhbox1", 5, -1);
    OBJECT(setPlotSizeBtn, "QToolButton", "tabPlot", "hhbox1", 6, -1);
    OBJECT(adjustPlotBtn, "QToolButton", "tabPlot", "hhbox1", 7, -1);
    OBJECT(savePlotBtn, "QToolButton", "tabPlot", "hhbox1", 8, -1);
    OBJECT(copyPlotBtn, "QToolButton", "tabPlot", "hhbox1", 9, -1);
    OBJECT(sarea, "QScrollArea", "tabPlot", "verticalLayout_5", 3, -1);
    OBJECT(scontents, "QWidget", "sarea", "sarea", 0, -1);
    OBJECT(horizontalLayout_2, "QHBoxLayout", "scontents", "", -1, 1);
    // sbox has to start empty; anything that setupUi() added to it would raise the count above 0.
    OBJECT(sbox, "QVBoxLayout", "horizontalLayout_2", "horizontalLayout_2", 0, 0);

    // The third page is called taOut, without the b of tabIn and tabPlot. Rows and lookups depend
    // on exactly this spelling.
    OBJECT(taOut, "QWidget", "tabWidget", "tabWidget", 2, -1);
    OBJECT(verticalLayout_2, "QVBoxLayout", "taOut", "", -1, 1);
    OBJECT(splitter, "QSplitter", "taOut", "verticalLayout_2", 0, -1);
    // A splitter takes widgets, not layouts, so vl1 and vl2 each need a widget to sit on:
    // layoutWidget at index 0 and verticalLayoutWidget at index 1.
    OBJECT(layoutWidget, "QWidget", "splitter", "splitter", 0, -1);
    OBJECT(vl1, "QVBoxLayout", "layoutWidget", "", -1, 4);
    OBJECT(hl1, "QHBoxLayout", "vl1", "vl1", 0, 6);
    OBJECT(label_7, "QLabel", "layoutWidget", "hl1", 0, -1);
    OBJECT(comboBox, "QComboBox", "layoutWidget", "hl1", 1, -1);
    OBJECT(funcLabel, "QLabel", "layoutWidget", "hl1", 2, -1);
    OBJECT(label_13, "QLabel", "layoutWidget", "hl1", 3, -1);
    OBJECT(funcInput, "QLineEdit", "layoutWidget", "hl1", 4, -1);
    OBJECT(hl2, "QHBoxLayout", "vl1", "vl1", 1, 5);
    OBJECT(label_8, "QLabel", "layoutWidget", "hl2", 0, -1);
    OBJECT(numberSpin, "QSpinBox", "layoutWidget", "hl2", 1, -1);
    OBJECT(interceptCheck, "QCheckBox", "layoutWidget", "hl2", 2, -1);
    OBJECT(interceptIn, "QLineEdit", "layoutWidget", "hl2", 3, -1);
    OBJECT(outputTable, "CleverTableWidget", "layoutWidget", "vl1", 2, -1);
    OBJECT(horizontalLayout_4, "QHBoxLayout", "vl1", "vl1", 3, 4);
    OBJECT(label_9, "QLabel", "layoutWidget", "horizontalLayout_4", 0, -1);
    OBJECT(xIn, "QLineEdit", "layoutWidget", "horizontalLayout_4", 1, -1);
    OBJECT(calcYOut, "QToolButton", "layoutWidget", "horizontalLayout_4", 2, -1);
    OBJECT(yOut, "QLineEdit", "layoutWidget", "horizontalLayout_4", 3, -1);
    OBJECT(verticalLayoutWidget, "QWidget", "splitter", "splitter", 1, -1);
    OBJECT(vl2, "QVBoxLayout", "verticalLayoutWidget", "", -1, 4);
    OBJECT(hbox5, "QHBoxLayout", "vl2", "vl2", 0, 5);
    OBJECT(label_4, "QLabel", "verticalLayoutWidget", "hbox5", 1, -1);
    OBJECT(decimalOutBox, "QSpinBox", "verticalLayoutWidget", "hbox5", 2, -1);
    OBJECT(scientificOutCheck, "QCheckBox", "verticalLayoutWidget", "hbox5", 3, -1);
    OBJECT(fitBtn, "QToolButton", "verticalLayoutWidget", "hbox5", 4, -1);
    OBJECT(horizontalLayout, "QHBoxLayout", "vl2", "vl2", 1, 4);
    OBJECT(refineCB, "QCheckBox", "verticalLayoutWidget", "horizontalLayout", 1, -1);
    OBJECT(refineSP, "QSpinBox", "verticalLayoutWidget", "horizontalLayout", 2, -1);
    OBJECT(curveBtn, "QToolButton", "verticalLayoutWidget", "horizontalLayout", 3, -1);
    OBJECT(outputEdit, "QTextEdit", "verticalLayoutWidget", "vl2", 2, -1);
    OBJECT(horizontalLayout_5, "QHBoxLayout", "vl2", "vl2", 3, 4);
    OBJECT(label_10, "QLabel", "verticalLayoutWidget", "horizontalLayout_5", 0, -1);
    OBJECT(yIn, "QLineEdit", "verticalLayoutWidget", "horizontalLayout_5", 1, -1);
    OBJECT(calcXOut, "QToolButton", "verticalLayoutWidget", "horizontalLayout_5", 2, -1);
    OBJECT(xOut, "QLineEdit", "verticalLayoutWidget", "horizontalLayout_5", 3, -1);
#undef OBJECT
}

void FormTreeTest::objects()
{
    QFETCH(QObject *, member);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QString, container);
    QFETCH(int, position);
    QFETCH(int, itemCount);

    // The OBJECT macro made the row name from the member name, so the current tag is also the
    // object name to expect.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY2(member, "member is still null");
    QCOMPARE(member->objectName(), name);
    QCOMPARE(builtObject(name), member); // no other object carries the name
    QCOMPARE(QString::fromLatin1(member->metaObject()->className()), className);

    // The plain parent() would be one of Qt's helper widgets for a tab page or for the contents of
    // the scroll area.
    QObject *actualParent = formParent(member);
    QVERIFY(actualParent);
    QCOMPARE(actualParent->objectName(), parent);
    // Equal names alone could belong to two different objects, so the pointers are compared as
    // well.
    QCOMPARE(actualParent, builtObject(parent));

    if (!container.isEmpty())
        QCOMPARE(positionIn(builtObject(container), member), position);
    else // a layout installed on its widget
        QCOMPARE(qobject_cast<QWidget *>(actualParent)->layout(), qobject_cast<QLayout *>(member));

    // count() includes spacers and nested layouts. For hhbox it must give 8: the seven widgets
    // listed for it plus hSpace1 at position 2.
    if (auto *layout = qobject_cast<QLayout *>(member))
        QCOMPARE(layout->count(), itemCount);
}

// A spacer is a layout item and not a QObject, so it has no object name, parent or class name to
// check. Its layout and position identify it instead, and they fill the gaps left in
// objects_data().
void FormTreeTest::spacers_data()
{
    QTest::addColumn<QSpacerItem *>("spacer");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("position");

    const Ui_Widget &ui = m_built->ui;
    QTest::newRow("horizontalSpacer") << ui.horizontalSpacer << QStringLiteral("headhbpx") << 1;
    QTest::newRow("hSpace1") << ui.hSpace1 << QStringLiteral("hhbox") << 2;
    QTest::newRow("horizontalSpacer_4") << ui.horizontalSpacer_4 << QStringLiteral("hbox1") << 0;
    QTest::newRow("horizontalSpacer_5") << ui.horizontalSpacer_5 << QStringLiteral("hbox2") << 0;
    QTest::newRow("hSpace2") << ui.hSpace2 << QStringLiteral("hhbox1") << 0;
    QTest::newRow("hSpace3") << ui.hSpace3 << QStringLiteral("hl1") << 5;
    QTest::newRow("horizontalSpacer_2") << ui.horizontalSpacer_2 << QStringLiteral("hl2") << 4;
    QTest::newRow("horizontalSpacer_3") << ui.horizontalSpacer_3 << QStringLiteral("hbox5") << 0;
    QTest::newRow("horizontalSpacer_6") << ui.horizontalSpacer_6 << QStringLiteral("horizontalLayout") << 0;
}

void FormTreeTest::spacers()
{
    QFETCH(QSpacerItem *, spacer);
    QFETCH(QString, layout);
    QFETCH(int, position);

    QVERIFY2(spacer, "member is still null");
    auto *owner = qobject_cast<QLayout *>(builtObject(layout));
    QVERIFY(owner);
    // itemAt() returns null for a position past the end, which fails this comparison because the
    // spacer was found to be non-null above.
    QCOMPARE(owner->itemAt(position), static_cast<QLayoutItem *>(spacer));
    // The size hint and policies are the same for every listed spacer. One with other values would
    // need columns for them.
    QCOMPARE(spacer->sizeHint(), QSize(40, 20));
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
}

// Adds one row named after object and property, such as themeBtn.flat. Without the last argument
// the value counts as fixed, so the row also demands that retranslating leaves it alone.
void FormTreeTest::addProperty(const char *object, const char *property, const QVariant &value, Text text)
{
    QTest::addRow("%s.%s", object, property)
        << QString::fromLatin1(object) << QByteArray(property) << value << (text == Text::Translated);
}

// A text and a tooltip, both translated; a null pointer for the one a widget has not.
void FormTreeTest::addText(const char *object, const char *text, const char *toolTip)
{
    // A null pointer leaves the property unchecked; it does not say that it is empty. Where an
    // empty text matters there is a row of its own, as for the tooltip of xLabelCheck.
    if (text)
        addProperty(object, "text", utf8(text), Text::Translated);
    if (toolTip)
        addProperty(object, "toolTip", utf8(toolTip), Text::Translated);
}

void FormTreeTest::properties_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("translated");

    const QString empty;
    // QWIDGETSIZE_MAX is the maximum a widget has until one is set, so QSize(noLimit, 24) limits
    // only the height.
    constexpr int noLimit = QWIDGETSIZE_MAX;

    // Window and header row.
    addProperty("Widget", "windowTitle", QStringLiteral("Widget"), Text::Translated);
    // Neither shared form is ever shown, so no window system has had a chance to change the size.
    addProperty("Widget", "size", QSize(800, 600));
    addText("label", "根据散点数据拟合函数曲线", nullptr);
    addText("themeBtn", "主题", "更改界面主题风格");
    addProperty("themeBtn", "flat", true);
    addProperty("themeBtn", "default", false);
    addProperty("themeBtn", "styleSheet", empty);
    addText("aboutBtn", "关于...", "关于本软件...");
    addProperty("aboutBtn", "flat", true);
    addProperty("aboutBtn", "default", true);
    addProperty("aboutBtn", "styleSheet", empty);
    addProperty("tabWidget", "count", 3);
    addProperty("tabWidget", "currentIndex", 0);

    // Data tab.
    addProperty("verticalLayout_3", "sizeConstraint", QLayout::SetDefaultConstraint);
    addProperty("hhbox", "sizeConstraint", QLayout::SetDefaultConstraint);
    addProperty("horizontalLayout_6", "sizeConstraint", QLayout::SetDefaultConstraint);
    addText("loadBtn", "加载", "从文件加载数据");
    addText("saveBtn", "保存", "保存数据到文件");
    addText("refreshBtn", "刷新", "刷新表格并初始化X轴和Y轴数据");
    addText("label_16", "X轴数据(列)", nullptr);
    addText("xDataBox", nullptr, "选择作为X轴数据输入的列");
    addProperty("xDataBox", "sizePolicy", policy(QSizePolicy::Expanding, QSizePolicy::Fixed));
    addProperty("xDataBox", "currentIndex", 0);
    addText("label_17", "Y轴数据(列)", nullptr);
    addText("yDataBox", nullptr, "选择作为Y轴数据输入的列");
    addProperty("yDataBox", "sizePolicy", policy(QSizePolicy::Expanding, QSizePolicy::Fixed));
    addProperty("yDataBox", "currentIndex", 1);
    // The text is fixed but the tooltip is translated, so they need two calls; addText() would
    // treat both as translated.
    addProperty("inputLabel", "text", QStringLiteral("(Col, Row)"));
    addText("inputLabel", nullptr, "输入单元格坐标");
    addProperty("inputLabel", "minimumSize", QSize(64, 0));
    addText("inputEdit", nullptr, "输入框");
    addProperty("inputEdit", "sizePolicy", policy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    addProperty("inputEdit", "maximumSize", QSize(noLimit, 24));
    addProperty("inputEdit", "lineWrapMode", QTextEdit::NoWrap);
    addProperty("inputEdit", "readOnly", false);
    addText("inputBtn", "展开", "展开输入框");
    addProperty("inputBtn", "sizePolicy", policy(QSizePolicy::Fixed, QSizePolicy::Preferred));
    addProperty("inputBtn", "maximumSize", QSize(noLimit, noLimit));
    addProperty("inputBtn", "checkable", true);
    addProperty("inputBtn", "checked", false);
    // Passed as an int because sameValue() compares flags by their number. The input table opens
    // an editor on a double click, while outputTable below allows no editing at all.
    addProperty("inputTable", "editTriggers", int(QAbstractItemView::DoubleClicked));
    addProperty("inputTable", "sortingEnabled", false);

    // Plot settings tab.
    addText("label_5", "X轴", nullptr);
    addText("xLabelCheck", "显示轴标题", nullptr);
    addProperty("xLabelCheck", "toolTip", empty);
    addProperty("xLabelCheck", "checked", true);
    addText("xLabelIn", nullptr, "输入X轴标题");
    // Sample values such as this one are not translated, so the marked form has to show L/min
    // without the prefix.
    addProperty("xLabelIn", "text", QStringLiteral("L/min"));
    addProperty("xLabelIn", "enabled", true);
    addText("label_11", "小数位数", nullptr);
    addText("decimalXBox", nullptr, "X轴数据及绘图坐标数字显示的小数位数");
    addProperty("decimalXBox", "value", 1);
    addProperty("decimalXBox", "minimum", 0);
    addProperty("decimalXBox", "maximum", 99);
    addProperty("decimalXBox", "enabled", true);
    addText("scientificXCheck", "科学记数法", "X轴数据及绘图坐标是否采用科学计数法");
    addProperty("scientificXCheck", "checked", false);
    addProperty("scientificXCheck", "enabled", true);
    addText("label_6", "Y轴", nullptr);
    addText("yLabelCheck", "显示轴标题", nullptr);
    addProperty("yLabelCheck", "toolTip", empty);
    addProperty("yLabelCheck", "checked", true);
    addText("yLabelIn", nullptr, "输入Y轴标题");
    addProperty("yLabelIn", "text", QStringLiteral("kPa"));
    addProperty("yLabelIn", "enabled", true);
    addText("label_12", "小数位数", nullptr);
    addText("decimalYBox", nullptr, "Y轴数据及绘图坐标数字显示的小数位数");
    addProperty("decimalYBox", "value", 3);
    addProperty("decimalYBox", "minimum", 0);
    addProperty("decimalYBox", "maximum", 99);
    addProperty("decimalYBox", "enabled", true);
    addText("scientificYCheck", "科学记数法", "Y轴数据及绘图坐标是否采用科学计数法");
    addProperty("scientificYCheck", "checked", false);
    addProperty("scientificYCheck", "enabled", true);
    addText("titleDisplayCheck", "显示图表标题", "是否在绘图中显示标题");
    addProperty("titleDisplayCheck", "checked", false);
    addText("titleIn", nullptr, "输入图表标题");
    addProperty("titleIn", "text", QStringLiteral("Flow-PressureDrop"));
    // Matches the unchecked titleDisplayCheck. The axis title fields start enabled in the same
    // way, since their boxes start checked.
    addProperty("titleIn", "enabled", false);
    addText("legendShowCheck", "显示图例", "是否显示图例标签");
    addProperty("legendShowCheck", "checked", false);
    addText("plotBtn", "刷新", "刷新绘图显示");
    addText("setPlotBtn", "设置绘图", "设置绘图参数");
    addText("setPlotSizeBtn", "设置大小", "设置绘图区域大小");
    addText("adjustPlotBtn", "自适应大小", "自适应绘图区域大小");
    addText("savePlotBtn", "保存", "保存图片");
    addText("copyPlotBtn", "复制", "复制图片到剪贴板");
    addProperty("sarea", "widgetResizable", true);

    // Fit and output tab.
    addProperty("splitter", "orientation", Qt::Horizontal);
    // QVariant has no constructor for QMargins, hence fromValue(). The zeros matter because a
    // layout on a widget otherwise takes its margins from the style.
    addProperty("vl1", "contentsMargins", QVariant::fromValue(QMargins(0, 0, 0, 0)));
    addProperty("vl2", "contentsMargins", QVariant::fromValue(QMargins(0, 0, 0, 0)));
    addText("label_7", "方法", nullptr);
    addText("comboBox", nullptr, "选择拟合的函数类型");
    addProperty("comboBox", "currentIndex", 0);
    addProperty("funcLabel", "text", QStringLiteral("..."));
    addProperty("funcLabel", "textFormat", Qt::RichText);
    addProperty("funcLabel", "scaledContents", false);
    addProperty("funcLabel", "wordWrap", false);
    addProperty("label_13", "text", empty);
    addText("funcInput", nullptr, "自定义表达式，支持简单函数");
    addProperty("funcInput", "text", empty);
    addProperty("funcInput", "inputMask", empty);
    // This is the default of QLineEdit, so the row says that the form sets no shorter limit.
    addProperty("funcInput", "maxLength", 32767);
    addProperty("funcInput", "frame", true);
    addProperty("funcInput", "placeholderText", QStringLiteral("example : a1*x+exp(b*x)-c^x"));
    addText("label_8", "多项式次数", nullptr);
    addText("numberSpin", nullptr, "输入多项式函数的次数，最小次数为1");
    addProperty("numberSpin", "value", 2);
    addProperty("numberSpin", "minimum", 1);
    addProperty("numberSpin", "maximum", 99);
    addText("interceptCheck", "设置截距", "设置截距");
    addProperty("interceptCheck", "checked", false);
    addText("interceptIn", nullptr, "输入截距数值");
    addProperty("interceptIn", "text", QStringLiteral("0.0"));
    addProperty("interceptIn", "enabled", false);
    addProperty("outputTable", "editTriggers", int(QAbstractItemView::NoEditTriggers));
    addProperty("outputTable", "sortingEnabled", false);
    addText("label_9", "X点", nullptr);
    addText("xIn", nullptr, "给定X值");
    addProperty("xIn", "text", empty);
    addText("calcYOut", "计算Y值", "根据给定的X值计算Y值");
    addText("yOut", nullptr, "根据给定的X值计算Y值结果");
    addProperty("yOut", "text", empty);
    addProperty("yOut", "readOnly", true);
    addText("label_4", "小数位数", nullptr);
    addText("decimalOutBox", nullptr, "输出系数的小数位数");
    addProperty("decimalOutBox", "value", 6);
    addProperty("decimalOutBox", "minimum", 0);
    addProperty("decimalOutBox", "maximum", 99);
    addText("scientificOutCheck", "科学记数法", "输出系数是否采用科学计数法");
    addProperty("scientificOutCheck", "checked", true);
    addText("fitBtn", "计算系数", "根据输入散点数据计算拟合曲线的系数");
    addText("refineCB", "曲线细化", "是否对拟合曲线进行细化");
    addProperty("refineCB", "checked", false);
    addText("refineSP", nullptr, "细化等级n，原X轴范围按10^n分割");
    addProperty("refineSP", "value", 0);
    addProperty("refineSP", "minimum", 0);
    addProperty("refineSP", "maximum", 12);
    // Enabled although refineCB starts unchecked: the link between them acts on a toggle, so this
    // start value stands until the box is first switched.
    addProperty("refineSP", "enabled", true);
    addText("curveBtn", "更新曲线", "更新绘图显示并添加拟合的函数曲线");
    addProperty("outputEdit", "toolTip", empty);
    addProperty("outputEdit", "readOnly", true);
    addProperty("outputEdit", "documentTitle", empty);
    addText("label_10", "Y点", nullptr);
    addText("yIn", nullptr, "给定Y值");
    addProperty("yIn", "text", empty);
    addText("calcXOut", "计算X值", "根据给定的Y值计算X值");
    addText("xOut", nullptr, "根据给定的Y值计算X值结果");
    addProperty("xOut", "text", empty);
    addProperty("xOut", "readOnly", true);
}

void FormTreeTest::properties()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, translated);

    QObject *built = builtObject(object);
    QVERIFY2(built, qPrintable(object));
    // property() returns an invalid variant for a name the class does not declare. Checking the
    // declaration first makes a misspelled property fail with its own name rather than with a
    // puzzling difference in values.
    QVERIFY2(built->metaObject()->indexOfProperty(property.constData()) >= 0, property.constData());
    // Reading through the property system lets one test handle widgets and layouts alike, without
    // a cast to each class.
    const QVariant actual = built->property(property.constData());
    QVERIFY2(sameValue(actual, value), qPrintable(described(actual) + QLatin1String(" != ") + described(value)));

    // Under a translator, translated texts change and every other property stays as built.
    const QVariant expectedMarked = translated ? QVariant(MarkingTranslator::marked(value.toString())) : value;
    const QVariant marked = markedObject(object)->property(property.constData());
    QVERIFY2(sameValue(marked, expectedMarked),
             qPrintable(described(marked) + QLatin1String(" != ") + described(expectedMarked)));
}

void FormTreeTest::tabs_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");

    QTest::newRow("data") << 0 << QStringLiteral("tabIn") << utf8("输入");
    QTest::newRow("plot") << 1 << QStringLiteral("tabPlot") << utf8("绘图");
    QTest::newRow("fit") << 2 << QStringLiteral("taOut") << utf8("输出");
}

// A tab's text belongs to the tab widget and is not a property of the page, so properties() can't
// reach it. Each row ties index, page and text together, and swapped pages fail here.
void FormTreeTest::tabs()
{
    QFETCH(int, index);
    QFETCH(QString, page);
    QFETCH(QString, text);

    QTabWidget *tabs = m_built->ui.tabWidget;
    QCOMPARE(tabs->widget(index), builtObject(page));
    QCOMPARE(tabs->tabText(index), text);
    QCOMPARE(m_marked->ui.tabWidget->tabText(index), MarkingTranslator::marked(text));
}

void FormTreeTest::comboItems_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("translated");

    // The column choosers name table columns, which need no translation.
    QTest::newRow("xDataBox") << QStringLiteral("xDataBox") << QStringList{QStringLiteral("1"), QStringLiteral("2")}
                              << false;
    QTest::newRow("yDataBox") << QStringLiteral("yDataBox") << QStringList{QStringLiteral("1"), QStringLiteral("2")}
                              << false;
    // Two items read the same; they are told apart by index only.
    QTest::newRow("comboBox") << QStringLiteral("comboBox") << QStringList{utf8("多项式"), utf8("指数"), utf8("指数"),
                                                                           utf8("对数"),   utf8("乘幂"), utf8("自定义")}
                              << true;
}

void FormTreeTest::comboItems()
{
    QFETCH(QString, combo);
    QFETCH(QStringList, items);
    QFETCH(bool, translated);

    // Runs the same check on both forms. The built one never expects marks; the marked one expects
    // them only in a translated row, so xDataBox has to show 1 and 2 both times.
    for (const auto &[form, mark] : {std::pair{m_built.get(), false}, std::pair{m_marked.get(), translated}}) {
        auto *box = form->window.findChild<QComboBox *>(combo);
        QVERIFY(box);
        QStringList actual;
        for (int i = 0; i < box->count(); ++i)
            actual << box->itemText(i);
        QStringList expected = items;
        if (mark) {
            for (QString &item : expected)
                item = MarkingTranslator::marked(item);
        }
        // Comparing whole lists also catches a missing, extra or moved item.
        QCOMPARE(actual, expected);
    }
}

void FormTreeTest::tableItems_data()
{
    QTest::addColumn<QString>("table");
    // One of cell, horizontal or vertical; tableItems() uses it to choose where the item is read
    // from.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    const auto cell = [](const char *table, int row, int column, const char *text) {
        QTest::addRow("%s cell %d,%d", table, row, column)
            << QString::fromLatin1(table) << QStringLiteral("cell") << row << column << QString::fromLatin1(text);
    };
    // The index goes into both the row and the column, because tableItems() reads the column for a
    // horizontal header and the row for a vertical one.
    const auto header = [](const char *table, const char *kind, int index, const char *text) {
        QTest::addRow("%s %s header %d", table, kind, index)
            << QString::fromLatin1(table) << QString::fromLatin1(kind) << index << index << QString::fromLatin1(text);
    };

    cell("inputTable", 0, 0, "2");
    cell("inputTable", 0, 1, "0.1");
    cell("inputTable", 1, 0, "4");
    cell("inputTable", 1, 1, "0.3");
    cell("inputTable", 2, 0, "6");
    cell("inputTable", 2, 1, "0.6");
    cell("inputTable", 3, 0, "8");
    cell("inputTable", 3, 1, "1.1");
    cell("inputTable", 4, 0, "10");
    cell("inputTable", 4, 1, "1.7");

    header("outputTable", "horizontal", 0, "x");
    // The headers line up with the cells below: r^2 with 0.96, a0 with .125, a1 with 1.12 and a2
    // with 0.322. These are the numbers of the example result in documents_data().
    header("outputTable", "vertical", 0, "r^2");
    header("outputTable", "vertical", 1, "a0");
    header("outputTable", "vertical", 2, "a1");
    header("outputTable", "vertical", 3, "a2");
    cell("outputTable", 0, 0, "0.96");
    cell("outputTable", 1, 0, ".125"); // as the fit writes it, without a leading zero
    cell("outputTable", 2, 0, "1.12");
    cell("outputTable", 3, 0, "0.322");
}

void FormTreeTest::tableItems()
{
    QFETCH(QString, table);
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);

    // Both forms have to show the same text, because table contents are data and must not pass
    // through the translator.
    for (Form *form : {m_built.get(), m_marked.get()}) {
        auto *widget = form->window.findChild<QTableWidget *>(table);
        QVERIFY(widget);
        // Any kind other than the two header names is read as a cell, so a misspelled kind would
        // go unnoticed here.
        QTableWidgetItem *item = kind == QLatin1String("horizontal") ? widget->horizontalHeaderItem(column)
            : kind == QLatin1String("vertical")                      ? widget->verticalHeaderItem(row)
                                                                     : widget->item(row, column);
        QVERIFY(item);
        // An item of a class that reports its own type fails here, even when its text is right.
        QCOMPARE(item->type(), int(QTableWidgetItem::Type));
        QCOMPARE(item->text(), text);
    }
}

void FormTreeTest::extents()
{
    const Ui_Widget &ui = m_built->ui;
    QCOMPARE(ui.splitter->count(), 2);
    // Lower bounds only, so a table may have spare rows and columns. Five rows by two columns is
    // what the cells listed in tableItems_data() take up.
    QVERIFY(ui.inputTable->rowCount() >= 5);
    QVERIFY(ui.inputTable->columnCount() >= 2);
    QVERIFY(ui.outputTable->rowCount() >= 4);
    QVERIFY(ui.outputTable->columnCount() >= 1);
    // isHidden() tells whether the header was hidden explicitly. isVisible() would be of no use,
    // as it is false for everything in a window that was never shown.
    QVERIFY(!ui.outputTable->horizontalHeader()->isHidden());
    // The input table's headers are left to the table itself.
    QVERIFY(!ui.inputTable->horizontalHeaderItem(0));
    QVERIFY(!ui.inputTable->verticalHeaderItem(0));
}

void FormTreeTest::documents_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QStringList>("paragraphs");
    // One number for both the top and the bottom margin of each paragraph.
    QTest::addColumn<int>("verticalMargin");
    // The whole text of the editor after A1 has been typed, not just the typed part.
    QTest::addColumn<QString>("typedAfterwards");

    QTest::newRow("inputEdit: one empty paragraph")
        << QStringLiteral("inputEdit") << QStringList{QString()} << 0 << QStringLiteral("A1");
    QTest::newRow("outputEdit: the example result")
        << QStringLiteral("outputEdit")
        << QStringList{QStringLiteral("y=0.125+1.12*x+0.322*pow(x,2)"), QStringLiteral("r^2=0.96")} << 6
        << QStringLiteral("y=0.125+1.12*x+0.322*pow(x,2)\nr^2=0.96"); // read-only: typing changes nothing
}

void FormTreeTest::documents()
{
    QFETCH(QString, editor);
    QFETCH(QStringList, paragraphs);
    QFETCH(int, verticalMargin);
    QFETCH(QString, typedAfterwards);

    Form form; // typing below changes the document
    auto *edit = form.window.findChild<QTextEdit *>(editor);
    QVERIFY(edit);
    const QTextDocument *document = edit->document();
    // Compared before the loop, which uses the block number as an index into paragraphs and would
    // run past the end if there were more blocks.
    QCOMPARE(document->blockCount(), paragraphs.size());

    int index = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++index) {
        QCOMPARE(block.text(), paragraphs.at(index));
        const QTextBlockFormat paragraph = block.blockFormat();
        QCOMPARE(paragraph.topMargin(), qreal(verticalMargin));
        QCOMPARE(paragraph.bottomMargin(), qreal(verticalMargin));
        QCOMPARE(paragraph.leftMargin(), 0.0);
        QCOMPARE(paragraph.rightMargin(), 0.0);
        QCOMPARE(paragraph.indent(), 0);
        QCOMPARE(paragraph.textIndent(), 0.0);

        // The body's font reaches every paragraph and every run of text in it.
        QList<QTextCharFormat> formats{block.charFormat()};
        for (auto run = block.begin(); !run.atEnd(); ++run)
            formats << run.fragment().charFormat();
        for (const QTextCharFormat &format : formats) {
            // Each format has to name the family itself. One that merely inherits the widget's
            // font gives an empty list and fails.
            QCOMPARE(format.fontFamilies().toStringList(), QStringList{QStringLiteral("Microsoft YaHei UI")});
            QCOMPARE(format.fontPointSize(), 9.0);
            QCOMPARE(format.fontWeight(), int(QFont::Normal));
            QCOMPARE(format.fontItalic(), false);
        }
    }

    // Typing comes last, since it changes the text and formats compared above. An editable field
    // ends up with A1, and a read-only one keeps its paragraphs, joined by a line break in
    // toPlainText().
    QTest::keyClicks(edit, QStringLiteral("A1"));
    QCOMPARE(edit->toPlainText(), typedAfterwards);
}

QTEST_MAIN(FormTreeTest)
#include "tst_formtree.moc"
