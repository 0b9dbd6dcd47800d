/*
 * Builds the form of a curve fitting window and fills in its texts. setupUi() makes the header row
 * and then the tabs for data, plot and fit; the build functions store what they make in Ui_Widget,
 * where later ones find their parent widget and layout, so the order of the calls matters.
 * Translated texts come afterwards from retranslateUi(), which can run again on a finished form,
 * while untranslated texts and starting values are set at construction. Signal links, start
 * selections and the connection of slots by name come last, once the widgets exist.
 */
#include <tamsel/panelform/ui_widget.h>

#include "themeicon.h"

#include <iconres/iconres.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMetaObject>
#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QTableWidgetItem>

#include <array>

// The texts go straight to QCoreApplication::translate("Widget", ...), so that lupdate finds
// every one of them. Source texts are Chinese and this file is UTF-8: translate() reads its
// const char * arguments as UTF-8, and so does lupdate.

namespace {

using tamsel::panelform::ThemeIcon;
using tamsel::panelform::themeIcon;

// Every spacer of the form pushes its neighbours apart horizontally.
QSpacerItem *newHorizontalSpacer()
{
    // A spacer item is no QObject and has no parent: the layout that receives it through addItem()
    // owns and deletes it. The width of 40 is only a hint, which Expanding lets grow or shrink to
    // nothing, while Minimum keeps the height from going below 20.
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Copies the widget's own height-for-width flag into the shared policy before applying it,
// so one policy object can serve several widgets.
void applySizePolicy(QWidget *widget, QSizePolicy &policy)
{
    // The policy comes by reference and is changed here, so the caller's object carries the flag
    // of the widget handled last. The widget keeps its own copy, which is why reusing the policy
    // for the next widget does not touch the previous one.
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

// With a stretch of 0 a widget claims no fixed proportion of the row; when its neighbours have
// none either, the layout shares out spare room by their size policies alone.
QSizePolicy unstretchedPolicy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    return policy;
}

// Makes an item that belongs to no table yet; the setItem() or header item call it is passed to
// takes ownership. It is a plain QTableWidgetItem, which tablesheet_p.h counts as
// CellKind::PlainItem, and kindAfterWrite() leaves that kind as it is even when the new text is a
// formula.
QTableWidgetItem *newFixedTextItem(const QString &text)
{
    auto *item = new QTableWidgetItem();
    item->setText(text);
    return item;
}

// Re-applying the saved flag keeps whatever sorting state the host chose for the table.
void keepSortingState(QTableWidget *table)
{
    // Switching sorting on makes QTableView sort at once by the current sort column. A table that
    // had sorting on is therefore sorted again here, and one that had it off keeps the order of
    // its rows.
    const bool sortingEnabled = table->isSortingEnabled();
    table->setSortingEnabled(false);
    table->setSortingEnabled(sortingEnabled);
}

// The document head that QTextEdit writes for rich text; the body carries the form's font.
QString richTextDocument(QStringView bodyParagraphs)
{
    // Being static, the head is built on the first call and shared by later ones. It leaves the
    // html and body elements open, and the tail closes them, so the caller passes paragraphs only.
    static const QString head = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
        "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" /><style type=\"text/css\">\n"
        "p, li { white-space: pre-wrap; }\n"
        "hr { height: 1px; border-width: 0; }\n"
        "li.unchecked::marker { content: \"\\2610\"; }\n"
        "li.checked::marker { content: \"\\2612\"; }\n"
        "</style></head><body style=\" font-family:'Microsoft YaHei UI'; font-size:9pt; font-weight:400; "
        "font-style:normal;\">\n");
    const QLatin1String tail("</body></html>");
    QString document;
    // Reserves the full length up front, so that the three appends need no further allocation.
    document.reserve(head.size() + bodyParagraphs.size() + tail.size());
    document.append(head).append(bodyParagraphs).append(tail);
    return document;
}

// One paragraph without text or margins. The Qt property -qt-paragraph-type:empty marks it as an
// empty block, with the line break standing in for its missing content.
QString emptyInputDocument()
{
    return richTextDocument(u"<p style=\"-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; "
                            u"margin-right:0px; -qt-block-indent:0; text-indent:0px;\"><br /></p>");
}

// The backslash before the first asterisk is a Markdown escape, doubled for C++: without it the
// asterisk could be read as emphasis. The blank line makes the equation and r^2 separate
// paragraphs.
QString exampleResultMarkdown()
{
    return QStringLiteral("y=0.125+1.12\\*x+0.322*pow(x,2)\n\nr^2=0.96\n\n");
}

// The same two lines as exampleResultMarkdown(), here as HTML, where an asterisk has no special
// meaning and needs no escape. Margins of 6px above and below set the paragraphs apart.
QString exampleResultDocument()
{
    return richTextDocument(u"<p style=\" margin-top:6px; margin-bottom:6px; margin-left:0px; margin-right:0px; "
                            u"-qt-block-indent:0; text-indent:0px;\">y=0.125+1.12*x+0.322*pow(x,2)</p>\n"
                            u"<p style=\" margin-top:6px; margin-bottom:6px; margin-left:0px; margin-right:0px; "
                            u"-qt-block-indent:0; text-indent:0px;\">r^2=0.96</p>");
}

// Needs ui.verticalLayout, which setupUi() creates on the window before this call. The row becomes
// the first entry of that layout and so stays above the tabs.
void buildHeaderRow(Ui_Widget &ui, QWidget *Widget)
{
    ui.headhbpx = new QHBoxLayout();
    ui.headhbpx->setObjectName(QStringLiteral("headhbpx"));
    ui.label = new QLabel(Widget);
    ui.label->setObjectName(QStringLiteral("label"));
    ui.headhbpx->addWidget(ui.label);

    // Between the label and the buttons, the spacer takes up the spare width: the label stays at
    // the left and the two buttons move to the right edge.
    ui.horizontalSpacer = newHorizontalSpacer();
    ui.headhbpx->addItem(ui.horizontalSpacer);

    ui.themeBtn = new QPushButton(Widget);
    ui.themeBtn->setObjectName(QStringLiteral("themeBtn"));
    ui.themeBtn->setStyleSheet(QString());
    ui.themeBtn->setFlat(true);
    ui.headhbpx->addWidget(ui.themeBtn);

    ui.aboutBtn = new QPushButton(Widget);
    ui.aboutBtn->setObjectName(QStringLiteral("aboutBtn"));
    ui.aboutBtn->setStyleSheet(QString());
    ui.aboutBtn->setFlat(true);
    ui.headhbpx->addWidget(ui.aboutBtn);

    // The row layout was made without a parent; addLayout() makes it a child of the window's
    // layout, which then manages and deletes it.
    ui.verticalLayout->addLayout(ui.headhbpx);
}

// Expects ui.tabIn and its layout ui.verticalLayout_3, both made by buildDataTab(). The widgets
// get the page as parent at once, the row itself joins the page's layout in the last step.
void buildDataToolRow(Ui_Widget &ui)
{
    ui.hhbox = new QHBoxLayout();
    ui.hhbox->setObjectName(QStringLiteral("hhbox"));
    ui.hhbox->setSizeConstraint(QLayout::SetDefaultConstraint);

    ui.loadBtn = new QToolButton(ui.tabIn);
    ui.loadBtn->setObjectName(QStringLiteral("loadBtn"));
    // When the theme lacks the icon, themeIcon() returns a null icon and the tool button shows its
    // text instead. That is why retranslateDataTab() sets a text beside the tool tip.
    ui.loadBtn->setIcon(themeIcon(ThemeIcon::FolderOpen));
    ui.hhbox->addWidget(ui.loadBtn);

    ui.saveBtn = new QToolButton(ui.tabIn);
    ui.saveBtn->setObjectName(QStringLiteral("saveBtn"));
    ui.saveBtn->setIcon(themeIcon(ThemeIcon::DocumentSave));
    ui.hhbox->addWidget(ui.saveBtn);

    ui.hSpace1 = newHorizontalSpacer();
    ui.hhbox->addItem(ui.hSpace1);

    ui.refreshBtn = new QToolButton(ui.tabIn);
    ui.refreshBtn->setObjectName(QStringLiteral("refreshBtn"));
    ui.refreshBtn->setIcon(themeIcon(ThemeIcon::SystemReboot));
    ui.hhbox->addWidget(ui.refreshBtn);

    ui.label_16 = new QLabel(ui.tabIn);
    ui.label_16->setObjectName(QStringLiteral("label_16"));
    ui.hhbox->addWidget(ui.label_16);

    // One policy serves both combo boxes: they grow with the row in width and keep the height of
    // their size hint. The spacer of this row expands as well and shares the spare width with
    // them.
    QSizePolicy sizePolicy = unstretchedPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    ui.xDataBox = new QComboBox(ui.tabIn);
    // The first entry added to an empty combo box becomes the current one, so both boxes stand at
    // index 0, shown as "1". setupUi() later moves yDataBox to index 1, shown as "2", so that X
    // and Y start with different entries.
    ui.xDataBox->addItem(QStringLiteral("1"));
    ui.xDataBox->addItem(QStringLiteral("2"));
    ui.xDataBox->setObjectName(QStringLiteral("xDataBox"));
    applySizePolicy(ui.xDataBox, sizePolicy);
    ui.hhbox->addWidget(ui.xDataBox);

    ui.label_17 = new QLabel(ui.tabIn);
    ui.label_17->setObjectName(QStringLiteral("label_17"));
    ui.hhbox->addWidget(ui.label_17);

    ui.yDataBox = new QComboBox(ui.tabIn);
    ui.yDataBox->addItem(QStringLiteral("1"));
    ui.yDataBox->addItem(QStringLiteral("2"));
    ui.yDataBox->setObjectName(QStringLiteral("yDataBox"));
    applySizePolicy(ui.yDataBox, sizePolicy);
    ui.hhbox->addWidget(ui.yDataBox);

    ui.verticalLayout_3->addLayout(ui.hhbox);
}

// Adds the second row of the data page, a label, a text field of one line and a button, to
// ui.verticalLayout_3. It has to run between buildDataToolRow() and buildInputTable() to end up
// between the tools and the table.
void buildDataInputRow(Ui_Widget &ui)
{
    ui.horizontalLayout_6 = new QHBoxLayout();
    ui.horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    ui.horizontalLayout_6->setSizeConstraint(QLayout::SetDefaultConstraint);

    ui.inputLabel = new QLabel(ui.tabIn);
    ui.inputLabel->setObjectName(QStringLiteral("inputLabel"));
    // A minimum width of 64 keeps the field beside the label from shifting while the label's text
    // is short; a longer text can still widen it.
    ui.inputLabel->setMinimumSize(QSize(64, 0));
    // Set here and not in retranslateDataTab(), which gives this label only a tool tip, so a
    // retranslation leaves the text shown at that time alone.
    ui.inputLabel->setText(QStringLiteral("(Col, Row)"));
    ui.horizontalLayout_6->addWidget(ui.inputLabel);

    ui.inputEdit = new QTextEdit(ui.tabIn);
    ui.inputEdit->setObjectName(QStringLiteral("inputEdit"));
    QSizePolicy sizePolicy1 = unstretchedPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applySizePolicy(ui.inputEdit, sizePolicy1);
    // QWIDGETSIZE_MAX is Qt's value for no limit, so only the height is capped, at 24 pixels.
    // Together with NoWrap this makes the multi-line editor look and behave like a single line.
    ui.inputEdit->setMaximumSize(QSize(QWIDGETSIZE_MAX, 24));
    ui.inputEdit->setLineWrapMode(QTextEdit::NoWrap);
    ui.inputEdit->setHtml(emptyInputDocument());
    ui.horizontalLayout_6->addWidget(ui.inputEdit);

    ui.inputBtn = new QToolButton(ui.tabIn);
    ui.inputBtn->setObjectName(QStringLiteral("inputBtn"));
    // Fixed holds the button at the width of its size hint, so that the text field gets the rest
    // of the row; Preferred lets its height follow the row.
    QSizePolicy sizePolicy2 = unstretchedPolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    applySizePolicy(ui.inputBtn, sizePolicy2);
    ui.inputBtn->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    ui.inputBtn->setIcon(themeIcon(ThemeIcon::GoDown));
    // A checkable button stays down after a click and comes up with the next one, so its state can
    // stand for the input field being expanded or not.
    ui.inputBtn->setCheckable(true);
    ui.horizontalLayout_6->addWidget(ui.inputBtn);

    ui.verticalLayout_3->addLayout(ui.horizontalLayout_6);
}

// Makes the table of the data page and fills its top left corner with example points. It runs last
// among the rows of the page, which puts the table at the bottom of ui.verticalLayout_3.
void buildInputTable(Ui_Widget &ui)
{
    // Five example points: X in column 0, Y in column 1.
    static constexpr std::array<std::array<const char *, 2>, 5> exampleCells = {{
        {"2", "0.1"},
        {"4", "0.3"},
        {"6", "0.6"},
        {"8", "1.1"},
        {"10", "1.7"},
    }};

    ui.inputTable = new CleverTableWidget(ui.tabIn);
    // The table may come with more rows or columns of its own; those are kept.
    if (ui.inputTable->columnCount() < 2)
        ui.inputTable->setColumnCount(2);
    // The size has to be settled before the loop, because setItem() needs an existing cell. With a
    // table that starts empty this gives 5 rows by 2 columns, exactly the size of exampleCells; a
    // larger table keeps its other cells.
    if (ui.inputTable->rowCount() < 5)
        ui.inputTable->setRowCount(5);
    for (int row = 0; row < int(exampleCells.size()); ++row) {
        for (int column = 0; column < 2; ++column) {
            const QString text = QString::fromLatin1(exampleCells[row][column]);
            // The table takes ownership of the item and deletes the one it held in that cell, if
            // there was one. Row 3, for example, gets "8" in column 0 and "1.1" in column 1.
            ui.inputTable->setItem(row, column, newFixedTextItem(text));
        }
    }
    ui.inputTable->setObjectName(QStringLiteral("inputTable"));
    // Replaces the view's default triggers, which include the edit key and typing: of the view's
    // own triggers only a double click still opens an editor.
    ui.inputTable->setEditTriggers(QAbstractItemView::DoubleClicked);
    ui.verticalLayout_3->addWidget(ui.inputTable);
}

// Builds the first tab. The page and its layout come first, because the three row functions use
// them as parent and target, and the rows appear from top to bottom in the order of the calls.
void buildDataTab(Ui_Widget &ui)
{
    ui.tabIn = new QWidget(); // handed to the tab widget once built
    ui.tabIn->setObjectName(QStringLiteral("tabIn"));
    ui.verticalLayout_3 = new QVBoxLayout(ui.tabIn);
    ui.verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    ui.verticalLayout_3->setSizeConstraint(QLayout::SetDefaultConstraint);

    buildDataToolRow(ui);
    buildDataInputRow(ui);
    buildInputTable(ui);

    // addTab() makes the page a child of the tab widget, which ends the time in which it had no
    // owner. The tab's label stays empty until retranslateDataTab() looks the page up and names
    // it.
    ui.tabWidget->addTab(ui.tabIn, QString());
}

// The X and Y axis rows have the same shape; only the members and presets differ.
struct AxisRow {
    // These are references to the pointers in Ui_Widget: an assignment through them sets the
    // form's own member. That also works through the const AxisRow & of buildAxisRow(), since
    // const does not extend to what a reference refers to.
    QHBoxLayout *&row;
    QSpacerItem *&spacer;
    QLabel *&axisLabel;
    QCheckBox *&titleCheck;
    QLineEdit *&titleIn;
    QLabel *&decimalsLabel;
    QSpinBox *&decimalsBox;
    QCheckBox *&scientificCheck;
};

// Object names and starting values for one AxisRow. The names stand in the order of the AxisRow
// members, without the spacer, which has no name. They are filled in by position and share one
// type, so two swapped names would still compile but end up on the wrong widgets.
struct AxisPreset {
    const char *row;
    const char *axisLabel;
    const char *titleCheck;
    const char *titleIn;
    const char *decimalsLabel;
    const char *decimalsBox;
    const char *scientificCheck;
    // The title and the number of decimals are starting values, not translations:
    // retranslatePlotTab() leaves them alone, so input made since then survives a change of
    // language.
    QString title;
    int decimals;
};

// Creates the widgets of one axis row on the page, stores them through the references in axis and
// appends the row to pageLayout. The order of the addWidget() calls is the order on screen, and
// the leading spacer pushes the row to the right.
void buildAxisRow(QWidget *page, QVBoxLayout *pageLayout, const AxisRow &axis, const AxisPreset &preset)
{
    axis.row = new QHBoxLayout();
    axis.row->setObjectName(QLatin1String(preset.row));

    axis.spacer = newHorizontalSpacer();
    axis.row->addItem(axis.spacer);

    axis.axisLabel = new QLabel(page);
    axis.axisLabel->setObjectName(QLatin1String(preset.axisLabel));
    axis.row->addWidget(axis.axisLabel);

    axis.titleCheck = new QCheckBox(page);
    axis.titleCheck->setObjectName(QLatin1String(preset.titleCheck));
    // Starts checked, which matches the title field, the decimals box and the scientific box,
    // enabled as new widgets are. linkEnabledStates() connects later and so does not hear this
    // call.
    axis.titleCheck->setChecked(true);
    axis.row->addWidget(axis.titleCheck);

    axis.titleIn = new QLineEdit(page);
    axis.titleIn->setObjectName(QLatin1String(preset.titleIn));
    axis.titleIn->setText(preset.title);
    axis.row->addWidget(axis.titleIn);

    axis.decimalsLabel = new QLabel(page);
    axis.decimalsLabel->setObjectName(QLatin1String(preset.decimalsLabel));
    axis.row->addWidget(axis.decimalsLabel);

    axis.decimalsBox = new QSpinBox(page);
    axis.decimalsBox->setObjectName(QLatin1String(preset.decimalsBox));
    // A new spin box accepts 0 to 99, so the presets 1 and 3 are taken as they are; a value
    // outside the range would be clipped to it.
    axis.decimalsBox->setValue(preset.decimals);
    axis.row->addWidget(axis.decimalsBox);

    axis.scientificCheck = new QCheckBox(page);
    axis.scientificCheck->setObjectName(QLatin1String(preset.scientificCheck));
    axis.row->addWidget(axis.scientificCheck);

    pageLayout->addLayout(axis.row);
}

// Returns a button that is owned by parent but not yet in a layout, which is left to the caller.
// The text, shown when the icon is null, and the tool tip come from the retranslate functions.
QToolButton *newIconToolButton(QWidget *parent, const char *objectName, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setIcon(icon);
    return button;
}

// Returns the plot refresh icon, which the curve button of the fit tab shows as well.
QIcon buildPlotButtonRow(Ui_Widget &ui)
{
    ui.hhbox1 = new QHBoxLayout();
    ui.hhbox1->setObjectName(QStringLiteral("hhbox1"));

    ui.hSpace2 = newHorizontalSpacer();
    ui.hhbox1->addItem(ui.hSpace2);

    ui.titleDisplayCheck = new QCheckBox(ui.tabPlot);
    ui.titleDisplayCheck->setObjectName(QStringLiteral("titleDisplayCheck"));
    ui.hhbox1->addWidget(ui.titleDisplayCheck);

    ui.titleIn = new QLineEdit(ui.tabPlot);
    ui.titleIn->setObjectName(QStringLiteral("titleIn"));
    // Disabled because titleDisplayCheck starts unchecked. The connection made in
    // linkEnabledStates() reacts to later changes only, so the matching start state has to be set
    // by hand.
    ui.titleIn->setEnabled(false);
    ui.titleIn->setText(QStringLiteral("Flow-PressureDrop"));
    ui.hhbox1->addWidget(ui.titleIn);

    ui.legendShowCheck = new QCheckBox(ui.tabPlot);
    ui.legendShowCheck->setObjectName(QStringLiteral("legendShowCheck"));
    ui.hhbox1->addWidget(ui.legendShowCheck);

    // Kept in a variable because it is also the return value. Copies of a QIcon share their data,
    // so giving it to curveBtn as well costs no second theme lookup.
    const QIcon plotIcon = themeIcon(ThemeIcon::ViewRefresh);
    ui.plotBtn = newIconToolButton(ui.tabPlot, "plotBtn", plotIcon);
    ui.hhbox1->addWidget(ui.plotBtn);
    ui.setPlotBtn = newIconToolButton(ui.tabPlot, "setPlotBtn", themeIcon(ThemeIcon::DocumentProperties));
    ui.hhbox1->addWidget(ui.setPlotBtn);
    ui.setPlotSizeBtn = newIconToolButton(ui.tabPlot, "setPlotSizeBtn", themeIcon(ThemeIcon::ViewFullscreen));
    ui.hhbox1->addWidget(ui.setPlotSizeBtn);
    ui.adjustPlotBtn = newIconToolButton(ui.tabPlot, "adjustPlotBtn", themeIcon(ThemeIcon::ZoomFitBest));
    ui.hhbox1->addWidget(ui.adjustPlotBtn);
    ui.savePlotBtn = newIconToolButton(ui.tabPlot, "savePlotBtn", themeIcon(ThemeIcon::DocumentSaveAs));
    ui.hhbox1->addWidget(ui.savePlotBtn);
    ui.copyPlotBtn = newIconToolButton(ui.tabPlot, "copyPlotBtn", themeIcon(ThemeIcon::EditCopy));
    ui.hhbox1->addWidget(ui.copyPlotBtn);

    ui.verticalLayout_5->addLayout(ui.hhbox1);
    return plotIcon;
}

// Fills the rest of the plot page with a scroll area. The nesting is sarea, scontents,
// horizontalLayout_2 and innermost sbox, which is still empty here.
void buildPlotArea(Ui_Widget &ui)
{
    ui.sarea = new QScrollArea(ui.tabPlot);
    ui.sarea->setObjectName(QStringLiteral("sarea"));
    // Lets the scroll area resize its content to the visible area, so the geometry of 98 by 28 set
    // on scontents is only a start value. The content gets scroll bars when its minimum size no
    // longer fits.
    ui.sarea->setWidgetResizable(true);

    ui.scontents = new QWidget(); // taken over by the scroll area below
    ui.scontents->setObjectName(QStringLiteral("scontents"));
    ui.scontents->setGeometry(QRect(0, 0, 98, 28));
    ui.horizontalLayout_2 = new QHBoxLayout(ui.scontents);
    ui.horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    // The host puts the plot into sbox.
    ui.sbox = new QVBoxLayout();
    ui.sbox->setObjectName(QStringLiteral("sbox"));
    ui.horizontalLayout_2->addLayout(ui.sbox);
    // setWidget() comes after the layout is in place, as Qt asks: with a layout added later, the
    // content would not become visible by itself. The call also makes the scroll area the owner of
    // scontents.
    ui.sarea->setWidget(ui.scontents);

    ui.verticalLayout_5->addWidget(ui.sarea);
}

// Builds the second tab from top to bottom: X axis row, Y axis row, buttons, plot area. It hands
// on the refresh icon from buildPlotButtonRow(), which setupUi() passes to buildFitTab().
QIcon buildPlotTab(Ui_Widget &ui)
{
    ui.tabPlot = new QWidget(); // handed to the tab widget once built
    ui.tabPlot->setObjectName(QStringLiteral("tabPlot"));
    ui.verticalLayout_5 = new QVBoxLayout(ui.tabPlot);
    ui.verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));

    // The first brace lists the Ui_Widget members to fill, the second their object names and the
    // presets. The X axis starts as "L/min" with 1 decimal, and the Y axis below as "kPa" with 3.
    buildAxisRow(ui.tabPlot, ui.verticalLayout_5,
                 {ui.hbox1, ui.horizontalSpacer_4, ui.label_5, ui.xLabelCheck, ui.xLabelIn, ui.label_11, ui.decimalXBox,
                  ui.scientificXCheck},
                 {"hbox1", "label_5", "xLabelCheck", "xLabelIn", "label_11", "decimalXBox", "scientificXCheck",
                  QStringLiteral("L/min"), 1});
    buildAxisRow(ui.tabPlot, ui.verticalLayout_5,
                 {ui.hbox2, ui.horizontalSpacer_5, ui.label_6, ui.yLabelCheck, ui.yLabelIn, ui.label_12, ui.decimalYBox,
                  ui.scientificYCheck},
                 {"hbox2", "label_6", "yLabelCheck", "yLabelIn", "label_12", "decimalYBox", "scientificYCheck",
                  QStringLiteral("kPa"), 3});
    const QIcon plotIcon = buildPlotButtonRow(ui);
    buildPlotArea(ui);

    ui.tabWidget->addTab(ui.tabPlot, QString());
    return plotIcon;
}

// Adds the choice of the fit method, a label for its function and the field for a custom
// expression. It needs ui.layoutWidget and ui.vl1 from buildLeftFitPane().
void buildFitMethodRow(Ui_Widget &ui)
{
    ui.hl1 = new QHBoxLayout();
    ui.hl1->setObjectName(QStringLiteral("hl1"));

    ui.label_7 = new QLabel(ui.layoutWidget);
    ui.label_7->setObjectName(QStringLiteral("label_7"));
    ui.hl1->addWidget(ui.label_7);

    // Six fit methods; retranslateUi() gives them their texts.
    ui.comboBox = new QComboBox(ui.layoutWidget);
    // The empty entries must exist before retranslateFitTab() runs, because setItemText() changes
    // existing entries and adds none. A further method therefore needs a higher count here and one
    // more setItemText() there, for index 6.
    for (int method = 0; method < 6; ++method)
        ui.comboBox->addItem(QString());
    ui.comboBox->setObjectName(QStringLiteral("comboBox"));
    ui.hl1->addWidget(ui.comboBox);

    ui.funcLabel = new QLabel(ui.layoutWidget);
    ui.funcLabel->setObjectName(QStringLiteral("funcLabel"));
    ui.funcLabel->setText(QStringLiteral("..."));
    // RichText has the label interpret markup in whatever text it is given, without guessing from
    // the content, so a function can be shown with superscripts. A literal < has to be escaped in
    // such a text.
    ui.funcLabel->setTextFormat(Qt::RichText);
    ui.funcLabel->setScaledContents(false);
    ui.funcLabel->setWordWrap(false);
    ui.hl1->addWidget(ui.funcLabel);

    ui.label_13 = new QLabel(ui.layoutWidget);
    ui.label_13->setObjectName(QStringLiteral("label_13"));
    ui.label_13->setText(QString());
    ui.hl1->addWidget(ui.label_13);

    ui.funcInput = new QLineEdit(ui.layoutWidget);
    ui.funcInput->setObjectName(QStringLiteral("funcInput"));
    ui.funcInput->setMaxLength(32767);
    ui.funcInput->setFrame(true);
    // Shown only while the field is empty, as it is after retranslateFitTab() has set its text to
    // an empty string. The hint itself is not translated.
    ui.funcInput->setPlaceholderText(QStringLiteral("example : a1*x+exp(b*x)-c^x"));
    ui.hl1->addWidget(ui.funcInput);

    ui.hSpace3 = newHorizontalSpacer();
    ui.hl1->addItem(ui.hSpace3);

    ui.vl1->addLayout(ui.hl1);
}

void buildDegreeRow(Ui_Widget &ui)
{
    ui.hl2 = new QHBoxLayout();
    ui.hl2->setObjectName(QStringLiteral("hl2"));

    ui.label_8 = new QLabel(ui.layoutWidget);
    ui.label_8->setObjectName(QStringLiteral("label_8"));
    ui.hl2->addWidget(ui.label_8);

    ui.numberSpin = new QSpinBox(ui.layoutWidget);
    ui.numberSpin->setObjectName(QStringLiteral("numberSpin"));
    // The tool tip promises 1 as the lowest degree, and the minimum enforces it for typed and
    // programmed values alike. The start value 2 fits the quadratic example with a0, a1 and a2 in
    // the output table.
    ui.numberSpin->setMinimum(1);
    ui.numberSpin->setValue(2);
    ui.hl2->addWidget(ui.numberSpin);

    ui.interceptCheck = new QCheckBox(ui.layoutWidget);
    ui.interceptCheck->setObjectName(QStringLiteral("interceptCheck"));
    ui.hl2->addWidget(ui.interceptCheck);

    // Disabled to match its unchecked box; the enabling link takes over from there.
    ui.interceptIn = new QLineEdit(ui.layoutWidget);
    ui.interceptIn->setObjectName(QStringLiteral("interceptIn"));
    ui.interceptIn->setEnabled(false);
    ui.interceptIn->setText(QStringLiteral("0.0"));
    ui.hl2->addWidget(ui.interceptIn);

    ui.horizontalSpacer_2 = newHorizontalSpacer();
    ui.hl2->addItem(ui.horizontalSpacer_2);

    ui.vl1->addLayout(ui.hl2);
}

// Makes the table of results with one column and a named row for each value. Its example rows hold
// the header text first and the cell text second, so "a1" becomes a row header and "1.12" the cell
// beside it.
void buildOutputTable(Ui_Widget &ui)
{
    // The example fit y = 0.125 + 1.12x + 0.322x^2 with its r^2.
    static constexpr std::array<std::array<const char *, 2>, 4> exampleRows = {{
        {"r^2", "0.96"},
        {"a0", ".125"},
        {"a1", "1.12"},
        {"a2", "0.322"},
    }};

    ui.outputTable = new CleverTableWidget(ui.layoutWidget);
    if (ui.outputTable->columnCount() < 1)
        ui.outputTable->setColumnCount(1);
    // Header items need their column or row to exist, hence the size checks before them. As with
    // cells, the table takes ownership of the item.
    ui.outputTable->setHorizontalHeaderItem(0, newFixedTextItem(QStringLiteral("x")));
    if (ui.outputTable->rowCount() < 4)
        ui.outputTable->setRowCount(4);
    for (int row = 0; row < int(exampleRows.size()); ++row)
        ui.outputTable->setVerticalHeaderItem(row, newFixedTextItem(QString::fromLatin1(exampleRows[row][0])));
    for (int row = 0; row < int(exampleRows.size()); ++row)
        ui.outputTable->setItem(row, 0, newFixedTextItem(QString::fromLatin1(exampleRows[row][1])));
    ui.outputTable->setObjectName(QStringLiteral("outputTable"));
    // Turns off the triggers by which the view would open an editor. Code can still write to the
    // items, so results can be filled in.
    ui.outputTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.outputTable->horizontalHeader()->setVisible(true);
    ui.vl1->addWidget(ui.outputTable);
}

// A given value, a calculate button and a read-only result: the X-to-Y and Y-to-X rows.
void buildCalculationRow(QWidget *pane, QVBoxLayout *paneLayout, QHBoxLayout *&row, const char *rowName, QLabel *&label,
                         const char *labelName, QLineEdit *&given, const char *givenName, QToolButton *&calculate,
                         const char *calculateName, ThemeIcon calculateIcon, QLineEdit *&result, const char *resultName)
{
    // The pointers come as references to Ui_Widget members, so each assignment here sets the
    // form's own member. The row reads from left to right: label, given value, button, result.
    row = new QHBoxLayout();
    row->setObjectName(QLatin1String(rowName));

    label = new QLabel(pane);
    label->setObjectName(QLatin1String(labelName));
    row->addWidget(label);

    given = new QLineEdit(pane);
    given->setObjectName(QLatin1String(givenName));
    given->setText(QString());
    row->addWidget(given);

    calculate = newIconToolButton(pane, calculateName, themeIcon(calculateIcon));
    row->addWidget(calculate);

    result = new QLineEdit(pane);
    result->setObjectName(QLatin1String(resultName));
    result->setText(QString());
    // Read-only rather than disabled: the result cannot be typed over, but it can still be
    // selected and copied.
    result->setReadOnly(true);
    row->addWidget(result);

    paneLayout->addLayout(row);
}

// Builds the left half of the fit tab: method, degree, result table and the calculation of Y from
// X. It has to run before buildRightFitPane(), because the order in the splitter decides which
// pane is on the left.
void buildLeftFitPane(Ui_Widget &ui)
{
    ui.layoutWidget = new QWidget(ui.splitter);
    ui.layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    ui.vl1 = new QVBoxLayout(ui.layoutWidget);
    ui.vl1->setObjectName(QStringLiteral("vl1"));
    // The page's own layout already keeps a margin around the splitter, so the pane adds none;
    // buildRightFitPane() does the same, which keeps the two panes level.
    ui.vl1->setContentsMargins(0, 0, 0, 0);

    buildFitMethodRow(ui);
    buildDegreeRow(ui);
    buildOutputTable(ui);
    // The way through this row is from xIn by calcYOut to yOut; the right pane has its mirror
    // image from yIn by calcXOut to xOut. Each member is followed by its object name, and the two
    // must stay together.
    buildCalculationRow(ui.layoutWidget, ui.vl1, ui.horizontalLayout_4, "horizontalLayout_4", ui.label_9, "label_9",
                        ui.xIn, "xIn", ui.calcYOut, "calcYOut", ThemeIcon::MediaSeekForward, ui.yOut, "yOut");

    // The pane is already a child of the splitter; addWidget() puts it at the end of the
    // splitter's widgets, which is the first place as long as the right pane does not exist.
    ui.splitter->addWidget(ui.layoutWidget);
}

// Adds the format of the fitted coefficients and the button that starts the fit. The row begins
// with a spacer, so its widgets sit at the right edge of the pane.
void buildFitButtonRow(Ui_Widget &ui)
{
    ui.hbox5 = new QHBoxLayout();
    ui.hbox5->setObjectName(QStringLiteral("hbox5"));

    ui.horizontalSpacer_3 = newHorizontalSpacer();
    ui.hbox5->addItem(ui.horizontalSpacer_3);

    ui.label_4 = new QLabel(ui.verticalLayoutWidget);
    ui.label_4->setObjectName(QStringLiteral("label_4"));
    ui.hbox5->addWidget(ui.label_4);

    ui.decimalOutBox = new QSpinBox(ui.verticalLayoutWidget);
    ui.decimalOutBox->setObjectName(QStringLiteral("decimalOutBox"));
    // Starts with 6 decimals in scientific notation, which is checked below. Both settings are for
    // the coefficients; the plot axes have their own boxes on the plot tab.
    ui.decimalOutBox->setValue(6);
    ui.hbox5->addWidget(ui.decimalOutBox);

    ui.scientificOutCheck = new QCheckBox(ui.verticalLayoutWidget);
    ui.scientificOutCheck->setObjectName(QStringLiteral("scientificOutCheck"));
    ui.scientificOutCheck->setChecked(true);
    ui.hbox5->addWidget(ui.scientificOutCheck);

    ui.fitBtn = newIconToolButton(ui.verticalLayoutWidget, "fitBtn", themeIcon(ThemeIcon::MediaPlaybackStart));
    ui.hbox5->addWidget(ui.fitBtn);

    ui.vl2->addLayout(ui.hbox5);
}

// plotIcon is the icon buildPlotTab() returned, so curveBtn looks the same as plotBtn on the plot
// tab.
void buildRefinementRow(Ui_Widget &ui, const QIcon &plotIcon)
{
    ui.horizontalLayout = new QHBoxLayout();
    ui.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    ui.horizontalSpacer_6 = newHorizontalSpacer();
    ui.horizontalLayout->addItem(ui.horizontalSpacer_6);

    ui.refineCB = new QCheckBox(ui.verticalLayoutWidget);
    ui.refineCB->setObjectName(QStringLiteral("refineCB"));
    ui.horizontalLayout->addWidget(ui.refineCB);

    ui.refineSP = new QSpinBox(ui.verticalLayoutWidget);
    ui.refineSP->setObjectName(QStringLiteral("refineSP"));
    // The tool tip describes the value n as dividing the X range into 10^n parts. From the default
    // minimum 0 up to 12, that is 1 part up to 10^12 parts.
    ui.refineSP->setMaximum(12);
    ui.horizontalLayout->addWidget(ui.refineSP);

    ui.curveBtn = newIconToolButton(ui.verticalLayoutWidget, "curveBtn", plotIcon);
    ui.horizontalLayout->addWidget(ui.curveBtn);

    ui.vl2->addLayout(ui.horizontalLayout);
}

// Adds the read-only text field for the result, with the example fit as its first content.
// Read-only concerns the user only; the calls below still set the text.
void buildResultText(Ui_Widget &ui)
{
    ui.outputEdit = new QTextEdit(ui.verticalLayoutWidget);
    ui.outputEdit->setObjectName(QStringLiteral("outputEdit"));
    ui.outputEdit->setDocumentTitle(QString());
    ui.outputEdit->setReadOnly(true);
    ui.outputEdit->setMarkdown(exampleResultMarkdown());
    // setHtml() replaces the whole content set by setMarkdown(), so the HTML version is the one
    // shown. The order of the two calls decides that.
    ui.outputEdit->setHtml(exampleResultDocument());
    ui.vl2->addWidget(ui.outputEdit);
}

// Counterpart of buildLeftFitPane(), with verticalLayoutWidget and vl2 as parent and layout of its
// rows. From top to bottom come the fit button, the refinement, the result text and the
// calculation of X from Y.
void buildRightFitPane(Ui_Widget &ui, const QIcon &plotIcon)
{
    ui.verticalLayoutWidget = new QWidget(ui.splitter);
    ui.verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    ui.vl2 = new QVBoxLayout(ui.verticalLayoutWidget);
    ui.vl2->setObjectName(QStringLiteral("vl2"));
    ui.vl2->setContentsMargins(0, 0, 0, 0);

    buildFitButtonRow(ui);
    buildRefinementRow(ui, plotIcon);
    buildResultText(ui);
    buildCalculationRow(ui.verticalLayoutWidget, ui.vl2, ui.horizontalLayout_5, "horizontalLayout_5", ui.label_10,
                        "label_10", ui.yIn, "yIn", ui.calcXOut, "calcXOut", ThemeIcon::MediaSeekBackward, ui.xOut,
                        "xOut");

    ui.splitter->addWidget(ui.verticalLayoutWidget);
}

// Builds the third tab. The splitter must exist before the panes, which are created as its
// children, and the user can move the border between them.
void buildFitTab(Ui_Widget &ui, const QIcon &plotIcon)
{
    ui.taOut = new QWidget(); // handed to the tab widget once built
    ui.taOut->setObjectName(QStringLiteral("taOut"));
    ui.verticalLayout_2 = new QVBoxLayout(ui.taOut);
    ui.verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    ui.splitter = new QSplitter(ui.taOut);
    ui.splitter->setObjectName(QStringLiteral("splitter"));
    ui.splitter->setOrientation(Qt::Horizontal);

    buildLeftFitPane(ui);
    buildRightFitPane(ui, plotIcon);

    ui.verticalLayout_2->addWidget(ui.splitter);
    ui.tabWidget->addTab(ui.taOut, QString());
}

// Each check box governs the fields next to it: unchecking it disables them.
void linkEnabledStates(Ui_Widget &ui)
{
    // A box that governs several fields has one entry for each: unchecking xLabelCheck disables
    // xLabelIn, decimalXBox and scientificXCheck. The size 9 has to grow with the list: with more
    // pairs than that the array does not compile, and with fewer the rest would be null pointers.
    const std::array<std::pair<QCheckBox *, QWidget *>, 9> links = {{
        {ui.interceptCheck, ui.interceptIn},
        {ui.titleDisplayCheck, ui.titleIn},
        {ui.xLabelCheck, ui.xLabelIn},
        {ui.xLabelCheck, ui.decimalXBox},
        {ui.xLabelCheck, ui.scientificXCheck},
        {ui.yLabelCheck, ui.yLabelIn},
        {ui.yLabelCheck, ui.decimalYBox},
        {ui.yLabelCheck, ui.scientificYCheck},
        {ui.refineCB, ui.refineSP},
    }};
    // toggled() passes the new state straight to setEnabled(), but it is sent only when the state
    // changes. Connecting therefore adjusts nothing by itself, and the start states come from the
    // build functions.
    for (const auto &[check, target] : links)
        QObject::connect(check, &QCheckBox::toggled, target, &QWidget::setEnabled);
}

void retranslateHeaderRow(Ui_Widget &ui)
{
    // The Chinese source text is the key under which a translation is found, together with the
    // context "Widget". Changing either loses the existing translation, and translate() then
    // returns the source text itself.
    ui.label->setText(QCoreApplication::translate("Widget", "根据散点数据拟合函数曲线"));
    ui.themeBtn->setToolTip(QCoreApplication::translate("Widget", "更改界面主题风格"));
    ui.themeBtn->setText(QCoreApplication::translate("Widget", "主题"));
    ui.aboutBtn->setToolTip(QCoreApplication::translate("Widget", "关于本软件..."));
    ui.aboutBtn->setText(QCoreApplication::translate("Widget", "关于..."));
}

// Sets only translated texts and tool tips, so the entries of the two combo boxes, the input and
// the table's cells stay as they are.
void retranslateDataTab(Ui_Widget &ui)
{
    ui.loadBtn->setToolTip(QCoreApplication::translate("Widget", "从文件加载数据"));
    ui.loadBtn->setText(QCoreApplication::translate("Widget", "加载"));
    ui.saveBtn->setToolTip(QCoreApplication::translate("Widget", "保存数据到文件"));
    ui.saveBtn->setText(QCoreApplication::translate("Widget", "保存"));
    ui.refreshBtn->setToolTip(QCoreApplication::translate("Widget", "刷新表格并初始化X轴和Y轴数据"));
    ui.refreshBtn->setText(QCoreApplication::translate("Widget", "刷新"));
    ui.label_16->setText(QCoreApplication::translate("Widget", "X轴数据(列)"));
    ui.xDataBox->setToolTip(QCoreApplication::translate("Widget", "选择作为X轴数据输入的列"));
    ui.label_17->setText(QCoreApplication::translate("Widget", "Y轴数据(列)"));
    ui.yDataBox->setToolTip(QCoreApplication::translate("Widget", "选择作为Y轴数据输入的列"));
    ui.inputLabel->setToolTip(QCoreApplication::translate("Widget", "输入单元格坐标"));
    ui.inputEdit->setToolTip(QCoreApplication::translate("Widget", "输入框"));
    ui.inputBtn->setToolTip(QCoreApplication::translate("Widget", "展开输入框"));
    ui.inputBtn->setText(QCoreApplication::translate("Widget", "展开"));
    keepSortingState(ui.inputTable);
    // Finds the tab by its page instead of a fixed number, so the label stays right when tabs are
    // moved or inserted.
    ui.tabWidget->setTabText(ui.tabWidget->indexOf(ui.tabIn), QCoreApplication::translate("Widget", "输入"));
}

// Covers labels, button texts and tool tips. The contents of titleIn, xLabelIn and yLabelIn are
// input and are not touched.
void retranslatePlotTab(Ui_Widget &ui)
{
    ui.label_5->setText(QCoreApplication::translate("Widget", "X轴"));
    ui.xLabelCheck->setText(QCoreApplication::translate("Widget", "显示轴标题"));
    ui.xLabelIn->setToolTip(QCoreApplication::translate("Widget", "输入X轴标题"));
    ui.label_11->setText(QCoreApplication::translate("Widget", "小数位数"));
    ui.decimalXBox->setToolTip(QCoreApplication::translate("Widget", "X轴数据及绘图坐标数字显示的小数位数"));
    ui.scientificXCheck->setToolTip(QCoreApplication::translate("Widget", "X轴数据及绘图坐标是否采用科学计数法"));
    ui.scientificXCheck->setText(QCoreApplication::translate("Widget", "科学记数法"));
    ui.label_6->setText(QCoreApplication::translate("Widget", "Y轴"));
    // The same source text as for xLabelCheck: within one context the two share a single
    // translation, so they cannot be worded differently.
    ui.yLabelCheck->setText(QCoreApplication::translate("Widget", "显示轴标题"));
    ui.yLabelIn->setToolTip(QCoreApplication::translate("Widget", "输入Y轴标题"));
    ui.label_12->setText(QCoreApplication::translate("Widget", "小数位数"));
    ui.decimalYBox->setToolTip(QCoreApplication::translate("Widget", "Y轴数据及绘图坐标数字显示的小数位数"));
    ui.scientificYCheck->setToolTip(QCoreApplication::translate("Widget", "Y轴数据及绘图坐标是否采用科学计数法"));
    ui.scientificYCheck->setText(QCoreApplication::translate("Widget", "科学记数法"));
    ui.titleDisplayCheck->setToolTip(QCoreApplication::translate("Widget", "是否在绘图中显示标题"));
    ui.titleDisplayCheck->setText(QCoreApplication::translate("Widget", "显示图表标题"));
    ui.titleIn->setToolTip(QCoreApplication::translate("Widget", "输入图表标题"));
    ui.legendShowCheck->setToolTip(QCoreApplication::translate("Widget", "是否显示图例标签"));
    ui.legendShowCheck->setText(QCoreApplication::translate("Widget", "显示图例"));
    ui.plotBtn->setToolTip(QCoreApplication::translate("Widget", "刷新绘图显示"));
    ui.plotBtn->setText(QCoreApplication::translate("Widget", "刷新"));
    ui.setPlotBtn->setToolTip(QCoreApplication::translate("Widget", "设置绘图参数"));
    ui.setPlotBtn->setText(QCoreApplication::translate("Widget", "设置绘图"));
    ui.setPlotSizeBtn->setToolTip(QCoreApplication::translate("Widget", "设置绘图区域大小"));
    ui.setPlotSizeBtn->setText(QCoreApplication::translate("Widget", "设置大小"));
    ui.adjustPlotBtn->setToolTip(QCoreApplication::translate("Widget", "自适应绘图区域大小"));
    ui.adjustPlotBtn->setText(QCoreApplication::translate("Widget", "自适应大小"));
    ui.savePlotBtn->setToolTip(QCoreApplication::translate("Widget", "保存图片"));
    ui.savePlotBtn->setText(QCoreApplication::translate("Widget", "保存"));
    ui.copyPlotBtn->setToolTip(QCoreApplication::translate("Widget", "复制图片到剪贴板"));
    ui.copyPlotBtn->setText(QCoreApplication::translate("Widget", "复制"));
    ui.tabWidget->setTabText(ui.tabWidget->indexOf(ui.tabPlot), QCoreApplication::translate("Widget", "绘图"));
}

void retranslateFitTab(Ui_Widget &ui)
{
    ui.label_7->setText(QCoreApplication::translate("Widget", "方法"));
    // The indices 0 to 5 match the six empty entries made in buildFitMethodRow(). Changing the
    // texts keeps the current selection. Entries 1 and 2 read the same, so only the index tells
    // them apart.
    ui.comboBox->setItemText(0, QCoreApplication::translate("Widget", "多项式"));
    ui.comboBox->setItemText(1, QCoreApplication::translate("Widget", "指数"));
    ui.comboBox->setItemText(2, QCoreApplication::translate("Widget", "指数"));
    ui.comboBox->setItemText(3, QCoreApplication::translate("Widget", "对数"));
    ui.comboBox->setItemText(4, QCoreApplication::translate("Widget", "乘幂"));
    ui.comboBox->setItemText(5, QCoreApplication::translate("Widget", "自定义"));
    ui.comboBox->setToolTip(QCoreApplication::translate("Widget", "选择拟合的函数类型"));
    ui.funcInput->setToolTip(QCoreApplication::translate("Widget", "自定义表达式，支持简单函数"));
    ui.funcInput->setInputMask(QString());
    // Runs with each retranslation and empties the field, including an expression typed in the
    // meantime; the placeholder then shows again.
    ui.funcInput->setText(QString());
    ui.label_8->setText(QCoreApplication::translate("Widget", "多项式次数"));
    ui.numberSpin->setToolTip(QCoreApplication::translate("Widget", "输入多项式函数的次数，最小次数为1"));
    ui.interceptCheck->setToolTip(QCoreApplication::translate("Widget", "设置截距"));
    ui.interceptCheck->setText(QCoreApplication::translate("Widget", "设置截距"));
    ui.interceptIn->setToolTip(QCoreApplication::translate("Widget", "输入截距数值"));
    keepSortingState(ui.outputTable);
    ui.label_9->setText(QCoreApplication::translate("Widget", "X点"));
    ui.xIn->setToolTip(QCoreApplication::translate("Widget", "给定X值"));
    ui.calcYOut->setToolTip(QCoreApplication::translate("Widget", "根据给定的X值计算Y值"));
    ui.calcYOut->setText(QCoreApplication::translate("Widget", "计算Y值"));
    ui.yOut->setToolTip(QCoreApplication::translate("Widget", "根据给定的X值计算Y值结果"));
    ui.label_4->setText(QCoreApplication::translate("Widget", "小数位数"));
    ui.decimalOutBox->setToolTip(QCoreApplication::translate("Widget", "输出系数的小数位数"));
    ui.scientificOutCheck->setToolTip(QCoreApplication::translate("Widget", "输出系数是否采用科学计数法"));
    ui.scientificOutCheck->setText(QCoreApplication::translate("Widget", "科学记数法"));
    ui.fitBtn->setToolTip(QCoreApplication::translate("Widget", "根据输入散点数据计算拟合曲线的系数"));
    ui.fitBtn->setText(QCoreApplication::translate("Widget", "计算系数"));
    ui.refineCB->setToolTip(QCoreApplication::translate("Widget", "是否对拟合曲线进行细化"));
    ui.refineCB->setText(QCoreApplication::translate("Widget", "曲线细化"));
    ui.refineSP->setToolTip(QCoreApplication::translate("Widget", "细化等级n，原X轴范围按10^n分割"));
    ui.curveBtn->setToolTip(QCoreApplication::translate("Widget", "更新绘图显示并添加拟合的函数曲线"));
    ui.curveBtn->setText(QCoreApplication::translate("Widget", "更新曲线"));
    ui.label_10->setText(QCoreApplication::translate("Widget", "Y点"));
    ui.yIn->setToolTip(QCoreApplication::translate("Widget", "给定Y值"));
    ui.calcXOut->setToolTip(QCoreApplication::translate("Widget", "根据给定的Y值计算X值"));
    ui.calcXOut->setText(QCoreApplication::translate("Widget", "计算X值"));
    ui.xOut->setToolTip(QCoreApplication::translate("Widget", "根据给定的Y值计算X值结果"));
    // Looks up the page as the other two tabs do; until this call the tab, added with an empty
    // label, has no text.
    ui.tabWidget->setTabText(ui.tabWidget->indexOf(ui.taOut), QCoreApplication::translate("Widget", "输出"));
}

} // namespace

// Expects a window without a layout, since Qt does not let a second one replace it. It is meant to
// run once for each window: it creates the widgets anew and overwrites the pointers in Ui_Widget.
void Ui_Widget::setupUi(QWidget *Widget)
{
    // A name given by the host is kept; the default is used only when there is none.
    if (Widget->objectName().isEmpty())
        Widget->setObjectName(QStringLiteral("Widget"));
    Widget->resize(800, 600);
    // The window icon lives in the icon resource library; make sure its images are registered.
    tamsel::iconres::ensureLoaded();
    QIcon icon;
    icon.addFile(QStringLiteral(":/image/curve.png"), QSize(), QIcon::Normal, QIcon::Off);
    Widget->setWindowIcon(icon);
    verticalLayout = new QVBoxLayout(Widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    buildHeaderRow(*this, Widget);

    tabWidget = new QTabWidget(Widget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    buildDataTab(*this);
    // The plot tab is built before the fit tab because that one needs its icon. The order of the
    // three calls also sets the order of the tabs: data at index 0, plot at 1, fit at 2.
    const QIcon plotIcon = buildPlotTab(*this);
    buildFitTab(*this, plotIcon);
    verticalLayout->addWidget(tabWidget);

    // Possible only now: the retranslate functions use the pointers of all three tabs without
    // checking them, and look the pages up in the tab widget.
    retranslateUi(Widget);

    linkEnabledStates(*this);
    // In a dialog the default button is the one that Enter presses when no other button takes the
    // key.
    aboutBtn->setDefault(true);
    tabWidget->setCurrentIndex(0);
    // Selects the second entry, so Y starts on "2" and X on "1", like the example points with X in
    // the first column and Y in the second. Coming before connectSlotsByName(), the change does
    // not reach slots connected there.
    yDataBox->setCurrentIndex(1);

    // Connects slots of the window named on_, object name, underscore and signal name to the child
    // objects of that name. It has to come last, when the children exist and carry their names.
    // Renaming an object breaks such a connection without a compile error.
    QMetaObject::connectSlotsByName(Widget);
}

// Needs the widgets made by setupUi(), which calls it once itself. A host can call it again after
// a change of language to refresh the texts of the existing form.
void Ui_Widget::retranslateUi(QWidget *Widget)
{
    Widget->setWindowTitle(QCoreApplication::translate("Widget", "Widget"));
    retranslateHeaderRow(*this);
    retranslateDataTab(*this);
    retranslatePlotTab(*this);
    retranslateFitTab(*this);
}
