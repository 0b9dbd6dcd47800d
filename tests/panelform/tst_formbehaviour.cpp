// What the form does once built: the window's name, the enabling links, retranslating, the
// order of its translated texts, the host's slots connected by name, and the theme icons.

#include "formfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QMetaProperty>
#include <QTableWidgetItem>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

// Builds the form in short-lived windows and checks how it reacts to toggled boxes, a second
// retranslation, host slots and icon themes. Two of the tests compare snapshots from stateOf()
// taken before and after an action, so a change to an unrelated widget fails them as well.
// RecordingTranslator and TestIconTheme act on the whole application: they have to be in place
// before the form asks for its texts or icons, and are taken away again afterwards.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Qt names its internal helper widgets with the prefix qt_ or leaves them unnamed. A form widget
// named that way would drop out of every snapshot without notice.
bool isFormObject(const QObject *object)
{
    return !object->objectName().isEmpty() && !object->objectName().startsWith(QLatin1String("qt_"));
}

// What the user or host can change on each widget of the form: its user property (check state,
// value, text, current item), enabled state, current index and, for tables, the cells and the
// sorting flag.
QMap<QString, QVariant> stateOf(const QWidget &window)
{
    QMap<QString, QVariant> state;
    const auto widgets = window.findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!isFormObject(widget))
            continue;
        const QString name = widget->objectName();
        // The user property is the one a class marks as its main value, such as checked on a check
        // box or text on a line edit. A plain container has none and gets no such entry.
        const QMetaProperty user = widget->metaObject()->userProperty();
        if (user.isValid())
            state.insert(name + QLatin1Char('.') + QLatin1String(user.name()), user.read(widget));
        state.insert(name + QLatin1String(".enabled"), widget->isEnabled());
        // property() returns an invalid variant for a name the class lacks, so this entry exists
        // only for widgets with an index, such as combo boxes and the tab widget.
        const QVariant index = widget->property("currentIndex");
        if (index.isValid())
            state.insert(name + QLatin1String(".currentIndex"), index);
        if (auto *table = qobject_cast<QTableWidget *>(widget)) {
            state.insert(name + QLatin1String(".sortingEnabled"), table->isSortingEnabled());
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int column = 0; column < table->columnCount(); ++column) {
                    // A cell that was never filled has no item; the marker keeps it apart from a
                    // cell with an empty text.
                    const QTableWidgetItem *item = table->item(row, column);
                    state.insert(name + QStringLiteral(".cell(%1,%2)").arg(row).arg(column),
                                 item ? item->text() : QStringLiteral("<none>"));
                }
            }
        }
    }
    return state;
}

// isEnabled() also turns false when an ancestor is disabled, so the list shows the effective
// state. It is sorted so that two lists can be compared whatever the order of the children.
QStringList disabledWidgets(const QWidget &window)
{
    QStringList names;
    const auto widgets = window.findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (isFormObject(widget) && !widget->isEnabled())
            names << widget->objectName();
    }
    names.sort();
    return names;
}

// Remembers, in order, every source text asked for in the "Widget" context.
class RecordingTranslator : public QTranslator {
public:
    // translate() is const in QTranslator, so what it records has to be mutable.
    mutable QStringList sources;
    mutable int disambiguated = 0;

    // The base class counts as empty until it has loaded a file, and installTranslator() reports
    // failure for an empty translator.
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        if (std::strcmp(context, "Widget") == 0) {
            sources << QString::fromUtf8(sourceText);
            // An n of -1 means that the caller gave no plural count.
            if (disambiguation || n != -1)
                ++disambiguated;
        }
        // A null string tells Qt that this translator has no answer, so the form still shows its
        // source texts while being recorded.
        return QString();
    }
};

// The translated texts in the order retranslateUi() sets them: window title, header row, then
// each page's texts followed by its tab text; a widget's tooltip comes before its text.
QStringList translatedTextsInOrder()
{
    // Repeated texts are separate requests and must stay: the recorded list is compared element by
    // element. 设置截距, for example, stands twice in a row, once as tooltip and once as text.
    const char *const texts[] = {
        "Widget",
        "根据散点数据拟合函数曲线",
        "更改界面主题风格",
        "主题",
        "关于本软件...",
        "关于...",
        // data tab
        "从文件加载数据",
        "加载",
        "保存数据到文件",
        "保存",
        "刷新表格并初始化X轴和Y轴数据",
        "刷新",
        "X轴数据(列)",
        "选择作为X轴数据输入的列",
        "Y轴数据(列)",
        "选择作为Y轴数据输入的列",
        "输入单元格坐标",
        "输入框",
        "展开输入框",
        "展开",
        "输入",
        // plot settings tab
        "X轴",
        "显示轴标题",
        "输入X轴标题",
        "小数位数",
        "X轴数据及绘图坐标数字显示的小数位数",
        "X轴数据及绘图坐标是否采用科学计数法",
        "科学记数法",
        "Y轴",
        "显示轴标题",
        "输入Y轴标题",
        "小数位数",
        "Y轴数据及绘图坐标数字显示的小数位数",
        "Y轴数据及绘图坐标是否采用科学计数法",
        "科学记数法",
        "是否在绘图中显示标题",
        "显示图表标题",
        "输入图表标题",
        "是否显示图例标签",
        "显示图例",
        "刷新绘图显示",
        "刷新",
        "设置绘图参数",
        "设置绘图",
        "设置绘图区域大小",
        "设置大小",
        "自适应绘图区域大小",
        "自适应大小",
        "保存图片",
        "保存",
        "复制图片到剪贴板",
        "复制",
        "绘图",
        // fit and output tab
        "方法",
        "多项式",
        "指数",
        "指数",
        "对数",
        "乘幂",
        "自定义",
        "选择拟合的函数类型",
        "自定义表达式，支持简单函数",
        "多项式次数",
        "输入多项式函数的次数，最小次数为1",
        "设置截距",
        "设置截距",
        "输入截距数值",
        "X点",
        "给定X值",
        "根据给定的X值计算Y值",
        "计算Y值",
        "根据给定的X值计算Y值结果",
        "小数位数",
        "输出系数的小数位数",
        "输出系数是否采用科学计数法",
        "科学记数法",
        "根据输入散点数据计算拟合曲线的系数",
        "计算系数",
        "是否对拟合曲线进行细化",
        "曲线细化",
        "细化等级n，原X轴范围按10^n分割",
        "更新绘图显示并添加拟合的函数曲线",
        "更新曲线",
        "Y点",
        "给定Y值",
        "根据给定的Y值计算X值",
        "计算X值",
        "根据给定的Y值计算X值结果",
        "输出",
    };
    QStringList list;
    for (const char *text : texts)
        list << utf8(text);
    return list;
}

// A minimal icon theme in a temporary folder, made current for the lifetime of this object.
class TestIconTheme {
public:
    // The initializer list reads the current search paths and theme name before the body replaces
    // them, so the destructor can restore them.
    explicit TestIconTheme(const QStringList &iconNames)
        : m_searchPaths(QIcon::themeSearchPaths()), m_themeName(QIcon::themeName())
    {
        const QString theme = QStringLiteral("tamsel-form-test");
        QDir root(m_dir.path());
        root.mkpath(theme + QLatin1String("/16x16"));
        QFile index(root.filePath(theme + QLatin1String("/index.theme")));
        if (index.open(QIODevice::WriteOnly)) {
            // Qt looks for images only in the folders that index.theme lists, so the 16x16 entry
            // has to match the folder created above.
            index.write("[Icon Theme]\nName=tamsel-form-test\nDirectories=16x16\n\n"
                        "[16x16]\nSize=16\nType=Fixed\n");
        }
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        for (const QString &name : iconNames)
            image.save(root.filePath(theme + QLatin1String("/16x16/") + name + QLatin1String(".png")));
        // The temporary folder replaces the search paths instead of joining them, so a theme
        // installed in one of the old paths can't supply an icon left out of iconNames.
        QIcon::setThemeSearchPaths({m_dir.path()});
        QIcon::setThemeName(theme);
    }

    // The body runs before the members are destroyed, so Qt no longer points at the folder when
    // QTemporaryDir deletes it.
    ~TestIconTheme()
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setThemeName(m_themeName);
    }

    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QStringList m_searchPaths;
    QString m_themeName;
};

} // namespace

// A host window with slots named after the form's objects.
class HostWindow : public QWidget {
    Q_OBJECT

public:
    // There is no connect() call here: the slots below run only if setupUi() connects the slots of
    // the widget it is given by their names.
    HostWindow() { ui.setupUi(this); }

    Ui_Widget ui;
    int fitClicks = 0;
    // One entry for each toggle, holding the state of the field at the moment the slot ran.
    QList<bool> xLabelInEnabledWhenToggled;

public slots:
    // The name joins the prefix on, the object name and the signal name. Renaming the slot or the
    // button breaks the match.
    void on_fitBtn_clicked() { ++fitClicks; }
    // The field is read inside the slot, since reading it later could not show which of the two
    // slots on this signal ran first.
    void on_xLabelCheck_toggled(bool) { xLabelInEnabledWhenToggled << ui.xLabelIn->isEnabled(); }
};

// Every test builds a new form for each data row, so no row depends on what another one changed.
class FormBehaviourTest : public QObject {
    Q_OBJECT

private slots:
    void windowName_data();
    void windowName();
    void enablingLinks_data();
    void enablingLinks();
    void retranslateKeepsState_data();
    void retranslateKeepsState();
    void translationOrder_data();
    void translationOrder();
    void hostSlotsConnectedByName();
    void icons_data();
    void icons();
    void windowIcon();
};

// An unnamed window is expected to end up as Widget, while a name that the host set before
// setupUi() has to survive.
void FormBehaviourTest::windowName_data()
{
    QTest::addColumn<QString>("givenName");
    QTest::addColumn<QString>("expectedName");

    QTest::newRow("unnamed window") << QString() << QStringLiteral("Widget");
    QTest::newRow("named by the host") << QStringLiteral("mainWindow") << QStringLiteral("mainWindow");
}

void FormBehaviourTest::windowName()
{
    QFETCH(QString, givenName);
    QFETCH(QString, expectedName);

    Form form(givenName);
    QCOMPARE(form.window.objectName(), expectedName);
}

void FormBehaviourTest::enablingLinks_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QStringList>("targets");
    // The state right after setupUi(), before any toggle; it need not match the box.
    QTest::addColumn<bool>("targetsStartEnabled");

    QTest::newRow("intercept") << QStringLiteral("interceptCheck") << QStringList{QStringLiteral("interceptIn")}
                               << false;
    QTest::newRow("chart title") << QStringLiteral("titleDisplayCheck") << QStringList{QStringLiteral("titleIn")}
                                 << false;
    QTest::newRow("x axis") << QStringLiteral("xLabelCheck")
                            << QStringList{QStringLiteral("decimalXBox"), QStringLiteral("scientificXCheck"),
                                           QStringLiteral("xLabelIn")}
                            << true;
    QTest::newRow("y axis") << QStringLiteral("yLabelCheck")
                            << QStringList{QStringLiteral("decimalYBox"), QStringLiteral("scientificYCheck"),
                                           QStringLiteral("yLabelIn")}
                            << true;
    // The refinement level starts enabled although its box starts unchecked.
    QTest::newRow("refinement") << QStringLiteral("refineCB") << QStringList{QStringLiteral("refineSP")} << true;
}

// Toggling a box twice sets its fields' enabled state to the box's state each time, leaves their
// values alone, and touches no other widget.
void FormBehaviourTest::enablingLinks()
{
    QFETCH(QString, sender);
    QFETCH(QStringList, targets);
    QFETCH(bool, targetsStartEnabled);

    Form form;
    auto *check = form.window.findChild<QCheckBox *>(sender);
    QVERIFY(check);
    const bool initiallyChecked = check->isChecked();
    const QStringList disabledAtStart = disabledWidgets(form.window);
    const QMap<QString, QVariant> stateAtStart = stateOf(form.window);
    for (const QString &target : targets)
        QCOMPARE(!disabledAtStart.contains(target), targetsStartEnabled);

    // The opposite state comes first so that both calls really toggle the box: setChecked() emits
    // nothing when the state stays the same. For refineCB the order is checked, then unchecked.
    for (const bool checked : {!initiallyChecked, initiallyChecked}) {
        check->setChecked(checked);
        // Each pass starts from the initial list, takes the targets out and puts them back only
        // when the box is unchecked. Removing first avoids a duplicate for a field that was
        // already disabled. Checking interceptCheck, for example, has to drop interceptIn and
        // leave titleIn.
        QStringList expectedDisabled = disabledAtStart;
        for (const QString &target : targets) {
            expectedDisabled.removeAll(target);
            if (!checked)
                expectedDisabled << target;
        }
        // disabledWidgets() returns a sorted list, so the expected one needs the same order.
        expectedDisabled.sort();
        QCOMPARE(disabledWidgets(form.window), expectedDisabled);
    }

    // The enabled state of the targets was compared in the loop and may end up different: refineSP
    // starts enabled but is disabled after the last toggle. Those entries are set back to their
    // start values, so the comparison covers everything else.
    QMap<QString, QVariant> stateAtEnd = stateOf(form.window);
    for (const QString &target : targets)
        stateAtEnd.insert(target + QLatin1String(".enabled"), stateAtStart.value(target + QLatin1String(".enabled")));
    QCOMPARE(stateAtEnd, stateAtStart);
}

void FormBehaviourTest::retranslateKeepsState_data()
{
    QTest::addColumn<bool>("sorting");
    QTest::addColumn<QString>("inputMask"); // a host's mask on the custom expression

    QTest::newRow("tables unsorted, no mask") << false << QString();
    QTest::newRow("tables sorted by the host, masked expression") << true << QStringLiteral("9999");
}

// A second retranslateUi() keeps everything the user and the host changed, except that it
// empties the custom expression and drops its input mask.
void FormBehaviourTest::retranslateKeepsState()
{
    QFETCH(bool, sorting);
    QFETCH(QString, inputMask);

    Form form;
    Ui_Widget &ui = form.ui;
    // Each value set from here on differs from the one setupUi() gives, so a retranslation that
    // resets a widget shows up.
    ui.tabWidget->setCurrentIndex(2);
    ui.xLabelCheck->setChecked(false);
    ui.interceptCheck->setChecked(true);
    ui.refineCB->setChecked(true);
    ui.scientificOutCheck->setChecked(false);
    ui.inputBtn->setChecked(true);
    ui.numberSpin->setValue(5);
    ui.decimalYBox->setValue(7);
    ui.refineSP->setValue(3);
    // Index 2 is the second of two items with the same text. Restoring the choice by its text
    // would land on index 1.
    ui.comboBox->setCurrentIndex(2);
    ui.xDataBox->setCurrentIndex(1);
    ui.yDataBox->setCurrentIndex(0);
    ui.xLabelIn->setText(QStringLiteral("m^3/h"));
    ui.titleIn->setText(QStringLiteral("typed title"));
    ui.interceptIn->setText(QStringLiteral("1.5"));
    ui.inputTable->item(0, 1)->setText(QStringLiteral("9.9"));
    ui.outputTable->item(1, 0)->setText(QStringLiteral("0.5"));
    // With sorting on, a new text in the sorted column can move its row, so the cells are written
    // first.
    ui.inputTable->setSortingEnabled(sorting);
    ui.outputTable->setSortingEnabled(sorting);
    ui.funcInput->setInputMask(inputMask);
    // The mask 9999 asks for four digits; 1234 fills it, so both rows hold the same text before
    // retranslating.
    ui.funcInput->setText(QStringLiteral("1234"));
    QCOMPARE(ui.funcInput->text(), QStringLiteral("1234"));

    // Taken after all edits and after sorting, then corrected in the one entry that retranslating
    // is meant to change.
    QMap<QString, QVariant> expected = stateOf(form.window);
    expected.insert(QStringLiteral("funcInput.text"), QString());
    ui.retranslateUi(&form.window);

    QCOMPARE(stateOf(form.window), expected);
    // stateOf() does not record the input mask, so it is checked on its own.
    QCOMPARE(ui.funcInput->inputMask(), QString());
    QCOMPARE(ui.inputTable->isSortingEnabled(), sorting);
    QCOMPARE(ui.outputTable->isSortingEnabled(), sorting);
}

void FormBehaviourTest::translationOrder_data()
{
    QTest::addColumn<bool>("afterSetup");

    QTest::newRow("within setupUi") << false;
    QTest::newRow("retranslateUi called by the host") << true;
}

void FormBehaviourTest::translationOrder()
{
    QFETCH(bool, afterSetup);

    RecordingTranslator translator;
    // When afterSetup is true, the form is built before the translator is installed, so only the
    // later retranslateUi() call is recorded. Otherwise the recording covers setupUi() itself.
    // Both ways must give the same list.
    std::unique_ptr<Form> form;
    if (afterSetup)
        form = std::make_unique<Form>();
    QCoreApplication::installTranslator(&translator);
    if (afterSetup)
        form->ui.retranslateUi(&form->window);
    else
        form = std::make_unique<Form>();
    // Removed before the comparisons, which leave the function when they fail.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(translator.sources, translatedTextsInOrder());
    QCOMPARE(translator.disambiguated, 0);
}

void FormBehaviourTest::hostSlotsConnectedByName()
{
    HostWindow host;
    // fitBtn is on the third page, which has to be current and exposed before a mouse click is
    // simulated.
    host.ui.tabWidget->setCurrentIndex(2);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QTest::mouseClick(host.ui.fitBtn, Qt::LeftButton);
    QCOMPARE(host.fitClicks, 1);

    // The host's slot runs after the form's own link has updated the field.
    host.ui.xLabelCheck->setChecked(false);
    // The box starts checked, so the two calls switch it off and on and record false, true. If the
    // host's slot ran before the form's link, the list would read true, false.
    host.ui.xLabelCheck->setChecked(true);
    QCOMPARE(host.xLabelInEnabledWhenToggled, (QList<bool>{false, true}));
}

void FormBehaviourTest::icons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("iconName"); // empty: no icon

    QTest::newRow("loadBtn") << QStringLiteral("loadBtn") << QStringLiteral("folder-open");
    QTest::newRow("saveBtn") << QStringLiteral("saveBtn") << QStringLiteral("document-save");
    QTest::newRow("refreshBtn") << QStringLiteral("refreshBtn") << QStringLiteral("system-reboot");
    QTest::newRow("inputBtn") << QStringLiteral("inputBtn") << QStringLiteral("go-down");
    QTest::newRow("plotBtn") << QStringLiteral("plotBtn") << QStringLiteral("view-refresh");
    QTest::newRow("setPlotBtn") << QStringLiteral("setPlotBtn") << QStringLiteral("document-properties");
    QTest::newRow("setPlotSizeBtn") << QStringLiteral("setPlotSizeBtn") << QStringLiteral("view-fullscreen");
    QTest::newRow("adjustPlotBtn") << QStringLiteral("adjustPlotBtn") << QStringLiteral("zoom-fit-best");
    QTest::newRow("savePlotBtn") << QStringLiteral("savePlotBtn") << QStringLiteral("document-save-as");
    QTest::newRow("copyPlotBtn") << QStringLiteral("copyPlotBtn") << QStringLiteral("edit-copy");
    QTest::newRow("calcYOut") << QStringLiteral("calcYOut") << QStringLiteral("media-seek-forward");
    QTest::newRow("fitBtn") << QStringLiteral("fitBtn") << QStringLiteral("media-playback-start");
    QTest::newRow("curveBtn shares the plot icon") << QStringLiteral("curveBtn") << QStringLiteral("view-refresh");
    // The last three rows expect a null icon: calcXOut because icons() leaves its icon out of the
    // test theme, the other two because they carry none.
    QTest::newRow("calcXOut: missing from the theme") << QStringLiteral("calcXOut") << QString();
    QTest::newRow("themeBtn: none") << QStringLiteral("themeBtn") << QString();
    QTest::newRow("aboutBtn: none") << QStringLiteral("aboutBtn") << QString();
}

void FormBehaviourTest::icons()
{
    QFETCH(QString, button);
    QFETCH(QString, iconName);

    // Every icon the form asks for, except the one that shows what happens when one is missing.
    const TestIconTheme theme(
        {QStringLiteral("folder-open"), QStringLiteral("document-save"), QStringLiteral("system-reboot"),
         QStringLiteral("go-down"), QStringLiteral("view-refresh"), QStringLiteral("document-properties"),
         QStringLiteral("view-fullscreen"), QStringLiteral("zoom-fit-best"), QStringLiteral("document-save-as"),
         QStringLiteral("edit-copy"), QStringLiteral("media-seek-forward"), QStringLiteral("media-playback-start")});
    // The theme has to exist before the form is built, since the buttons get their icons while
    // setupUi() runs.
    QVERIFY(theme.isValid());
    Form form;

    auto *widget = form.window.findChild<QAbstractButton *>(button);
    QVERIFY(widget);
    const QIcon icon = widget->icon();
    if (iconName.isEmpty()) {
        QVERIFY(icon.isNull());
    } else {
        QVERIFY(!icon.isNull());
        // For a theme icon, name() gives the name it was looked up by, which tells the right icon
        // from any other that loads.
        QCOMPARE(icon.name(), iconName);
    }
    // The expected style comes from a new QToolButton, so the row holds as long as the form leaves
    // the default alone. Push buttons have no such style and skip this.
    if (auto *toolButton = qobject_cast<QToolButton *>(widget))
        QCOMPARE(toolButton->toolButtonStyle(), QToolButton().toolButtonStyle());
}

void FormBehaviourTest::windowIcon()
{
    // Checked first, so that a missing resource is not mistaken for a form that sets no icon.
    QVERIFY(QFile::exists(QStringLiteral(":/image/curve.png")));
    Form form;
    const QIcon icon = form.window.windowIcon();
    QVERIFY(!icon.isNull());
    // Asking for a pixmap makes Qt decode the image, which a non-null icon alone does not prove.
    QVERIFY(!icon.pixmap(QSize(32, 32)).isNull());
}

QTEST_MAIN(FormBehaviourTest)
#include "tst_formbehaviour.moc"
