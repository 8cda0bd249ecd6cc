#pragma once

// What a screen shows of its texts: the labels that are cut, by their own
// size or by the edge of a parent, and the areas that scroll sideways.

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace invtest {

// Whether `label` is shortened with "…" and holds its whole text in its
// tool tip (a shortened value, read whole by pointing at it).
inline bool isElidedWithTip(const QLabel *label)
{
    return label->text().contains(QChar(0x2026)) && !label->toolTip().isEmpty()
           && label->toolTip() != label->text();
}

// The texts of the visible labels inside `top` that do not show whole: a
// wrapping label lower than its text at its width, a one-line label
// smaller than its text (unless shortened with its tool tip), or a label
// reaching past the edge of a parent up to `top` (the nearest scrolled
// area ends the climb: what it hides is scrolled to).
inline QStringList cutLabels(QWidget *top)
{
    QStringList cut;
    for (QLabel *label : top->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(top) || label->text().isEmpty())
            continue;
        bool whole = true;
        if (label->wordWrap())
            whole = label->height() >= label->heightForWidth(label->width());
        else if (!isElidedWithTip(label))
            whole = label->width() >= label->sizeHint().width() && label->height() >= label->minimumSizeHint().height();
        for (QWidget *parent = label->parentWidget(); whole && parent && parent != top->parentWidget();
             parent = parent->parentWidget()) {
            if (!parent->rect().contains(QRect(label->mapTo(parent, QPoint()), label->size())))
                whole = false;
            if (qobject_cast<QAbstractScrollArea *>(parent->parentWidget()))
                break; // a viewport
        }
        if (!whole)
            cut.append(label->text().left(60));
    }
    return cut;
}

// The object names of the visible scrolled areas inside `top` (itself
// included) that show a horizontal scroll bar.
inline QStringList scrollingSideways(QWidget *top)
{
    QStringList names;
    QList<QAbstractScrollArea *> areas = top->findChildren<QAbstractScrollArea *>();
    if (auto *self = qobject_cast<QAbstractScrollArea *>(top))
        areas.prepend(self);
    for (QAbstractScrollArea *area : areas) {
        if (area->isVisibleTo(top->window()) && area->horizontalScrollBar()->isVisible())
            names.append(area->objectName().isEmpty() ? QString::fromLatin1(area->metaObject()->className())
                                                      : area->objectName());
    }
    return names;
}

} // namespace invtest
