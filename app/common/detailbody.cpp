/*
 * Builds the body of a detail page and switches what it shows. createDetailBody nests a LoadArea
 * in the page, a stack in the LoadArea, and the scrolled record and not-found label in the stack.
 * It has to run first, since showDetailBody and detailBodyShown work on the pointers it returns.
 */
#include "common/detailbody.h"

#include "common/loadarea.h"
#include "core/formatting.h"
#include "core/theme.h"
#include "core/translations.h"
#include "frame/fittedlabel.h"
#include "frame/pageframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inv {

QWidget *detailCardLine(const QString &labelKey, const QString &value)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(inv::tr(labelKey) + QStringLiteral(" : "), line);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // The value takes the rest of the line, starting next to its label in
    // both directions, and wraps (a word too long for the card shortens it,
    // whole in its tool tip).
    auto *text = new FittedLabel(FittedLabel::Wrap, isolateData(value), line);
    text->setObjectName(QStringLiteral("valeur_") + labelKey);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Kept at the top so the label stays beside the first line of a value that wraps.
    layout->addWidget(label, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return line;
}

// `lines` must not be null, as the new layout is written through it. The card owns that layout and
// has no parent until the caller places it.
QFrame *detailCard(QVBoxLayout **lines)
{
    auto *card = new QFrame;
    card->setProperty("role", QStringLiteral("carte"));
    *lines = new QVBoxLayout(card);
    (*lines)->setContentsMargins(20, 16, 20, 16);
    (*lines)->setSpacing(8);
    return card;
}

DetailBody createDetailBody(QWidget *page)
{
    DetailBody body;
    body.stack = new QStackedWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("page_fond"));
    body.content = new QVBoxLayout(content);
    body.content->setContentsMargins(0, 0, 0, 0);
    body.content->setSpacing(14);
    scroll->setWidget(content);
    // Order matters: showDetailBody selects the record as index 0 and the label, added second, as
    // index 1.
    body.stack->addWidget(scroll);
    body.notFound = new QLabel;
    body.notFound->setObjectName(QStringLiteral("introuvable"));
    body.notFound->setTextFormat(Qt::PlainText);
    body.notFound->setAlignment(Qt::AlignCenter);
    body.notFound->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(theme::kError.name()));
    body.stack->addWidget(body.notFound);
    body.area = new LoadArea(body.stack, page);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body.area);
    return body;
}

void showDetailBody(const DetailBody &body, const std::optional<QString> &titleSuffix)
{
    body.area->showContent();
    body.notFound->setText(inv::tr(u"err_introuvable"));
    // An empty suffix still counts as a record; only an absent one selects the label.
    body.stack->setCurrentIndex(titleSuffix ? 0 : 1);
    // Climbs to the nearest PageFrame and stops; outside one, no title changes. Without a record
    // the suffix is set empty, clearing that of an earlier record.
    for (QWidget *w = body.area->parentWidget(); w; w = w->parentWidget()) {
        if (auto *frame = qobject_cast<PageFrame *>(w)) {
            frame->setTitleSuffix(titleSuffix.value_or(QString()));
            break;
        }
    }
}

bool detailBodyShown(const DetailBody &body)
{
    // Asks the area, not the stack, whose index keeps its last value while the area shows
    // something else.
    return body.area->currentWidget() == body.stack;
}

} // namespace inv
