#pragma once

// Codes, voucher numbers and serial numbers are typed without zero-width
// and direction marks (core/formatting.h, isInvisibleMark): pasted or typed,
// they are dropped at once, so that Z, U+200B, W never stands beside "ZW"
// looking the same. The data operations drop them again before saving.
// Interface thread.

#include <QValidator>

class QLineEdit;

namespace inv {

// Accepts every text, taking its invisible marks out (the cursor keeps its
// place among the characters that stay).
class MarkFreeValidator : public QValidator
{
    Q_OBJECT
public:
    explicit MarkFreeValidator(QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};

// Gives the field a MarkFreeValidator (owned by the field) and takes the
// marks out of the text it already holds.
void keepFreeOfInvisibleMarks(QLineEdit *field);

} // namespace inv
