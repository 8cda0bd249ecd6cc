#pragma once

// The bilingual text table and its lookup. Every text the interface shows
// is looked up here by key. The table is constant and may be read from any
// thread; languageOf/tr read the current language and belong to the
// interface thread.

#include <QLocale>
#include <QString>
#include <QStringView>

#include <span>

class QWidget;

namespace inv {

// One row of the table: a key with its French and Arabic texts.
struct TranslationEntry
{
    QStringView key;
    QStringView fr;
    QStringView ar;
};

// Every row of the table, in source order (defined in translationdata.cpp).
std::span<const TranslationEntry> translationEntries();

// Text of `key` in `language` ("fr" or "ar"); falls back to French, then to
// the key itself.
QString trIn(QStringView language, QStringView key);

// Language of the interface where `context` sits: the current language.
QString languageOf(const QWidget *context = nullptr);

// trIn(languageOf(context), key).
QString tr(const QWidget *context, QStringView key);
QString tr(QStringView key);

// Right to left for "ar", left to right otherwise.
Qt::LayoutDirection textDirectionOf(QStringView language);

// The locale of the interface in `language`, which Qt's own widgets (spin
// boxes, calendars, standard dialogs) follow: French of France, or an
// Arabic that writes Latin digits (Algeria), like every number the
// interface shows.
QLocale interfaceLocale(QStringView language);

} // namespace inv
