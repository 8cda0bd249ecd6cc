/*
 * Builds the look of the application for a language: palette, font and a style sheet filled in
 * from one template. The application font and the sizes in the sheet are multiplied by the same
 * fontScale, so text grows evenly whichever of the two sets it. Sizes start from the interface
 * font remembered before the first change, which lets apply run again at each language switch
 * without scaling twice. The font family, arrow image and Arabic scale are worked out on first use
 * and then kept in function statics.
 */
#include "core/theme.h"

#include "core/appcontext.h"
#include "core/icons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QPalette>
#include <QStyle>
#include <QTemporaryDir>

namespace inv::theme {

namespace {

// Registers both weights on the first call, so that bold text finds a drawn bold face, and keeps
// the family name of the regular one. The name is empty when that file cannot be loaded, which
// callers take to mean that Amiri is missing.
QString amiriFamily()
{
    static const QString family = [] {
        const QString dir = assetsDirectory() + QStringLiteral("/polices/");
        const int regular = QFontDatabase::addApplicationFont(dir + QStringLiteral("Amiri-Regular.ttf"));
        QFontDatabase::addApplicationFont(dir + QStringLiteral("Amiri-Bold.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

// The drop-down arrow of the combo boxes: the style sheet takes images
// from files only, so the icon is drawn once into a file of the session.
QString chevronImage()
{
    // Static because the style sheet refers to the file by path: QTemporaryDir deletes its
    // directory when destroyed, so a local one would leave the path dangling.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("deroulant.png"));
        // Drawn at 40 pixels, twice the 20 px the sheet shows it at. If the directory or the save
        // fails, the path stays empty.
        if (!dir.isValid() || !materialIcon(QStringLiteral("expand_more"), kMuted).pixmap(40, 40).save(file))
            return QString();
        return file;
    }();
    return path;
}

// Gives "#RRGGBB" without the alpha channel; kAccent becomes "#667EEA".
QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb).toUpper();
}

// The interface font as it was before any language changed it.
const QFont &baseFont()
{
    // The first call must come before app.setFont. Later, QGuiApplication::font() could return the
    // already enlarged Arabic font, and each switch would scale it again.
    static const QFont font = QGuiApplication::font();
    return font;
}

// The height of a font's lower-case letters, read at a large size so that
// hinting does not round it.
qreal xHeightPerEm(const QFont &font)
{
    QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return 0.0;
    // At 1000 pixels to the em, an x-height of 450 pixels gives 0.45.
    raw.setPixelSize(1000);
    return raw.xHeight() / 1000.0;
}

// Multiplies every "font-size" of a style sheet (in px or pt) by `scale`.
QString scaleFontSizes(const QString &css, double scale)
{
    if (qFuzzyCompare(scale, 1.0))
        return css;
    static const QRegularExpression size(QStringLiteral("font-size:\\s*([0-9.]+)(px|pt)"));
    QString out;
    qsizetype from = 0;
    for (auto it = size.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double value = m.captured(1).toDouble() * scale;
        const bool pixels = m.captured(2) == u"px";
        // Copies the text between the previous match and this one unchanged; the tail after the
        // last match is added below the loop.
        out += QStringView(css).mid(from, m.capturedStart() - from);
        // Pixel sizes become whole numbers and point sizes keep one decimal: at a scale of 1.25,
        // 18px gives 23px (from 22.5) and 10pt gives 12.5pt.
        out += QStringLiteral("font-size: ")
               + (pixels ? QString::number(qRound(value)) : QString::number(value, 'f', 1)) + m.captured(2);
        from = m.capturedEnd();
    }
    out += QStringView(css).mid(from);
    return out;
}

// A size relative to the interface font, for the style sheet.
QString relativeSize(double factor)
{
    const QFont &base = baseFont();
    // A QFont is sized either in points or in pixels, and the unset one reads -1. A 10 pt base
    // with factor 0.85 gives "8.5pt"; a 13 px base with 1.15 gives "15px".
    if (base.pointSizeF() > 0)
        return QString::number(base.pointSizeF() * factor, 'f', 1) + QStringLiteral("pt");
    return QString::number(qRound(base.pixelSize() * factor)) + QStringLiteral("px");
}

} // namespace

double fontScale(const QString &language)
{
    if (language != u"ar")
        return 1.0;
    // Measured once, since neither the base font nor Amiri changes while the program runs.
    static const double scale = [] {
        const QString amiri = amiriFamily();
        if (amiri.isEmpty())
            return 1.0;
        const qreal base = xHeightPerEm(baseFont());
        const qreal arabic = xHeightPerEm(QFont(amiri));
        if (base <= 0.0 || arabic <= 0.0)
            return 1.0;
        // X-heights of 0.52 and 0.40 per em give 1.3. The lower bound means Arabic is never set
        // smaller than the base font, and the upper one limits how far layouts must stretch.
        return double(qBound(1.0, base / arabic, 1.6));
    }();
    return scale;
}

QString styleSheet(const QString &language)
{
    // Names starting with @ are placeholders, replaced below. Write new text sizes as "font-size:"
    // in px or pt, or they will miss the scaling for Arabic.
    QString css = QStringLiteral(R"(
QWidget#page_fond, QScrollArea#page_fond > QWidget > QWidget { background: @bg; }
QLabel[role="titre_page"] { font-size: 24px; font-weight: bold; color: @text; }
QLabel[role="titre_section"] { font-size: 18px; font-weight: bold; color: @text; }
QLabel[role="muet"] { color: @muted; }
QLabel[role="erreur"] { color: @error; }
QFrame[role="carte"] { background: white; border: 1px solid #E3E6EA; border-radius: 12px; }
QLineEdit, QComboBox, QPlainTextEdit, QDateEdit {
    background: white; border: 1px solid #CED4DA; border-radius: 8px; padding: 6px 10px;
    min-height: 24px; selection-background-color: @accent;
}
QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus { border: 2px solid @accent; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none; }
QComboBox::down-arrow { image: url(@chevron); width: 20px; height: 20px; }
QComboBox QAbstractItemView { border: 1px solid #CED4DA; background: white; selection-background-color: @accent; }
QPushButton { border-radius: 8px; padding: 8px 16px; }
QPushButton[variant="filled"] { background: @accent; color: white; border: none; font-weight: bold; }
QPushButton[variant="filled"]:hover { background: #5A6FD6; }
QPushButton[variant="success"] { background: @success; color: white; border: none; font-weight: bold; }
QPushButton[variant="danger"] { background: @error; color: white; border: none; font-weight: bold; }
QPushButton[variant="filled"]:disabled, QPushButton[variant="success"]:disabled,
QPushButton[variant="danger"]:disabled { background: #B8C0F2; }
QPushButton[variant="outline"] { background: white; border: 1px solid #CED4DA; color: @text; font-weight: bold; }
QPushButton[variant="outline"]:hover { border-color: @accent; color: @accent; }
QPushButton[variant="outline"]:disabled { color: @muted; }
QPushButton[variant="text"] { background: transparent; border: none; color: @accent; padding: 6px 10px; }
QPushButton[variant="text"]:hover { background: rgba(102, 126, 234, 0.10); }
QToolTip { color: white; background: #343A40; border: none; padding: 4px 8px; }
QLabel#app_titre { color: white; font-size: 20px; font-weight: bold; }
QLabel#message_bar { font-size: 14px; }
QLabel[taille="petit"] { font-size: @petit; }
QLabel[taille="grand"] { font-size: @grand; }
QWidget[fond="page"] { background: @bg; }
QScrollArea[fond="transparent"] { background: transparent; }
QLabel[role="libelle_champ"] { color: @text; font-weight: bold; }
QLineEdit[masque="puce"] { lineedit-password-character: 8226; }
QLabel[banniere="erreur"] {
    background: #FDECEE; color: #A52834; border: 1px solid #F5C2C7; border-radius: 8px; padding: 10px 12px;
    margin-bottom: 14px;
}
QLabel[banniere="avertissement"] {
    background: #FFF8E1; color: #664D03; border: 1px solid #FFE08A; border-radius: 8px; padding: 10px 12px;
}
QPushButton#login_bouton:disabled { background: @accent; color: white; }
)");
    // These are plain text replacements, so no placeholder may be the beginning of another: with
    // @text and a new @text2, replacing @text first would leave a stray 2 after the colour.
    css.replace(QStringLiteral("@chevron"), chevronImage());
    css.replace(QStringLiteral("@petit"), relativeSize(0.85));
    css.replace(QStringLiteral("@grand"), relativeSize(1.15));
    css.replace(QStringLiteral("@bg"), hex(kBackground));
    css.replace(QStringLiteral("@accent"), hex(kAccent));
    css.replace(QStringLiteral("@success"), hex(kSuccess));
    css.replace(QStringLiteral("@error"), hex(kError));
    css.replace(QStringLiteral("@muted"), hex(kMuted));
    css.replace(QStringLiteral("@text"), hex(kText));
    // Scaling comes last because relativeSize works from the unscaled base font, and "font-size:
    // @petit" has no number to match until it is replaced.
    return scaleFontSizes(css, fontScale(language));
}

void apply(QApplication &app, const QString &language)
{
    const QFont &defaultFont = baseFont();
    // Starting from the style's standard palette, rather than the current one, makes repeated
    // calls give the same colours.
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::Highlight, kAccent);
    palette.setColor(QPalette::Link, kAccent);
    app.setPalette(palette);
    QFont font = defaultFont;
    // For other languages, or without Amiri, the base font is set again, which undoes an earlier
    // switch to Arabic.
    const QString amiri = language == u"ar" ? amiriFamily() : QString();
    if (!amiri.isEmpty()) {
        font = QFont(amiri);
        const double scale = fontScale(language);
        // Keeps the unit of the base font: 10 pt at a scale of 1.3 becomes 13 pt.
        if (defaultFont.pointSizeF() > 0)
            font.setPointSizeF(defaultFont.pointSizeF() * scale);
        else
            font.setPixelSize(qRound(defaultFont.pixelSize() * scale));
    }
    app.setFont(font);
    app.setStyleSheet(styleSheet(language));
}

} // namespace inv::theme
