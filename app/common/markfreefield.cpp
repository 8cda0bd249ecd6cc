/*
 * Takes invisible marks out of a line edit through its validator, which rewrites each edit in
 * place instead of refusing it.
 */
#include "common/markfreefield.h"

#include "core/formatting.h"

#include <QLineEdit>

#include <algorithm>

namespace inv {

MarkFreeValidator::MarkFreeValidator(QObject *parent) : QValidator(parent)
{
}

QValidator::State MarkFreeValidator::validate(QString &input, int &pos) const
{
    // Counted before the removal, while pos still refers to the old text: one mark ahead of a
    // cursor at 3 moves it to 2.
    int removedBefore = 0;
    for (int i = 0; i < input.size() && i < pos; ++i) {
        if (isInvisibleMark(input.at(i)))
            ++removedBefore;
    }
    input.removeIf(isInvisibleMark);
    pos = std::max(0, pos - removedBefore);
    return Acceptable;
}

void MarkFreeValidator::fixup(QString &input) const
{
    input = withoutInvisibleMarks(input);
}

void keepFreeOfInvisibleMarks(QLineEdit *field)
{
    field->setValidator(new MarkFreeValidator(field));
    const QString text = field->text();
    const QString clean = withoutInvisibleMarks(text);
    if (clean != text)
        field->setText(clean);
}

} // namespace inv
