/*
 * Sends a PDF to a CUPS queue as one job with one document: create the job, start the document,
 * write the bytes in chunks, finish the document. The order is fixed by CUPS, and each stage is
 * checked before the next. If starting or writing fails, the job already created is cancelled, so
 * that it does not stay in the queue without its document.
 */
#include "pdfhandover.h"

#include <cups/cups.h>

namespace runner {

namespace {

// The options of one job, freed with it.
class JobOptions
{
public:
    ~JobOptions() { cupsFreeOptions(m_count, m_options); }
    // cupsAddOption may move the array and returns the new count, so both members are updated
    // together.
    void add(const char *name, const QByteArray &value) { m_count = cupsAddOption(name, value.constData(), m_count, &m_options); }
    int count() const { return m_count; }
    cups_option_t *options() const { return m_options; }

private:
    int m_count = 0;
    cups_option_t *m_options = nullptr;
};

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

bool sendPdfToQueue(const QByteArray &pdf, const QString &queue, const QString &jobName,
                    const QueueOptions &options, QString *error)
{
    // CUPS writes a queue with an instance as "name/instance"; only the name is kept, so
    // "office/draft" gives "office".
    const QByteArray destination = queue.section(u'/', 0, 0).toUtf8();
    const QByteArray title = jobName.toUtf8();
    JobOptions job;
    if (options.copies > 1) {
        job.add("copies", QByteArray::number(options.copies));
        job.add("multiple-document-handling", options.collate ? "separate-documents-collated-copies"
                                                              : "separate-documents-uncollated-copies");
    }
    // Pages 2 to 5 give "2-5"; a first page of 0, or a last page before the first, sends no range.
    if (options.firstPage > 0 && options.lastPage >= options.firstPage)
        job.add("page-ranges", QByteArray::number(options.firstPage) + '-' + QByteArray::number(options.lastPage));
    if (options.twoSided)
        job.add("sides", "two-sided-long-edge");

    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, destination.constData(), title.constData(), job.count(),
                                 job.options());
    if (id <= 0) {
        *error = lastError();
        return false;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, destination.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE) {
        *error = lastError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, destination.constData(), id, 0);
        return false;
    }
    constexpr qsizetype kChunk = 64 * 1024;
    // 150000 bytes go out as 65536, 65536 and 18928.
    for (qsizetype offset = 0; offset < pdf.size(); offset += kChunk) {
        const qsizetype length = std::min(kChunk, pdf.size() - offset);
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData() + offset, size_t(length)) != HTTP_STATUS_CONTINUE) {
            *error = lastError();
            // The error text is read before these calls, as they can replace CUPS's last error.
            cupsFinishDocument(CUPS_HTTP_DEFAULT, destination.constData());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, destination.constData(), id, 0);
            return false;
        }
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, destination.constData()) != IPP_STATUS_OK) {
        *error = lastError();
        return false;
    }
    return true;
}

} // namespace runner
