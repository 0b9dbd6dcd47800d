#pragma once

#include <tamsel/panelform/panelform_export.h>

#include <smartgrid/clevertablewidget.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// Builds the widget tree of the curve fitting window on a top-level widget that the host owns.
//
// Every member is a non-owning pointer to an object of the tree, named after that object's
// object name (spacer items have none; their member names stand on their own). The members
// stay null until setupUi() runs; afterwards the top-level widget owns everything through
// Qt's parent-child rules, so a Ui_Widget may be destroyed before or after its window.
class PANELFORM_EXPORT Ui_Widget {
public:
    // Window and header row.
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *headhbpx = nullptr;
    QLabel *label = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *themeBtn = nullptr;
    QPushButton *aboutBtn = nullptr;
    QTabWidget *tabWidget = nullptr;

    // Data tab.
    QWidget *tabIn = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QHBoxLayout *hhbox = nullptr;
    QToolButton *loadBtn = nullptr;
    QToolButton *saveBtn = nullptr;
    QSpacerItem *hSpace1 = nullptr;
    QToolButton *refreshBtn = nullptr;
    QLabel *label_16 = nullptr;
    QComboBox *xDataBox = nullptr;
    QLabel *label_17 = nullptr;
    QComboBox *yDataBox = nullptr;
    QHBoxLayout *horizontalLayout_6 = nullptr;
    QLabel *inputLabel = nullptr;
    QTextEdit *inputEdit = nullptr;
    QToolButton *inputBtn = nullptr;
    CleverTableWidget *inputTable = nullptr;

    // Plot settings tab.
    QWidget *tabPlot = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QHBoxLayout *hbox1 = nullptr;
    QSpacerItem *horizontalSpacer_4 = nullptr;
    QLabel *label_5 = nullptr;
    QCheckBox *xLabelCheck = nullptr;
    QLineEdit *xLabelIn = nullptr;
    QLabel *label_11 = nullptr;
    QSpinBox *decimalXBox = nullptr;
    QCheckBox *scientificXCheck = nullptr;
    QHBoxLayout *hbox2 = nullptr;
    QSpacerItem *horizontalSpacer_5 = nullptr;
    QLabel *label_6 = nullptr;
    QCheckBox *yLabelCheck = nullptr;
    QLineEdit *yLabelIn = nullptr;
    QLabel *label_12 = nullptr;
    QSpinBox *decimalYBox = nullptr;
    QCheckBox *scientificYCheck = nullptr;
    QHBoxLayout *hhbox1 = nullptr;
    QSpacerItem *hSpace2 = nullptr;
    QCheckBox *titleDisplayCheck = nullptr;
    QLineEdit *titleIn = nullptr;
    QCheckBox *legendShowCheck = nullptr;
    QToolButton *plotBtn = nullptr;
    QToolButton *setPlotBtn = nullptr;
    QToolButton *setPlotSizeBtn = nullptr;
    QToolButton *adjustPlotBtn = nullptr;
    QToolButton *savePlotBtn = nullptr;
    QToolButton *copyPlotBtn = nullptr;
    QScrollArea *sarea = nullptr;
    QWidget *scontents = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QVBoxLayout *sbox = nullptr;

    // Fit and output tab.
    QWidget *taOut = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *layoutWidget = nullptr;
    QVBoxLayout *vl1 = nullptr;
    QHBoxLayout *hl1 = nullptr;
    QLabel *label_7 = nullptr;
    QComboBox *comboBox = nullptr;
    QLabel *funcLabel = nullptr;
    QLabel *label_13 = nullptr;
    QLineEdit *funcInput = nullptr;
    QSpacerItem *hSpace3 = nullptr;
    QHBoxLayout *hl2 = nullptr;
    QLabel *label_8 = nullptr;
    QSpinBox *numberSpin = nullptr;
    QCheckBox *interceptCheck = nullptr;
    QLineEdit *interceptIn = nullptr;
    QSpacerItem *horizontalSpacer_2 = nullptr;
    CleverTableWidget *outputTable = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;
    QLabel *label_9 = nullptr;
    QLineEdit *xIn = nullptr;
    QToolButton *calcYOut = nullptr;
    QLineEdit *yOut = nullptr;
    QWidget *verticalLayoutWidget = nullptr;
    QVBoxLayout *vl2 = nullptr;
    QHBoxLayout *hbox5 = nullptr;
    QSpacerItem *horizontalSpacer_3 = nullptr;
    QLabel *label_4 = nullptr;
    QSpinBox *decimalOutBox = nullptr;
    QCheckBox *scientificOutCheck = nullptr;
    QToolButton *fitBtn = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *horizontalSpacer_6 = nullptr;
    QCheckBox *refineCB = nullptr;
    QSpinBox *refineSP = nullptr;
    QToolButton *curveBtn = nullptr;
    QTextEdit *outputEdit = nullptr;
    QHBoxLayout *horizontalLayout_5 = nullptr;
    QLabel *label_10 = nullptr;
    QLineEdit *yIn = nullptr;
    QToolButton *calcXOut = nullptr;
    QLineEdit *xOut = nullptr;

    // Builds the whole tree on Widget, sets its texts, ties the check boxes to the fields they
    // govern and finally connects Widget's on_<objectName>_<signal> slots. Call once per window.
    void setupUi(QWidget *Widget);

    // Sets every translatable text again, e.g. after a translator was installed. Apart from the
    // texts it only clears funcInput; the tables' sorting flags are left as they were.
    void retranslateUi(QWidget *Widget);
};
