#pragma once

// The journal page (administrators): the period chips, filters by user,
// page and kind, a search, the entries newest first a screen at a time
// with "show more", each entry's details with its values before and after
// side by side, the export of the entries listed, and the verification of
// the whole chain with its progress. Interface thread.

#include "core/formatting.h"
#include "data/sqlrows.h"

#include <QDialog>
#include <QWidget>

#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace inv {

class DataTableCard;
class LoadArea;
class PeriodSelector;
struct RowAction;

class JournalPage : public QWidget
{
    Q_OBJECT
public:
    explicit JournalPage(QWidget *parent = nullptr);

    // The page in its frame, with the export button.
    static QWidget *create();

    bool isLoading() const { return m_loading; }
    const TextRows &rows() const { return m_rows; }
    DataTableCard *table() const { return m_table; }
    QString summary() const;
    QString verification() const;

    // Reads the next screen of entries after those listed.
    void showMore();
    // Walks the whole chain, with progress.
    void verify();

private:
    void reload();
    void showRows();
    void fillChoices();
    void retranslate();
    void showCheck();
    QList<RowAction> actionsFor(int row) const;

    Period m_period;
    TextRows m_rows;
    bool m_loading = true;
    bool m_full = false; // the last screen read was full: more may follow
    std::optional<qint64> m_count;
    QStringList m_users;

    PeriodSelector *m_periods;
    QComboBox *m_user;
    QComboBox *m_page;
    QComboBox *m_action;
    QLineEdit *m_search;
    QTimer *m_searchDelay;
    QLabel *m_summary;
    DataTableCard *m_table;
    LoadArea *m_area;
    QPushButton *m_more;

    QPushButton *m_verify;
    QProgressBar *m_progress;
    QLabel *m_checkText;
    QTimer *m_progressTimer;
    std::shared_ptr<std::atomic<qint64>> m_checked;
    std::shared_ptr<std::atomic<qint64>> m_total;
    enum class Check { None, Running, Intact, Broken, Failed } m_check = Check::None;
    qint64 m_checkEntries = 0;
    qint64 m_brokenAt = 0;
    QString m_brokenDate;
    QString m_checkError;
};

// One entry's details: who, when, where, what, and its fields before and
// after side by side (changed values in bold).
class JournalEntryDialog : public QDialog
{
    Q_OBJECT
public:
    JournalEntryDialog(const TextRow &entry, QWidget *parent = nullptr);
};

// The translated name of a kind of entry and of a page key (the key
// itself when unknown).
QString journalActionText(const QString &action);
QString journalPageText(const QString &pageKey);

} // namespace inv
