#pragma once

// The body of a page that loads its data: a progress ring while loading,
// the database error with a retry button when the load failed, a plain
// message, or the page's own content; and loadInto, the way a page loads
// into it. Interface thread.

#include "data/databaseworker.h"

#include <QPointer>
#include <QStackedWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace inv {

class LoadArea : public QStackedWidget
{
    Q_OBJECT
public:
    // Takes ownership of `content`.
    explicit LoadArea(QWidget *content, QWidget *parent = nullptr);

    void showLoading();
    // "erreur_db" followed by the error's own text, and the retry button.
    void showError(const QString &errorText);
    // A centred message without retry.
    void showMessage(const QString &text);
    void showContent();

    bool isLoading() const;
    // Re-labels the error and the retry button (language change).
    void retranslate();

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_text;
    QPushButton *m_retry;
    QString m_error; // the error's own text while the error is shown
};

// Loads a page's data into `area`: shows the loading state, runs the read
// `work(AppDatabase&)` for `context` (dbRead), then shows the error with its
// retry, or hands the value to `show` (which shows the content or the
// record's absence). A newer load of the same `purpose` for `context`
// drops this one's answer, as leaving the page does. `answered()` runs
// first on every answer, failed or not (the page's own loading flags).
template<class F, class Show, class Answered>
void loadInto(LoadArea *area, QObject *context, const QString &purpose, F work, Show show, Answered answered)
{
    area->showLoading();
    dbRead(context, purpose, std::move(work),
           [area = QPointer<LoadArea>(area), show = std::move(show), answered = std::move(answered)](
               auto &outcome) mutable {
               answered();
               if (!area)
                   return;
               if (!outcome.ok()) {
                   area->showError(outcome.errorText());
                   return;
               }
               show(outcome.value());
           });
}

template<class F, class Show>
void loadInto(LoadArea *area, QObject *context, const QString &purpose, F work, Show show)
{
    loadInto(area, context, purpose, std::move(work), std::move(show), [] {});
}

// The purpose of a page's one load: a reload drops the answer of the load
// before it.
inline const QString kPageLoad = QStringLiteral("chargement");

template<class F, class Show>
void loadInto(LoadArea *area, QObject *context, F work, Show show)
{
    loadInto(area, context, kPageLoad, std::move(work), std::move(show), [] {});
}

// The search box of list pages (element key "gestion_recherche").
QLineEdit *createSearchBox(QWidget *parent);

} // namespace inv
