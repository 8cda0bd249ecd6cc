#include "accounts/accountform.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inv {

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
    // Its look is the application's style sheet's (theme.cpp).
    banner->setProperty("banniere", kind == BannerKind::Error ? QStringLiteral("erreur") : QStringLiteral("avertissement"));
    return banner;
}

QLabel *makeFieldLabel(QWidget *buddy)
{
    auto *label = new QLabel;
    label->setObjectName(buddy->objectName() + QStringLiteral("_label"));
    label->setBuddy(buddy);
    label->setProperty("role", QStringLiteral("libelle_champ"));
    return label;
}

QLineEdit *makePasswordField(const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumHeight(40);
    field->setProperty("masque", QStringLiteral("puce")); // U+2022 BULLET as the mask
    return field;
}

void placeCentred(QWidget *page, QFrame *card, QWidget *below)
{
    // The backgrounds are the application's style sheet's (theme.cpp): a
    // widget with a style sheet of its own would make Qt work out the whole
    // page's style again each time a part of it is moved into another.
    page->setAttribute(Qt::WA_StyledBackground);
    page->setProperty("fond", QStringLiteral("page"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(page->objectName() + QStringLiteral("_defilement"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("fond", QStringLiteral("transparent"));
    layout->addWidget(scroll);

    auto *content = new QWidget;
    content->setObjectName(page->objectName() + QStringLiteral("_contenu"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setProperty("fond", QStringLiteral("page"));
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
}

} // namespace inv
