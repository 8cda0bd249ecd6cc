#include "core/theme.h"

#include "core/appcontext.h"
#include "core/icons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QTemporaryDir>

namespace inv::theme {

namespace {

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
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("deroulant.png"));
        if (!dir.isValid() || !materialIcon(QStringLiteral("expand_more"), kMuted).pixmap(40, 40).save(file))
            return QString();
        return file;
    }();
    return path;
}

QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb).toUpper();
}

} // namespace

QString styleSheet(const QString &language)
{
    Q_UNUSED(language);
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
QPushButton[variant="text"] { background: transparent; border: none; color: @accent; padding: 6px 10px; }
QPushButton[variant="text"]:hover { background: rgba(102, 126, 234, 0.10); }
QToolTip { color: white; background: #343A40; border: none; padding: 4px 8px; }
)");
    css.replace(QStringLiteral("@chevron"), chevronImage());
    css.replace(QStringLiteral("@bg"), hex(kBackground));
    css.replace(QStringLiteral("@accent"), hex(kAccent));
    css.replace(QStringLiteral("@success"), hex(kSuccess));
    css.replace(QStringLiteral("@error"), hex(kError));
    css.replace(QStringLiteral("@muted"), hex(kMuted));
    css.replace(QStringLiteral("@text"), hex(kText));
    return css;
}

void apply(QApplication &app, const QString &language)
{
    static const QFont defaultFont = app.font();
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::Highlight, kAccent);
    palette.setColor(QPalette::Link, kAccent);
    app.setPalette(palette);
    QFont font = defaultFont;
    if (language == u"ar") {
        const QString amiri = amiriFamily();
        if (!amiri.isEmpty())
            font = QFont(amiri, defaultFont.pointSize() + 1);
    }
    app.setFont(font);
    app.setStyleSheet(styleSheet(language));
}

} // namespace inv::theme
