#pragma once

// The road of every printed document: its data read on the database worker
// together with the establishment, then, on the interface thread, the fonts
// loaded, the document built in the language of the interface and handed to
// the print service. A failure to read or lay out shows "erreur_db" + its
// text, a failure of the print service its own message, in a red message
// bar; nothing else changes. Interface thread.

#include "core/translations.h"
#include "data/databaseworker.h"
#include "documents/documentbuilder.h"
#include "documents/documentheader.h"
#include "frame/messagebar.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

namespace inv {

// Reads with `read(AppDatabase&)`, lays out with `content(context, data)`
// and hands the outcome to `done` (dropped when `context` has gone).
template<class Read, class Content>
void buildFromDatabase(QObject *context, const QString &language, Read read, Content content,
                       std::function<void(const DocumentOutcome &, const std::invoke_result_t<Read, AppDatabase &> *)> done)
{
    using Data = std::invoke_result_t<Read, AppDatabase &>;
    dbCall(
        context,
        [read = std::move(read)](AppDatabase &db) { return std::pair<std::optional<Establishment>, Data>(readDocumentHeader(db), read(db)); },
        [language, content = std::move(content), done = std::move(done)](auto &outcome) {
            if (!outcome.ok()) {
                done(DocumentOutcome{{}, outcome.errorText()}, nullptr);
                return;
            }
            QString error;
            const std::optional<DocumentContext> prepared =
                DocumentBuilder::prepareDocument(language, outcome.value().first, &error);
            if (!prepared) {
                done(DocumentOutcome{{}, error}, nullptr);
                return;
            }
            const Data &data = outcome.value().second;
            const QByteArray pdf = DocumentBuilder::buildDocument(
                *prepared, [&](const DocumentContext &document) { return content(document, data); });
            done(DocumentOutcome{pdf, {}}, &data);
        });
}

// Builds the document as above and prints it under the job name
// `jobName(data)`.
template<class Read, class Content, class JobName>
void printFromDatabase(QWidget *context, Read read, Content content, JobName jobName)
{
    using Data = std::invoke_result_t<Read, AppDatabase &>;
    QPointer<QWidget> guard(context);
    buildFromDatabase(context, languageOf(context), std::move(read), std::move(content),
                      std::function<void(const DocumentOutcome &, const Data *)>(
                          [guard, jobName = std::move(jobName)](const DocumentOutcome &built, const Data *data) {
                              if (!guard)
                                  return;
                              if (!built.ok()) {
                                  showMessage(guard, tr(guard, u"erreur_db") + built.error, false);
                                  return;
                              }
                              QString failureKey;
                              if (!DocumentBuilder::printDocument(built.pdf, jobName(*data), &failureKey))
                                  showMessage(guard, tr(guard, failureKey), false);
                          }));
}

} // namespace inv
