// The module that completes the text maps of the documents (pdfmaps.so /
// pdfmaps.dll in data/): qpdf, and the libraries it brings, are loaded with
// the first document written rather than at the program's start.

#include "documents/pdftextmaps.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>

#include <hb.h>
// qpdf's interfaces with std::shared_ptr only, without its older pointers.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace inv {

namespace {

// An outline's advance and bounding box, in font units: what a glyph of a
// subset Qt writes (outlines redrawn from the original's) shares with its
// original.
struct GlyphShape
{
    int advance = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int contours = 0; // of the glyph and of its components
    bool empty = true;
};

// The glyphs of a font file and the size of its em.
struct FontShapes
{
    int unitsPerEm = 0;
    QList<GlyphShape> glyphs;
};

// Qt redraws the outlines of the glyphs it embeds, on an em of its own:
// scaled back, their boxes may move by a unit or two.
constexpr double kBoxTolerance = 3;
constexpr double kAdvanceTolerance = 1.5;

// Whether `embedded` (of a font of `scale` original units per unit) is the
// original glyph `original`.
bool sameShape(const GlyphShape &original, const GlyphShape &embedded, double scale)
{
    if (original.empty != embedded.empty
        || std::abs(original.advance - embedded.advance * scale) > kAdvanceTolerance)
        return false;
    if (original.empty)
        return true;
    const auto near = [&](int a, int b) { return std::abs(a - b * scale) <= kBoxTolerance; };
    return near(original.xMin, embedded.xMin) && near(original.yMin, embedded.yMin)
           && near(original.xMax, embedded.xMax) && near(original.yMax, embedded.yMax);
}

quint32 read32(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint16 read16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint16(p[0] << 8 | p[1]);
}

qint16 readSigned16(const QByteArray &data, qsizetype at)
{
    return qint16(read16(data, at));
}

// The advance and box of every glyph of a TrueType file; none when it
// cannot be read as one.
FontShapes glyphShapes(const QByteArray &font)
{
    QHash<QByteArray, qsizetype> tables;
    const int tableCount = read16(font, 4);
    for (int i = 0; i < tableCount; ++i) {
        const qsizetype entry = 12 + 16 * i;
        tables.insert(font.mid(entry, 4), qsizetype(read32(font, entry + 8)));
    }
    for (const char *tag : {"head", "maxp", "hhea", "hmtx", "loca", "glyf"}) {
        if (!tables.contains(QByteArray(tag)))
            return {};
    }
    const qsizetype head = tables.value("head");
    const qsizetype hmtx = tables.value("hmtx");
    const qsizetype loca = tables.value("loca");
    const qsizetype glyf = tables.value("glyf");
    const bool longOffsets = read16(font, head + 50) != 0;
    const int glyphCount = read16(font, tables.value("maxp") + 4);
    const int metricCount = read16(font, tables.value("hhea") + 34);
    const int unitsPerEm = read16(font, head + 18);
    if (metricCount == 0 || unitsPerEm == 0)
        return {};
    const auto offset = [&](int glyph) -> qsizetype {
        return longOffsets ? qsizetype(read32(font, loca + 4 * glyph)) : 2 * qsizetype(read16(font, loca + 2 * glyph));
    };
    FontShapes found{unitsPerEm, QList<GlyphShape>(glyphCount)};
    QList<GlyphShape> &shapes = found.glyphs;
    QHash<int, QList<int>> components; // of the composite glyphs
    for (int g = 0; g < glyphCount; ++g) {
        GlyphShape &shape = shapes[g];
        shape.advance = read16(font, hmtx + 4 * std::min(g, metricCount - 1));
        const qsizetype start = offset(g);
        if (offset(g + 1) <= start)
            continue;
        const qsizetype at = glyf + start;
        shape.empty = false;
        shape.xMin = readSigned16(font, at + 2);
        shape.yMin = readSigned16(font, at + 4);
        shape.xMax = readSigned16(font, at + 6);
        shape.yMax = readSigned16(font, at + 8);
        shape.contours = readSigned16(font, at);
        if (shape.contours >= 0)
            continue;
        shape.contours = 0;
        // A composite: its components, each an index after flags that
        // say how many bytes its placement takes.
        qsizetype component = at + 10;
        for (quint16 flags = 0x20; flags & 0x20;) {
            flags = read16(font, component);
            components[g].append(read16(font, component + 2));
            component += 4 + ((flags & 0x1) ? 4 : 2) + ((flags & 0x8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
            if (component >= font.size())
                break;
        }
    }
    // The contours of a composite are those of its components.
    const std::function<int(int, int)> contoursOf = [&](int glyph, int depth) {
        if (glyph >= glyphCount || depth > 8)
            return 0;
        if (!components.contains(glyph))
            return shapes[glyph].contours;
        int total = 0;
        for (const int part : components.value(glyph))
            total += contoursOf(part, depth + 1);
        return total;
    };
    for (auto it = components.cbegin(); it != components.cend(); ++it)
        shapes[it.key()].contours = contoursOf(it.key(), 0);
    return found;
}

bool isDirectionControl(char16_t c)
{
    return (c >= 0x2066 && c <= 0x2069) || (c >= 0x202A && c <= 0x202E) || c == 0x200E || c == 0x200F;
}

// One of the font files, ready to shape with.
struct ShapingFace
{
    QByteArray bytes;
    FontShapes shapes;
    hb_blob_t *blob = nullptr;
    hb_face_t *face = nullptr;
    hb_font_t *font = nullptr;

    explicit ShapingFace(const QByteArray &file) : bytes(file), shapes(glyphShapes(file))
    {
        blob = hb_blob_create(bytes.constData(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face = hb_face_create(blob, 0);
        font = hb_font_create(face);
    }
    ~ShapingFace()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    ShapingFace(const ShapingFace &) = delete;
    ShapingFace &operator=(const ShapingFace &) = delete;
};

// The faces are kept for the life of the process: a document uses the same
// two files each time.
std::shared_ptr<ShapingFace> shapingFace(const QByteArray &file)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<ShapingFace>> faces;
    const QMutexLocker lock(&mutex);
    std::shared_ptr<ShapingFace> &face = faces[file];
    if (!face)
        face = std::make_shared<ShapingFace>(file);
    return face;
}

// A glyph and the characters it stands for.
struct GlyphText
{
    uint glyph = 0;
    QString text;
};

// The glyphs `word` (one word: no space inside) shapes to with `face`, in
// runs of one direction as the layout shapes them (neutral characters stay
// with the run they are in). One glyph per cluster carries the cluster's
// characters: a ligature several of them.
QList<GlyphText> shapeWord(ShapingFace &face, hb_buffer_t *buffer, const QString &word)
{
    QList<GlyphText> found;
    const auto shapeRun = [&](const QString &run, bool rightToLeft) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(run.utf16()), int(run.size()), 0,
                            int(run.size()));
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_shape(face.font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
        // Clusters in logical order: each from its start to the next one's.
        QMap<uint, QList<uint>> clusters;
        for (unsigned i = 0; i < count; ++i)
            clusters[info[i].cluster].append(info[i].codepoint);
        const QList<GlyphShape> &shapes = face.shapes.glyphs;
        for (auto it = clusters.cbegin(); it != clusters.cend(); ++it) {
            const auto next = std::next(it);
            const uint end = next == clusters.cend() ? uint(run.size()) : next.key();
            // Several glyphs for one cluster: the widest carries its text.
            uint carrier = it->first();
            for (const uint glyph : *it) {
                if (glyph < uint(shapes.size()) && carrier < uint(shapes.size())
                    && shapes[glyph].advance > shapes[carrier].advance)
                    carrier = glyph;
            }
            found.append({carrier, run.mid(it.key(), end - it.key())});
        }
    };
    qsizetype start = 0;
    std::optional<bool> runRtl;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar::Direction direction = word[i].direction();
        std::optional<bool> rtl;
        if (direction == QChar::DirR || direction == QChar::DirAL)
            rtl = true;
        else if (direction == QChar::DirL)
            rtl = false;
        if (!rtl)
            continue;
        if (runRtl && *rtl != *runRtl) {
            shapeRun(word.mid(start, i - start), *runRtl);
            start = i;
        }
        runRtl = rtl;
    }
    if (start < word.size())
        shapeRun(word.mid(start), runRtl.value_or(false));
    return found;
}

// The words of the drawn texts, each once, in the order drawn, without the
// direction controls (they draw nothing). Shaping stops at spaces: no
// joining, ligature or contextual form crosses one.
QStringList wordsOf(const QStringList &texts)
{
    QStringList words;
    QSet<QString> seen;
    QString word;
    const auto close = [&] {
        if (!word.isEmpty() && !seen.contains(word)) {
            seen.insert(word);
            words.append(word);
        }
        word.clear();
    };
    for (const QString &text : texts) {
        for (const QChar c : text) {
            if (c.isSpace())
                close();
            else if (!isDirectionControl(c.unicode()))
                word.append(c);
        }
        close();
    }
    return words;
}

QByteArray hex4(uint value)
{
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

// The codes a ToUnicode map gives a text, with the first character of
// each, read from its bfchar and bfrange sections (a destination of 0
// gives none).
QHash<uint, uint> mappedCharacters(const QByteArray &cmap)
{
    QHash<uint, uint> codes;
    enum class Section { None, Char, Range } section = Section::None;
    qsizetype i = 0;
    const auto flush = [&](Section kind, const QList<QByteArray> &parts) {
        // The first UTF-16 unit of a destination.
        const auto leading = [](const QByteArray &destination) { return destination.left(4).toUInt(nullptr, 16); };
        if (kind == Section::Char && parts.size() >= 2 && leading(parts[1]) != 0)
            codes.insert(parts[0].toUInt(nullptr, 16), leading(parts[1]));
        if (kind == Section::Range && parts.size() >= 3) {
            const uint first = parts[0].toUInt(nullptr, 16);
            const uint last = parts[1].toUInt(nullptr, 16);
            for (uint code = first; code <= last && code - first < 0x10000; ++code) {
                const qsizetype index = 2 + qsizetype(code - first);
                const bool array = parts[2] == "[";
                const QByteArray destination = array ? parts.value(1 + index) : parts[2];
                if (array && (destination.isEmpty() || destination == "]"))
                    break;
                const uint character = array ? leading(destination) : leading(destination) + (code - first);
                if (character != 0)
                    codes.insert(code, character);
            }
        }
    };
    // The hex strings and brackets of the current line.
    QList<QByteArray> current;
    while (i < cmap.size()) {
        const char c = cmap[i];
        if (c == '<') {
            const qsizetype end = cmap.indexOf('>', i);
            if (end < 0)
                break;
            current.append(cmap.mid(i + 1, end - i - 1).trimmed());
            i = end + 1;
        } else if (c == '[' || c == ']') {
            current.append(QByteArray(1, c));
            ++i;
        } else if (c == '\n' || c == '\r') {
            if (section != Section::None && !current.isEmpty())
                flush(section, current);
            current.clear();
            ++i;
        } else if (std::isalpha(uchar(c))) {
            qsizetype end = i;
            while (end < cmap.size() && std::isalpha(uchar(cmap[end])))
                ++end;
            const QByteArray word = cmap.mid(i, end - i);
            if (word == "beginbfchar")
                section = Section::Char;
            else if (word == "beginbfrange")
                section = Section::Range;
            else if (word == "endbfchar" || word == "endbfrange")
                section = Section::None;
            current.clear();
            i = end;
        } else {
            ++i;
        }
    }
    return codes;
}

// `cmap` with bfchar sections for `added` inserted before its end.
QByteArray withEntries(QByteArray cmap, const QMap<uint, QString> &added)
{
    QByteArray sections;
    auto it = added.cbegin();
    while (it != added.cend()) {
        QByteArray lines;
        int count = 0;
        for (; it != added.cend() && count < 100; ++it, ++count) {
            lines += '<' + hex4(it.key()) + "> <";
            for (const QChar c : it.value())
                lines += hex4(c.unicode());
            lines += ">\n";
        }
        sections += QByteArray::number(count) + " beginbfchar\n" + lines + "endbfchar\n";
    }
    const qsizetype end = cmap.lastIndexOf("endcmap");
    if (end < 0)
        return cmap;
    cmap.insert(end, sections);
    return cmap;
}

QByteArray streamBytes(QPDFObjectHandle stream)
{
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    return QByteArray(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize()));
}

// One embedded font whose map lacks glyphs, and what the drawn texts tell
// of them.
struct EmbeddedFont
{
    QPDFObjectHandle map;
    QByteArray cmap;
    FontShapes subset;
    std::shared_ptr<ShapingFace> face;
    double scale = 1;       // original units per unit of the subset
    QList<uint> unknown;    // codes without text, not yet seen drawn
    // Per code without text: the texts of the drawn glyphs of its box,
    // and of those with as many contours.
    QHash<uint, QSet<QString>> boxed;
    QHash<uint, QSet<QString>> drawn;
};

// The face among `faces` whose glyphs are those of `font`'s subset: the
// one that draws most of the characters the map already gives as the
// subset does.
std::shared_ptr<ShapingFace> faceOf(const FontShapes &subset, const QByteArray &cmap,
                                    const QList<std::shared_ptr<ShapingFace>> &faces)
{
    std::shared_ptr<ShapingFace> best;
    int bestScore = 0;
    for (const std::shared_ptr<ShapingFace> &face : faces) {
        if (face->shapes.unitsPerEm == 0)
            continue;
        const double scale = double(face->shapes.unitsPerEm) / subset.unitsPerEm;
        int score = 0;
        const QHash<uint, uint> characters = mappedCharacters(cmap);
        for (auto it = characters.cbegin(); it != characters.cend(); ++it) {
            const uint code = it.key();
            hb_codepoint_t glyph = 0;
            if (code < uint(subset.glyphs.size()) && hb_font_get_nominal_glyph(face->font, it.value(), &glyph)
                && glyph < uint(face->shapes.glyphs.size())
                && sameShape(face->shapes.glyphs[glyph], subset.glyphs[code], scale))
                ++score;
        }
        if (score > bestScore) {
            best = face;
            bestScore = score;
        }
    }
    return best;
}

// Notes what a drawn glyph tells of the codes of `font` still without text.
void noteGlyph(EmbeddedFont &font, const GlyphText &drawn)
{
    const QList<GlyphShape> &glyphs = font.face->shapes.glyphs;
    if (drawn.glyph >= uint(glyphs.size()))
        return;
    const GlyphShape &shape = glyphs[drawn.glyph];
    for (qsizetype i = font.unknown.size() - 1; i >= 0; --i) {
        const uint code = font.unknown[i];
        if (!sameShape(shape, font.subset.glyphs[code], font.scale))
            continue;
        font.boxed[code].insert(drawn.text);
        if (shape.contours == font.subset.glyphs[code].contours)
            font.drawn[code].insert(drawn.text);
    }
}

// The texts found for the codes of `font`: the one text of its box, or
// when they differ, the one text of those with as many contours (a dot
// more tells two letters of the same box apart); none when still unsure.
QMap<uint, QString> foundTexts(const EmbeddedFont &font)
{
    QMap<uint, QString> found;
    for (auto it = font.boxed.cbegin(); it != font.boxed.cend(); ++it) {
        if (it->size() == 1)
            found.insert(it.key(), *it->cbegin());
        else if (const QSet<QString> drawn = font.drawn.value(it.key()); drawn.size() == 1)
            found.insert(it.key(), *drawn.cbegin());
    }
    return found;
}

QByteArray completeMaps(const QByteArray &pdf, const QList<QByteArray> &fontFiles, const QStringList &texts)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("document", pdf.constData(), size_t(pdf.size()));
        QList<std::shared_ptr<ShapingFace>> faces;
        for (const QByteArray &file : fontFiles)
            faces.append(shapingFace(file));

        // The fonts whose maps lack glyphs.
        std::vector<EmbeddedFont> fonts;
        for (QPDFObjectHandle &object : document.getAllObjects()) {
            if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")
                || !object.getKey("/Subtype").isNameAndEquals("/Type0") || !object.getKey("/ToUnicode").isStream())
                continue;
            QPDFObjectHandle descendants = object.getKey("/DescendantFonts");
            if (!descendants.isArray() || descendants.getArrayNItems() < 1)
                continue;
            QPDFObjectHandle file = descendants.getArrayItem(0).getKey("/FontDescriptor").getKey("/FontFile2");
            if (!file.isStream())
                continue;
            EmbeddedFont font;
            font.map = object.getKey("/ToUnicode");
            font.cmap = streamBytes(font.map);
            font.subset = glyphShapes(streamBytes(file));
            if (font.subset.unitsPerEm == 0)
                continue;
            const QHash<uint, uint> mapped = mappedCharacters(font.cmap);
            for (uint code = 1; code < uint(font.subset.glyphs.size()); ++code) {
                if (!mapped.contains(code))
                    font.unknown.append(code);
            }
            if (font.unknown.isEmpty())
                continue;
            font.face = faceOf(font.subset, font.cmap, faces);
            if (!font.face)
                continue;
            font.scale = double(font.face->shapes.unitsPerEm) / font.subset.unitsPerEm;
            fonts.push_back(std::move(font));
        }
        if (fonts.empty())
            return pdf;

        // The drawn words, shaped until every glyph without text has been
        // seen drawn.
        hb_buffer_t *buffer = hb_buffer_create();
        QHash<ShapingFace *, QSet<QString>> noted; // glyph and text pairs, per face
        for (const QString &word : wordsOf(texts)) {
            bool pending = false;
            for (const std::shared_ptr<ShapingFace> &face : faces) {
                QList<EmbeddedFont *> users;
                for (EmbeddedFont &font : fonts) {
                    if (font.face == face && font.boxed.size() < font.unknown.size())
                        users.append(&font);
                }
                if (users.isEmpty())
                    continue;
                pending = true;
                QSet<QString> &seen = noted[face.get()];
                for (const GlyphText &drawn : shapeWord(*face, buffer, word)) {
                    const QString key = QString::number(drawn.glyph) + u':' + drawn.text;
                    if (seen.contains(key))
                        continue;
                    seen.insert(key);
                    for (EmbeddedFont *font : users)
                        noteGlyph(*font, drawn);
                }
            }
            if (!pending)
                break;
        }
        hb_buffer_destroy(buffer);

        bool changed = false;
        for (EmbeddedFont &font : fonts) {
            const QMap<uint, QString> added = foundTexts(font);
            if (added.isEmpty())
                continue;
            font.map.replaceStreamData(withEntries(font.cmap, added).toStdString(), QPDFObjectHandle::newNull(),
                                       QPDFObjectHandle::newNull());
            changed = true;
        }
        if (!changed)
            return pdf;
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        writer.setDeterministicID(true);
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const std::exception &) {
        return pdf;
    }
}

} // namespace

} // namespace inv

extern "C" INVENTAIRE_PDFMAPS_EXPORT void inventaireCompleteTextMaps(const QByteArray &pdf,
                                                                  const QList<QByteArray> &fontFiles,
                                                                  const QStringList &texts, QByteArray &out)
{
    out = inv::completeMaps(pdf, fontFiles, texts);
}
