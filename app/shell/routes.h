#pragma once

// The route builder: decides from the session which page a route shows
// and builds it afresh. Interface thread.

#include "core/session.h" // canAccessRoute

#include <QString>
#include <QVariant>

class QWidget;

namespace inv {

// The page of `route` with its argument (none counts as "/").
QWidget *buildPage(const QString &route, const QVariant &argument);

// An integer argument (a record id), or none when the argument is of
// another kind.
std::optional<qint64> integerArgument(const QVariant &argument);

} // namespace inv
