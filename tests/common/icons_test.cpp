// The Material icons: drawn from the icon font file of the assets (not a
// copy the system may have installed under the same name), each name
// shaped by the font's ligatures into its own glyph, centred, the same in
// both directions, lighter when disabled.

#include "core/icons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// The opaque pixels of `image` and their horizontal centre.
struct Ink
{
    int pixels = 0;
    double centreX = 0;
    int maxAlpha = 0;
};

Ink inkOf(const QImage &image)
{
    Ink ink;
    double sumX = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            ink.maxAlpha = std::max(ink.maxAlpha, alpha);
            if (alpha > 128) {
                ++ink.pixels;
                sumX += x;
            }
        }
    }
    ink.centreX = ink.pixels ? sumX / ink.pixels : 0;
    return ink;
}

QImage drawn(const QString &name, QIcon::Mode mode = QIcon::Normal)
{
    return materialIcon(name, Qt::black).pixmap(QSize(48, 48), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(Icons, DrawnFromTheAssetsFontByTheirNames)
{
    const QRawFont font = iconRawFont(48);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), QStringLiteral("Material Icons"));
    EXPECT_EQ(font.pixelSize(), 48);

    const QImage translate = drawn(QStringLiteral("translate"));
    const QImage key = drawn(QStringLiteral("vpn_key"));
    const Ink ink = inkOf(translate);
    // One glyph, not the letters of the name: it fits the square, centred.
    EXPECT_GT(ink.pixels, 100);
    EXPECT_NEAR(ink.centreX, 23.5, 4.0);
    EXPECT_NE(translate, key) << "each name has its own glyph";

    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(drawn(QStringLiteral("translate")), translate) << "the same in Arabic";
    QGuiApplication::setLayoutDirection(direction);

    EXPECT_LT(inkOf(drawn(QStringLiteral("translate"), QIcon::Disabled)).maxAlpha, ink.maxAlpha);
}

} // namespace
