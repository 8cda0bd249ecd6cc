// Writes the application icon as PNG files for the desktop's icon theme:
// <out>/<n>x<n>/apps/inventaire.png for each size the icon holds.
// Usage: inventaire_icons <assets folder> <output folder>. Runs on the
// offscreen platform; used when the package is made.

#include "windowicon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: inventaire_icons <assets folder> <output folder>\n", stderr);
        return 2;
    }
    const QIcon icon = runner::applicationIcon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::fputs("inventaire_icons: the icon font cannot be read\n", stderr);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (const QSize &size : icon.availableSizes()) {
        const QString folder = QStringLiteral("%1x%2/apps").arg(size.width()).arg(size.height());
        if (!out.mkpath(folder) || !icon.pixmap(size).save(out.filePath(folder + QStringLiteral("/inventaire.png")))) {
            std::fprintf(stderr, "inventaire_icons: cannot write %s\n", qPrintable(out.filePath(folder)));
            return 1;
        }
    }
    return 0;
}
