#pragma once

// The expiry alerts page: the filter chips, the search, the dated lots in
// store with their days left and state, "Réformer" on the expired lots
// (with the right to write off), and for an administrator the alert delay
// button and its dialog. Loads when opened and after the delay changes; the
// filter and the search only change what is shown. Interface thread.

#include "stock/monitoring/expiryalerts.h"

#include <QDialog>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace inv {

class DataTableCard;
class FlowLayout;
class LoadArea;

// The alert delay dialog: one field of digits (a leading minus is kept, to
// be refused rather than dropped) with the suffix "jours". `value()` is the
// delay entered once it was saved, none otherwise or when it is not a whole
// number of 0 or more; the page then says so and keeps its delay.
class AlertDelayDialog : public QDialog
{
    Q_OBJECT
public:
    AlertDelayDialog(int current, QWidget *parent = nullptr);
    std::optional<int> value() const { return m_value; }

private:
    QLineEdit *m_field;
    std::optional<int> m_value;
};

class ExpiryPage : public QWidget
{
    Q_OBJECT
public:
    explicit ExpiryPage(QWidget *parent = nullptr);

    // The page inside its frame (the delay button among its actions).
    static QWidget *create();

    void reload();
    bool isLoading() const { return m_loading; }
    const ExpiryPageData &data() const { return m_data; }
    DataTableCard *table() const { return m_table; }
    // The administrator's delay button (nullptr for the others).
    QPushButton *delayButton() const { return m_delayButton; }
    void setFilter(const QString &filter);
    void openDelayDialog();

private:
    void showLots();
    void applyFilter();
    void retranslate();
    void writeOff(int lot);

    ExpiryPageData m_data;
    QList<QString> m_states;      // by lot
    QStringList m_searchTexts;    // by lot, made at the first search
    QString m_filter;
    bool m_loading = true;
    bool m_loaded = false;
    bool m_canWriteOff;

    LoadArea *m_area;
    QWidget *m_chips;
    QLineEdit *m_search;
    DataTableCard *m_table;
    QPushButton *m_delayButton = nullptr;
};

} // namespace inv
