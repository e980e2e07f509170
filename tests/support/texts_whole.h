#pragma once
// What a window shows must be readable: every caption of a label, button, check or option box
// and every list heading as wide as its text, and every control within its window.
#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QWidget>

namespace voq::test {

// Empty when the window shows all its texts whole; else what is cut, for the failure report.
inline QString cutTexts(QWidget* window) {
    QString cut;
    const QRect inside = window->rect();
    auto visibleIn = [window](QWidget* w) { return w->isVisibleTo(window) && w->width() > 0; };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!visibleIn(label) || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()) continue;
        if (label->sizeHint().width() > label->width() + 1)
            cut += QStringLiteral("label \"%1\" %2<%3; ")
                       .arg(label->text())
                       .arg(label->width())
                       .arg(label->sizeHint().width());
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!visibleIn(button) || button->text().isEmpty()) continue;
        // A push button's style minimum is no part of its text: only the text and icon count.
        int wanted = button->sizeHint().width();
        if (qobject_cast<QPushButton*>(button)) {
            const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            wanted = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) +
                     2 * (frame + 2);
            if (!button->icon().isNull()) wanted += button->iconSize().width() + 4;
        }
        if (wanted > button->width() + 1)
            cut += QStringLiteral("button \"%1\" %2<%3; ").arg(button->text()).arg(button->width()).arg(wanted);
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        if (!inside.contains(at)) cut += QStringLiteral("button \"%1\" outside the window; ").arg(button->text());
    }
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        if (!visibleIn(header)) continue;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i) || header->sectionSize(i) >= header->sectionSizeHint(i)) continue;
            cut += QStringLiteral("heading \"%1\" %2<%3; ")
                       .arg(header->model()->headerData(i, header->orientation()).toString())
                       .arg(header->sectionSize(i))
                       .arg(header->sectionSizeHint(i));
        }
    }
    return cut;
}

}  // namespace voq::test
