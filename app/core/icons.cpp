#include "core/icons.h"

#include "core/appcontext.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace inv {

namespace {

// Draws the glyph of a Material icon name at any size.
class MaterialIconEngine : public QIconEngine
{
public:
    MaterialIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QFont font(iconFontFamily());
        font.setPixelSize(rect.height());
        painter->save();
        painter->setFont(font);
        QColor c = m_color;
        if (mode == QIcon::Disabled)
            c.setAlpha(110);
        painter->setPen(c);
        painter->drawText(rect, Qt::AlignCenter, m_name);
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

QString iconFontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            assetsDirectory() + QStringLiteral("/polices/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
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
