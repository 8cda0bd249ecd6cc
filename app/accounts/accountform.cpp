#include "accounts/accountform.h"

#include "core/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inv {

namespace {
QString rgb(const QColor &color)
{
    return color.name(QColor::HexRgb);
}
} // namespace

QFrame *makeCard(const QString &objectName, int maxWidth)
{
    auto *card = new QFrame;
    card->setObjectName(objectName);
    card->setMaximumWidth(maxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    card->setProperty("role", QStringLiteral("carte"));
    return card;
}

QLabel *makeBanner(const QString &objectName, BannerKind kind)
{
    auto *banner = new QLabel;
    banner->setObjectName(objectName);
    banner->setWordWrap(true);
    banner->setTextFormat(Qt::PlainText);
    banner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QString style = kind == BannerKind::Error
        ? QStringLiteral("QLabel { background: #FDECEE; color: #A52834; border: 1px solid #F5C2C7;"
                         " border-radius: 8px; padding: 10px 12px; margin-bottom: 14px; }")
        : QStringLiteral("QLabel { background: #FFF8E1; color: #664D03; border: 1px solid #FFE08A;"
                         " border-radius: 8px; padding: 10px 12px; }");
    banner->setStyleSheet(style);
    return banner;
}

QLabel *makeFieldLabel(QWidget *buddy)
{
    auto *label = new QLabel;
    label->setObjectName(buddy->objectName() + QStringLiteral("_label"));
    label->setBuddy(buddy);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(rgb(theme::kText)));
    return label;
}

QLineEdit *makePasswordField(const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumHeight(40);
    // U+2022 BULLET as the mask.
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    return field;
}

void placeCentred(QWidget *page, QFrame *card, QWidget *below)
{
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }")
                            .arg(page->objectName(), rgb(theme::kBackground)));

    auto *scroll = new QScrollArea;
    scroll->setObjectName(page->objectName() + QStringLiteral("_defilement"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    auto *content = new QWidget;
    content->setObjectName(page->objectName() + QStringLiteral("_contenu"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }")
                               .arg(content->objectName(), rgb(theme::kBackground)));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(14);
    column->addStretch(1);
    // The card takes the width up to its maximum; the rest is shared equally.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card, 1000);
    row->addStretch(1);
    column->addLayout(row);
    if (below)
        column->addWidget(below, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

} // namespace inv
