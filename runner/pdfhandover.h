#pragma once

// Hands finished PDF bytes to a print queue of the CUPS server as they are:
// the queue receives the document itself (text and vector drawing kept),
// never pictures of its pages. Not on Windows.

#include <QByteArray>
#include <QString>

namespace runner {

struct QueueOptions
{
    int copies = 1;
    bool collate = true;
    int firstPage = 0; // 0: every page
    int lastPage = 0;
    bool twoSided = false;
};

// Returns false with the server's error text in `error` when the job could
// not be created or sent.
bool sendPdfToQueue(const QByteArray &pdf, const QString &queue, const QString &jobName,
                    const QueueOptions &options, QString *error);

} // namespace runner
