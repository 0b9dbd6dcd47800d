#pragma once

#include <tamsel/panelform/ui_widget.h>

#include <QString>
#include <QTranslator>
#include <QWidget>

#include <cstring>

// A host window with the form built on it.
struct Form {
    QWidget window;
    Ui_Widget ui;

    explicit Form(const QString &windowName = QString())
    {
        window.setObjectName(windowName);
        ui.setupUi(&window);
    }
};

// Marks every text of the "Widget" context, so a test can tell translated texts from fixed ones.
class MarkingTranslator : public QTranslator {
public:
    static QString marked(const QString &source) { return QStringLiteral("EN:") + source; }

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (std::strcmp(context, "Widget") != 0)
            return QString();
        return marked(QString::fromUtf8(sourceText));
    }
};
