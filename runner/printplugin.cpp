// The print plug-in: the host's print service in a module of its own
// (printservice.so / printservice.dll in the "data" folder), so that Qt's
// print support, Qt Pdf and CUPS are loaded with the first document
// printed, not with the program.

#include "printplugin.h"
#include "qtprintservice.h"

extern "C" INVENTAIRE_PRINT_EXPORT inv::PrintService *inventaireCreatePrintService()
{
    return new runner::QtPrintService;
}
