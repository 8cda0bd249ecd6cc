/*
 * Gathers the texts drawn in a document and passes them, with the PDF and its font files, to a
 * function looked up at run time in a library of the data folder; without that function the PDF
 * comes back unchanged.
 */
#include "documents/pdftextmaps.h"

#include "core/appcontext.h"

#include <QLibrary>
#include <QMutex>

namespace inv {

void DrawnTexts::add(const QString &text)
{
    m_texts.append(text);
}

void DrawnTexts::add(const QStringList &texts)
{
    m_texts.append(texts);
}

namespace {

// The module's function, the module loaded at the first call (it stays
// loaded); none when it cannot be loaded.
CompleteTextMapsFn moduleFunction()
{
    static QMutex mutex;
    static bool tried = false;
    static CompleteTextMapsFn function = nullptr;
    const QMutexLocker lock(&mutex);
    if (!tried) {
        // Set before the load, so a failure is warned about once and later calls return the cached
        // null.
        tried = true;
        // Destroying a QLibrary does not unload it, so the resolved pointer outlives this local.
        QLibrary module(appContext().dataDirectory + QStringLiteral("/pdfmaps"));
        if (module.load())
            function = reinterpret_cast<CompleteTextMapsFn>(module.resolve(kCompleteTextMapsSymbol));
        if (!function)
            qWarning("inventaire: the text maps of documents stay incomplete: %s", qUtf8Printable(module.errorString()));
    }
    return function;
}

} // namespace

QByteArray completeTextMaps(const QByteArray &pdf, const QList<QByteArray> &fontFiles, const DrawnTexts &texts)
{
    const CompleteTextMapsFn complete = moduleFunction();
    if (!complete)
        return pdf;
    QByteArray out;
    complete(pdf, fontFiles, texts.texts(), out);
    return out;
}

} // namespace inv
