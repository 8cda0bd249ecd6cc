#pragma once

// The body of a page that loads its data: a progress ring while loading,
// the database error with a retry button when the load failed, a plain
// message, or the page's own content. Interface thread.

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

// The search box of list pages (element key "gestion_recherche").
QLineEdit *createSearchBox(QWidget *parent);

} // namespace inv
