#pragma once

// The print preview: the document's pages as they will be printed, the
// page in view over the page count ("2 / 5", numbers only), with "Print",
// "Save" (the same PDF bytes to a chosen file) and "Cancel". Its texts are
// Qt's own, translated by the application's Qt translator.
// Interface thread.

#include <QDialog>

class QPdfDocument;

namespace runner {

class PrintPreview final : public QDialog
{
public:
    PrintPreview(QPdfDocument *document, const QByteArray &pdf, const QString &jobName, QWidget *parent);

    // Whether saving failed (the dialog then closes as rejected).
    bool saveFailed() const { return m_saveFailed; }

private:
    void save();

    QByteArray m_pdf;
    QString m_jobName;
    bool m_saveFailed = false;
};

} // namespace runner
