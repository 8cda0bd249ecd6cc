/*
 * Builds two complete pages, each a body wrapped in a PageFrame and returned without a parent, so
 * the caller takes it over. Their texts come from translation keys, mostly through
 * translatedLabel(), whose labels follow a language change on their own; the frame sees to its
 * title and menu. The documentation is a fixed sequence of headings, paragraphs and icon rows in a
 * single card.
 */
#include "frame/placeholderpage.h"

#include "core/appstate.h"
#include "core/icons.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "core/pagetable.h"
#include "core/theme.h"
#include "core/translations.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inv {

namespace {

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setProperty("role", QStringLiteral("carte"));
    return frame;
}

// A label whose text is the translation of `key`, kept current when the
// language changes.
QLabel *translatedLabel(const QString &key, QWidget *parent, const QString &role = QString())
{
    auto *label = new QLabel(inv::tr(key), parent);
    // The key doubles as the object name, so a label can be found by it whatever the language.
    label->setObjectName(key);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    // The label is the context object, so the connection ends with it and the lambda never uses a
    // deleted label.
    QObject::connect(&AppState::instance(), &AppState::languageChanged, label,
                     [label, key] { label->setText(inv::tr(key)); });
    return label;
}

} // namespace

QWidget *createPlaceholderPage(const PageDescriptor &page)
{
    auto *body = new QWidget;
    auto *outer = new QVBoxLayout(body);
    auto *box = card(body);
    box->setObjectName(QStringLiteral("placeholder"));
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(40, 32, 40, 32);
    l->addWidget(iconLabel(page.icon.toString(), 48, theme::kAccent, box), 0, Qt::AlignHCenter);
    l->addSpacing(12);
    QLabel *text = translatedLabel(QStringLiteral("construction"), box, QStringLiteral("muet"));
    text->setAlignment(Qt::AlignCenter);
    l->addWidget(text);
    // One part of the spare height goes above the card and two parts below: of 300 spare pixels,
    // 100 and 200.
    outer->addStretch(1);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    // The page key serves twice: a key `x` gives the title key `menu_x`, which also labels the
    // page's menu entry, and it marks that entry as the current one.
    return new PageFrame(QStringLiteral("menu_") + page.key.toString(), page.key.toString(), body);
}

QWidget *createDocumentationPage()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setObjectName(QStringLiteral("page_fond"));
    auto *holder = new QWidget;
    auto *holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 16);
    auto *box = card(holder);
    box->setObjectName(QStringLiteral("documentation"));
    box->setMaximumWidth(1000);
    holderLayout->addWidget(box);
    scroll->setWidget(holder);

    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(28, 24, 28, 24);
    l->setSpacing(10);
    auto *heading = new QHBoxLayout;
    heading->addWidget(iconLabel(QStringLiteral("menu_book"), 40, theme::kAccent, box));
    QLabel *title = translatedLabel(QStringLiteral("doc_titre"), box, QStringLiteral("titre_page"));
    heading->addWidget(title, 1);
    l->addLayout(heading);

    // Captures by reference, which holds because it is only called before this function returns.
    auto section = [&](const char16_t *key) {
        l->addSpacing(10);
        l->addWidget(translatedLabel(QString::fromUtf16(key), box, QStringLiteral("titre_section")));
    };
    section(u"doc_apropos");
    l->addWidget(translatedLabel(QStringLiteral("doc_apropos_texte"), box));

    section(u"doc_fonctionnalites");
    const std::pair<const char16_t *, const char16_t *> features[] = {
        {u"groups", u"doc_f_utilisateurs"}, {u"tune", u"doc_f_parametres"},
        {u"inventory_2", u"doc_f_produits"}, {u"receipt", u"doc_f_achats"},
        {u"qr_code_2", u"doc_f_inventaire"}, {u"outbox", u"doc_f_decharges"},
        {u"event_busy", u"doc_f_peremptions"},
    };
    for (const auto &[icon, key] : features) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // The icon stays at the top, level with the start of the text, when the text beside it
        // wraps.
        row->addWidget(iconLabel(QString::fromUtf16(icon), 22, theme::kAccent, box), 0, Qt::AlignTop);
        row->addWidget(translatedLabel(QString::fromUtf16(key), box), 1);
        l->addLayout(row);
    }

    section(u"doc_utilisation");
    for (const char16_t *key : {u"doc_u1", u"doc_u2", u"doc_u3", u"doc_u4", u"doc_u5"})
        l->addWidget(translatedLabel(QString::fromUtf16(key), box));

    section(u"doc_contacts");
    l->addWidget(translatedLabel(QStringLiteral("doc_contacts_texte"), box));

    l->addSpacing(16);
    auto *back = new QPushButton(materialIcon(QStringLiteral("arrow_back"), Qt::white),
                                 inv::tr(u"doc_retour").toUpper(), box);
    back->setObjectName(QStringLiteral("doc_retour"));
    back->setProperty("variant", QStringLiteral("filled"));
    back->setCursor(Qt::PointingHandCursor);
    // translatedLabel() makes only labels, so the button repeats its pattern here, with the
    // capitals applied to each new translation.
    QObject::connect(&AppState::instance(), &AppState::languageChanged, back,
                     [back] { back->setText(inv::tr(u"doc_retour").toUpper()); });
    QObject::connect(back, &QPushButton::clicked, back, [back] { navigateTo(back, QStringLiteral("/home")); });
    // The explicit alignment keeps the button at its natural width on the starting side; without
    // it, the layout would stretch it across the card.
    l->addWidget(back, 0, Qt::AlignLeading);
    // Takes up the height left over, so the paragraphs are not spread apart in a tall window.
    l->addStretch(1);

    return new PageFrame(QStringLiteral("doc_titre"), QStringLiteral("documentation"), scroll);
}

} // namespace inv
