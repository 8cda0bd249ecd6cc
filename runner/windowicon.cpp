#include "windowicon.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>
#include <utility>

namespace runner {

namespace {

// The sizes the icon offers (the desktop's icon theme gets one file each).
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

// Draws the icon at the size it is asked for, when it is asked for: the
// icon font is read and the pictures are drawn only once the platform (or
// the export of the desktop icons) wants them, not at the program's start.
class ApplicationIconEngine : public QIconEngine
{
public:
    explicit ApplicationIconEngine(QString fontFile) : m_fontFile(std::move(fontFile)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        if (side <= 0)
            return QPixmap();
        auto found = m_drawn.find(side);
        if (found == m_drawn.end())
            found = m_drawn.emplace(side, draw(side)).first;
        return found->second;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kSizes)
            sizes.append(QSize(side, side));
        return sizes;
    }

    QIconEngine *clone() const override { return new ApplicationIconEngine(m_fontFile); }

private:
    // The icon font's family, the font registered once per process.
    QString family() const
    {
        static const QString loaded = [file = m_fontFile] {
            const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
            return families.isEmpty() ? QString() : families.first();
        }();
        return loaded;
    }

    // A box on the accent gradient, of `size` pixels a side.
    QPixmap draw(int size) const
    {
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
        QFont font(family());
        font.setPixelSize(int(size * 0.7));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("inventory_2"));
        painter.end();
        return pixmap;
    }

    QString m_fontFile;
    std::map<int, QPixmap> m_drawn;
};

} // namespace

QIcon applicationIcon(const QString &assetsDirectory)
{
    const QString fontFile = assetsDirectory + QStringLiteral("/polices/MaterialIcons-Regular.ttf");
    if (!QFileInfo(fontFile).isReadable())
        return QIcon();
    return QIcon(new ApplicationIconEngine(fontFile));
}

} // namespace runner
