#pragma once

// The lower-cased texts the searches of long lists compare, made without a
// text object per value. Any thread.

#include <QString>
#include <QStringView>

namespace inv {

// Appends `value` lower-cased to `out`, as QString::toLower makes it (ASCII
// in place, other text through toLower).
void appendLowered(QString &out, QStringView value);

// The decimal text of `value`, written into `digits` (room for 24
// characters).
QStringView decimalText(qint64 value, QChar *digits);

} // namespace inv
