#pragma once

// What the host handed to the module at start: the data folder (assets) and
// the print service. Set once by the entry point; interface thread.

#include <QString>

namespace inv {

class PrintService;

struct AppContext
{
    QString dataDirectory;
    PrintService *printService = nullptr;
};

AppContext &appContext();

// Folder of the bundled assets (fonts, Qt's translations).
QString assetsDirectory();

} // namespace inv
