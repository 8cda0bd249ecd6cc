#pragma once

// The establishment page: the record's five properties in a card, and,
// with the modify right, the edit dialog and the clear flow (the latter
// only while a record exists). Reads the record when built and after every
// change. Each button stays disabled while the work it started runs (the
// dialog is open, the clearing is confirmed or running). Interface thread.

#include "data/sqlrows.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace inv {

class LoadArea;

class DataTableCard;

class EstablishmentPage : public QWidget
{
    Q_OBJECT
public:
    explicit EstablishmentPage(QWidget *parent = nullptr);

    // The page inside its frame.
    static QWidget *create();

    void reload();
    bool isLoading() const { return m_loading; }
    const std::optional<TextRow> &record() const { return m_record; }

    void openEditDialog();
    void startClear();

private:
    void showRecord();
    void retranslate();
    void setEditing(bool editing);
    void setClearing(bool clearing);

    bool m_canModify;
    bool m_editing = false;
    bool m_clearing = false;
    bool m_loading = true;
    bool m_loaded = false; // the record is shown
    std::optional<TextRow> m_record;

    LoadArea *m_area;
    QLabel *m_heading;
    QLabel *m_empty;
    DataTableCard *m_table;
    QPushButton *m_edit = nullptr;
    QPushButton *m_clear = nullptr;
};

} // namespace inv
