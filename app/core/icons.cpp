#include "core/icons.h"

#include "core/appcontext.h"

#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QTextLayout>

namespace inv {

namespace {

// Draws the glyph of a Material icon name at any size.
class MaterialIconEngine : public QIconEngine
{
public:
    MaterialIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QRawFont font = iconRawFont(rect.height());
        QColor c = m_color;
        if (mode == QIcon::Disabled)
            c.setAlpha(110);
        if (!font.isValid())
            return;
        // The name is shaped with the font's ligatures into the icon's glyph,
        // centred as a line of that font would be.
        QTextLayout layout(m_name);
        layout.setRawFont(font);
        QTextOption option(Qt::AlignLeft);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        painter->save();
        painter->setPen(c);
        layout.draw(painter, QPointF(rect.x() + (rect.width() - line.naturalTextWidth()) / 2.0,
                                     rect.y() + (rect.height() - line.height()) / 2.0));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new MaterialIconEngine(m_name, m_color); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

QRawFont iconRawFont(int pixelSize)
{
    // Read from the file of the assets: by its family name the system's own
    // copy of the font could be chosen instead (Debian installs it as WOFF2
    // too, unpacked whole each time it is opened).
    static const QRawFont base(assetsDirectory() + QStringLiteral("/polices/MaterialIcons-Regular.ttf"), 24);
    QRawFont font = base;
    if (font.isValid())
        font.setPixelSize(pixelSize);
    return font;
}

QIcon materialIcon(const QString &name, const QColor &color, int)
{
    return QIcon(new MaterialIconEngine(name, color));
}

QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(materialIcon(name, color).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

} // namespace inv
