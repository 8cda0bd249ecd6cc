/*
 * Builds the coloured buttons, back arrows and direction marks that keep the inventory pages alike
 * in left-to-right and right-to-left languages.
 */
#include "stock/inventory/inventorywidgets.h"

#include "core/icons.h"
#include "core/translations.h"

#include <QPushButton>

namespace inv {

QPushButton *coloredButton(const QString &objectName, const QString &icon, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(materialIcon(icon, Qt::white), QString(), parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    // Hover and disabled shades derive from the one colour given: darker(115) lowers its
    // brightness for hover, lighter(150) raises it for the disabled state.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; font-weight: bold;"
                                         " padding: 7px 15px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:disabled { background: %3; }")
                              .arg(color.name(), color.darker(115).name(), color.lighter(150).name()));
    return button;
}

void setBackArrow(QPushButton *button, const QWidget *context, const QColor &color)
{
    // Either sign is enough, so Arabic gets the right-pointing arrow even when the widget's own
    // direction is still left-to-right.
    const bool rtl = context->layoutDirection() == Qt::RightToLeft || languageOf(context) == u"ar";
    button->setIcon(materialIcon(rtl ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"), color));
}

QString inPageDirection(const QWidget *context, const QString &text)
{
    return QChar(textDirectionOf(languageOf(context)) == Qt::RightToLeft ? 0x200F : 0x200E) + text;
}

} // namespace inv
