#pragma once

#include <QIcon>
#include <QString>

namespace runner {

// The application icon, drawn from the Material Icons font of the assets
// folder (a box on the accent gradient) at each size when it is first asked
// for; an empty icon when the font file is missing.
QIcon applicationIcon(const QString &assetsDirectory);

} // namespace runner
