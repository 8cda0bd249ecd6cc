#pragma once

// Text that comes back out of the documents. Qt's PDF writer gives each
// embedded font a ToUnicode map that knows only the glyphs a character maps
// to directly: the joined Arabic forms and the ligatures that shaping makes
// (lam-alef, "fi") have no entry, so their text is lost to search, copy and
// screen readers although the page looks right. Here the maps are completed
// after the PDF is written: the document's texts are shaped with HarfBuzz
// on the same font files, which tells which characters each glyph stands
// for; each glyph of the embedded subsets is recognised among them by its
// advance and its outline's bounding box. The work is done by a module of
// its own in the data folder (pdfmaps), loaded with the first document, so
// that qpdf is not loaded at the program's start. Any thread.

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace inv {

// Every text drawn in a document (any order, repeats allowed): the glyphs
// they shape to are the ones recognised.
class DrawnTexts
{
public:
    void add(const QString &text);
    void add(const QStringList &texts);
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};

// `pdf` with the ToUnicode map of every font embedded from one of
// `fontFiles` (the bytes of the TrueType files the document was drawn
// with) completed for the glyphs `texts` shape to; the bytes as they were
// when they cannot be read as a PDF.
QByteArray completeTextMaps(const QByteArray &pdf, const QList<QByteArray> &fontFiles, const DrawnTexts &texts);

// The module's function: completeTextMaps with the drawn texts, its answer
// in `out`.
inline constexpr char kCompleteTextMapsSymbol[] = "inventaireCompleteTextMaps";
using CompleteTextMapsFn = void (*)(const QByteArray &pdf, const QList<QByteArray> &fontFiles,
                                    const QStringList &texts, QByteArray &out);

#if defined(_WIN32)
#define INVENTAIRE_PDFMAPS_EXPORT __declspec(dllexport)
#else
#define INVENTAIRE_PDFMAPS_EXPORT __attribute__((visibility("default")))
#endif

} // namespace inv
