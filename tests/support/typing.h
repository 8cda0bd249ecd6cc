#pragma once

// Typing into fields as a user would. QTest::keyClicks sends one key event
// a character but knows only the keys of an ASCII keyboard: other letters
// (é, Arabic) are inserted as an input method would.

#include "common/entitylistpage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTest>

namespace invtest {

// Waits until the list page holding `field`, when it searches off the
// interface thread, shows the answer to the text typed.
inline void waitForSearch(QLineEdit *field)
{
    for (QWidget *widget = field; widget; widget = widget->parentWidget()) {
        QPointer<inv::EntityListPage> list = qobject_cast<inv::EntityListPage *>(widget);
        if (!list)
            continue;
        const QDeadlineTimer deadline(10000);
        while (list && list->isFiltering() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return;
    }
}

// Replaces the field's text by `text`, typed character by character; a
// list searched by it shows its answer.
inline void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    field->del();
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(field, c.toLatin1());
        else
            field->insert(QString(c));
    }
    waitForSearch(field);
}

} // namespace invtest
