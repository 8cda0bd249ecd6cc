#include "windowicon.h"

#include <QFont>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace runner {

QIcon applicationIcon(const QString &assetsDirectory)
{
    const int id = QFontDatabase::addApplicationFont(
        assetsDirectory + QStringLiteral("/polices/MaterialIcons-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return QIcon();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, size, size);
        gradient.setColorAt(0, QColor(0x66, 0x7E, 0xEA));
        gradient.setColorAt(1, QColor(0x76, 0x4B, 0xA2));
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
        painter.fillPath(path, gradient);
        QFont font(families.first());
        font.setPixelSize(int(size * 0.7));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("inventory_2"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace runner
