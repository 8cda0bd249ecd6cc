/*
 * Keeps one context for the whole process, created on first use.
 */
#include "core/appcontext.h"

namespace inv {

AppContext &appContext()
{
    static AppContext context;
    return context;
}

QString assetsDirectory()
{
    return appContext().dataDirectory + QStringLiteral("/assets");
}

} // namespace inv
