#pragma once

// Typing into fields as a user would. QTest::keyClicks sends one key event
// a character but knows only the keys of an ASCII keyboard: other letters
// (é, Arabic) are inserted as an input method would.

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace invtest {

// Replaces the field's text by `text`, typed character by character.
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
}

} // namespace invtest
