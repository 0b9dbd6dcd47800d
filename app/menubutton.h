#pragma once

#include <QStyle>
#include <QToolButton>

namespace tamsel::app {

// A tool button whose whole face opens its menu. QToolButton sizes such a button for its text
// alone and the style then draws the menu arrow over the last letter ("Recen⌄"); this one keeps
// room for the arrow, whatever the language makes of the text.
class MenuToolButton : public QToolButton {
public:
    explicit MenuToolButton(QWidget *parent = nullptr) : QToolButton(parent) { setPopupMode(InstantPopup); }

    QSize sizeHint() const override { return withArrow(QToolButton::sizeHint()); }
    QSize minimumSizeHint() const override { return withArrow(QToolButton::minimumSizeHint()); }

private:
    QSize withArrow(QSize size) const
    {
        size.rwidth() += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
        return size;
    }
};

} // namespace tamsel::app
