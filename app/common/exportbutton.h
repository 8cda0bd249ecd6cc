#pragma once

// The "Exporter" button of list pages: writes the rows of a table card as
// they are filtered on screen, with its visible columns, to a spreadsheet
// chosen in the save dialog (.xlsx or .csv). The rows are read on the
// interface thread a slice at a time and the file is written on a
// background thread, with progress shown and the window responsive; the
// page may close meanwhile. Interface thread.

#include "common/tableexport.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

class QProgressDialog;
class QTimer;

namespace inv {

class DataTableCard;

class ExportButton : public QPushButton
{
    Q_OBJECT
public:
    // `titleKey`: the translation key of the page's title.
    ExportButton(DataTableCard *card, const QString &titleKey, QWidget *parent = nullptr);
    ~ExportButton() override;

    // How each column of the card is written (by card column; the others
    // are text).
    void setColumnKinds(QList<ExportKind> kinds);

    // Where exports go instead of asking the save dialog (tests): the
    // chooser gets the suggested file name and returns the path, or "" to
    // give up. An empty function restores the dialog.
    using PathChooser = std::function<QString(QWidget *parent, const QString &suggestedName)>;
    static void setPathChooser(PathChooser chooser);

    // Exports to `path` without asking.
    void exportTo(const QString &path);

Q_SIGNALS:
    // After every export, with the error text ("" on success).
    void exportFinished(const QString &error);

private:
    struct Run;

    void chooseAndExport();
    void readSlice();
    void startWriting();
    void finish(const QString &error);
    void retranslate();

    QPointer<DataTableCard> m_card;
    QString m_titleKey;
    QList<ExportKind> m_kinds;
    std::unique_ptr<Run> m_run;
    QPointer<QProgressDialog> m_progress;
};

} // namespace inv
