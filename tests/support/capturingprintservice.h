#pragma once

// A print service that records what it is asked to print instead of
// showing any dialog, installed in the module's context for its lifetime.

#include "core/appcontext.h"
#include "inventaire/app.h"

#include <QList>

namespace invtest {

class CapturingPrintService final : public inv::PrintService
{
public:
    struct Job
    {
        QByteArray pdf;
        QString name;
        QPageLayout layout;
    };

    explicit CapturingPrintService(inv::PrintStatus answer = inv::PrintStatus::Printed)
        : m_answer(answer), m_previous(inv::appContext().printService)
    {
        inv::appContext().printService = this;
    }
    ~CapturingPrintService() override { inv::appContext().printService = m_previous; }
    CapturingPrintService(const CapturingPrintService &) = delete;
    CapturingPrintService &operator=(const CapturingPrintService &) = delete;

    inv::PrintStatus printPdf(const QByteArray &pdf, const QString &jobName, const QPageLayout &layout) override
    {
        jobs.append({pdf, jobName, layout});
        return m_answer;
    }

    QList<Job> jobs;

private:
    inv::PrintStatus m_answer;
    inv::PrintService *m_previous;
};

} // namespace invtest
