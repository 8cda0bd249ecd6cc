#pragma once

// The print preview: the document's pages as they will be printed, the
// page in view over the page count ("2 / 5", numbers only), with "Print",
// "Save" (the same PDF bytes to a chosen file) and "Cancel". Only "Print"
// goes on to the print dialog; the bytes saved end the preview without
// printing, and a save dialog cancelled leaves the preview open. Its texts
// are Qt's own, translated by the application's Qt translator.
// Interface thread.

#include <QDialog>

class QPdfDocument;

namespace runner {

// The file proposed for a document saved or printed to a file: the job
// name, without folder separators or characters a file name cannot hold,
// + ".pdf" in the Documents folder (the home folder when there is none).
QString proposedPdfPath(const QString &jobName);

class PrintPreview final : public QDialog
{
public:
    PrintPreview(QPdfDocument *document, const QByteArray &pdf, const QString &jobName, QWidget *parent);

    // How the preview ended.
    enum class Outcome { Cancelled, Print, Saved, SaveFailed };
    Outcome outcome() const { return m_outcome; }

private:
    void save();

    QByteArray m_pdf;
    QString m_jobName;
    Outcome m_outcome = Outcome::Cancelled;
};

} // namespace runner
