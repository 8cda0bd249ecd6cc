/*
 * Shows a loaded PDF in a scrolling view above a row with the page counter and the buttons, and
 * turns each way of closing the dialog into an outcome. The constructor does all the wiring.
 * "Print" records its outcome before accepting, "Save" goes through save(), and a rejection leaves
 * the initial outcome in place. The caller runs the dialog, then reads outcome(), because the
 * accepted or rejected result alone does not separate printing from saving. proposedPdfPath() is
 * shared with the code that prints to a file, so both propose the same name.
 */
#include "printpreview.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace runner {

// The document is borrowed and must outlive the dialog. The bytes are kept separately because
// saving writes them as received and asks nothing of the document.
PrintPreview::PrintPreview(QPdfDocument *document, const QByteArray &pdf, const QString &jobName, QWidget *parent)
    : QDialog(parent), m_pdf(pdf), m_jobName(jobName)
{
    setObjectName(QStringLiteral("apercu_impression"));
    setWindowTitle(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview") + QStringLiteral(" — ")
                   + jobName);
    auto *layout = new QVBoxLayout(this);

    auto *view = new QPdfView(this);
    view->setObjectName(QStringLiteral("apercu_pages"));
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setDocument(document);
    // Room around and between the pages, so that each stands apart.
    view->setDocumentMargins(QMargins(12, 12, 12, 12));
    view->setPageSpacing(12);
    // A page is a document, laid out as printed whatever the interface's
    // direction.
    view->setLayoutDirection(Qt::LeftToRight);
    layout->addWidget(view, 1);

    auto *row = new QHBoxLayout;
    auto *page = new QLabel(this);
    page->setObjectName(QStringLiteral("apercu_page"));
    page->setTextFormat(Qt::PlainText);
    // Read once, so the document must already be loaded. A null document counts as 0 pages.
    const int pages = document ? document->pageCount() : 0;
    const auto showPage = [page, pages](int current) {
        page->setText(QString::number(current + 1) + QStringLiteral(" / ") + QString::number(pages));
    };
    // The navigator signals only changes of page, so the first text is set by hand. Its pages
    // count from 0, hence the + 1.
    showPage(0);
    connect(view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, page, showPage);
    row->addWidget(page);
    row->addStretch(1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *print = buttons->addButton(QCoreApplication::translate("QPrintPreviewDialog", "Print"),
                                            QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("apercu_imprimer"));
    print->setDefault(true);
    QPushButton *saveButton = buttons->addButton(QDialogButtonBox::Save);
    saveButton->setObjectName(QStringLiteral("apercu_enregistrer"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("apercu_annuler"));
    // "Save" is a standard button of the accepting role: only "Print"
    // accepts the preview, so that saving never goes on to printing.
    connect(print, &QPushButton::clicked, this, [this] {
        m_outcome = Outcome::Print;
        accept();
    });
    // Cancel and Escape both end here without touching m_outcome, which stays Cancelled.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &PrintPreview::save);
    row->addWidget(buttons);
    layout->addLayout(row);

    // A page's width at a readable size, most of the screen's height.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableSize() : QSize(1280, 800);
    // Integer arithmetic: the 1280 x 800 fallback gives min(900, 1152) by 720, so a 900 x 720
    // window.
    resize(std::min(900, available.width() * 9 / 10), available.height() * 9 / 10);
}

QString proposedPdfPath(const QString &jobName)
{
    QString name = jobName;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name) {
        // Replaced one for one, so "Bon 3/4" becomes "Bon 3_4.pdf" and the name keeps its length.
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            c = u'_';
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

void PrintPreview::save()
{
    const QString path = QFileDialog::getSaveFileName(this, QString(), proposedPdfPath(m_jobName),
                                                      QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return; // back to the preview
    // QSaveFile writes beside the target and replaces it only in commit(). A short write skips
    // commit(), so an existing file of that name keeps its content.
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(m_pdf) == m_pdf.size() && file.commit();
    m_outcome = saved ? Outcome::Saved : Outcome::SaveFailed;
    // The dialog closes after a failed write too; the caller reports it from the SaveFailed
    // outcome.
    done(saved ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace runner
