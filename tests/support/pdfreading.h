#pragma once

// Reading a PDF produced in memory back with QtPdf: its pages and the text
// of each.

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>

#include <memory>

namespace invtest {

class PdfReading
{
public:
    explicit PdfReading(QByteArray bytes) : m_bytes(std::move(bytes)), m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
    }

    bool ok() const { return m_document.status() == QPdfDocument::Status::Ready; }
    int pageCount() const { return m_document.pageCount(); }
    QString pageText(int page) { return m_document.getAllText(page).text(); }
    QSizeF pageSize(int page) const { return m_document.pagePointSize(page); }
    QImage render(int page, QSize size) { return m_document.render(page, size); }
    // Horizontal centre of the first occurrence of `text` on the page, in
    // points from the left edge; -1 when the page does not hold it.
    double centreOf(int page, const QString &text)
    {
        const qsizetype at = pageText(page).indexOf(text);
        if (at < 0)
            return -1;
        return m_document.getSelectionAtIndex(page, int(at), int(text.size())).boundingRectangle().center().x();
    }

    // Bounds, in points, of the first occurrence of `text` in the page's
    // text read with its no-break spaces as spaces; empty when the page
    // does not hold it. A text that runs over two lines has the height of
    // both.
    QRectF boundsOf(int page, const QString &text)
    {
        const qsizetype at = pageText(page).replace(QChar(0x00A0), u' ').indexOf(text);
        if (at < 0)
            return {};
        return m_document.getSelectionAtIndex(page, int(at), int(text.size())).boundingRectangle();
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_document;
};

} // namespace invtest
