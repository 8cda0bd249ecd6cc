#pragma once

// The shared pieces of a record's detail page: the body that shows the
// loading ring, the load error, the record or its absence, and the card of
// "label : value" lines. Interface thread.

#include <QString>

#include <optional>

class QFrame;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace inv {

class LoadArea;

// One line of a detail card: the translated label in bold, " : ", then the
// value as plain text over the rest of the line, wrapping (element key
// "valeur_" + label key).
QWidget *detailCardLine(const QString &labelKey, const QString &value);
// A detail card (white, rounded) and its layout of lines.
QFrame *detailCard(QVBoxLayout **lines);

// The body of a record's detail page: the loading ring or the load error
// with its retry, then either the record's content (in a scroll area, its
// layout `content`) or "err_introuvable" in red (element key "introuvable").
struct DetailBody
{
    LoadArea *area = nullptr;
    QStackedWidget *stack = nullptr;
    QLabel *notFound = nullptr;
    QVBoxLayout *content = nullptr;
};

// Creates the body as the whole of `page`.
DetailBody createDetailBody(QWidget *page);
// Shows the record, its frame's title followed by `titleSuffix`; without a
// suffix (no record), "err_introuvable".
void showDetailBody(const DetailBody &body, const std::optional<QString> &titleSuffix);
// Whether the record or its absence is shown (not loading, no error).
bool detailBodyShown(const DetailBody &body);

} // namespace inv
