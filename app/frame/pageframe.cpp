/*
 * Builds the surroundings of a page: a gradient header, a side menu, a title, a row of actions and
 * a scroll area around the body. The constructor creates both forms of the menu, a fixed panel and
 * a floating drawer, and relayout() shows or hides the parts by the frame's width. The translated
 * texts start empty: retranslate() fills them at the end of construction and again whenever the
 * language or the session changes, rebuilding both menus.
 */
#include "frame/pageframe.h"

#include "frame/fittedlabel.h"
#include "frame/flowlayout.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "frame/navigation.h"
#include "core/session.h"
#include "frame/sidemenu.h"
#include "core/theme.h"
#include "core/translations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

namespace inv {

namespace {

constexpr int kHeaderHeight = 60;
// In the narrowest wide window, 992 pixels, the panel leaves 712 for the content.
constexpr int kPanelWidth = 280;
constexpr int kDrawerWidth = 300;

// The violet-blue bar across the top of the window.
class HeaderBar : public QWidget
{
public:
    explicit HeaderBar(QWidget *parent) : QWidget(parent) { setFixedHeight(kHeaderHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        // Qt does not mirror a painter's gradient, so the stops are swapped to keep the first
        // colour on the starting side.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        g.setColorAt(rtl ? 1 : 0, theme::kAccent);
        g.setColorAt(rtl ? 0 : 1, theme::kAccentEnd);
        p.fillRect(rect(), g);
    }
};

// The dimmed area behind the open drawer; a click closes the drawer.
class Scrim : public QWidget
{
public:
    Scrim(QWidget *parent, std::function<void()> onClick) : QWidget(parent), m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("menu_voile"));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 90)); }
    void mousePressEvent(QMouseEvent *) override { m_onClick(); }

private:
    std::function<void()> m_onClick;
};

QPushButton *headerTextButton(const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                                    " padding: 6px 10px; font-weight: bold; }"
                                    "QPushButton:hover { background: rgba(255,255,255,0.15); border-radius: 6px; }"));
    return b;
}

} // namespace

// Plain pointers to child widgets and layouts, which Qt's parent tree owns and deletes. The
// constructor sets them before the first retranslate() and relayout(), which use them without
// testing them.
struct PageFrameParts
{
    HeaderBar *header = nullptr;
    QToolButton *menuButton = nullptr;
    QWidget *startSpace = nullptr;
    FittedLabel *appTitle = nullptr;
    QWidget *userBox = nullptr;
    QLabel *userLabel = nullptr;
    QPushButton *languageButton = nullptr;
    QPushButton *homeButton = nullptr;
    QWidget *panelHolder = nullptr;
    SideMenu *panelMenu = nullptr;
    QWidget *content = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    FittedLabel *title = nullptr;
    QWidget *actionsBox = nullptr;
    FlowLayout *actionsLayout = nullptr;
    QWidget *drawer = nullptr;
    SideMenu *drawerMenu = nullptr;
    Scrim *scrim = nullptr;
};

PageFrame::PageFrame(const QString &titleKey, const QString &pageKey, QWidget *body,
                     const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent), m_parts(std::make_unique<PageFrameParts>()), m_titleKey(titleKey),
      m_pageKey(pageKey), m_body(body)
{
    setObjectName(QStringLiteral("page_") + pageKey);
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this widget, so that the background is not applied to the widgets inside
    // it; WA_StyledBackground is what makes a QWidget subclass paint it.
    setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(objectName(), theme::kBackground.name()));
    PageFrameParts &p = *m_parts;

    // Header bar
    p.header = new HeaderBar(this);
    p.header->setObjectName(QStringLiteral("barre_entete"));
    auto *hl = new QHBoxLayout(p.header);
    hl->setContentsMargins(0, 0, 16, 0);
    hl->setSpacing(8);
    p.menuButton = new QToolButton(p.header);
    p.menuButton->setObjectName(QStringLiteral("menu_bouton"));
    p.menuButton->setIcon(materialIcon(QStringLiteral("menu"), Qt::white));
    p.menuButton->setIconSize(QSize(26, 26));
    p.menuButton->setAutoRaise(true);
    p.menuButton->setCursor(Qt::PointingHandCursor);
    p.menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 8px; margin-left: 8px; margin-right: 8px; }"));
    // Takes the menu button's place at the start of the bar in the wide layout.
    p.startSpace = new QWidget(p.header);
    p.startSpace->setFixedWidth(28);
    p.appTitle = new FittedLabel(FittedLabel::OneLine, QString(), p.header);
    p.appTitle->setObjectName(QStringLiteral("app_titre"));
    // Its colour and size come from the theme (sizes follow the language).
    p.appTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    p.userBox = new QWidget(p.header);
    auto *ul = new QHBoxLayout(p.userBox);
    ul->setContentsMargins(0, 0, 8, 0);
    ul->setSpacing(6);
    ul->addWidget(iconLabel(QStringLiteral("account_circle"), 24, Qt::white, p.userBox));
    p.userLabel = new QLabel(p.userBox);
    p.userLabel->setObjectName(QStringLiteral("entete_utilisateur"));
    p.userLabel->setTextFormat(Qt::PlainText); // the user's name as typed
    p.userLabel->setStyleSheet(QStringLiteral("color: white;"));
    ul->addWidget(p.userLabel);
    p.languageButton = headerTextButton(QStringLiteral("autre_langue"), p.header);
    p.homeButton = headerTextButton(QStringLiteral("accueil"), p.header);
    hl->addWidget(p.menuButton);
    hl->addWidget(p.startSpace);
    // With its Ignored size policy and the only stretch of the bar, the title takes the width the
    // other parts leave, and a long text does not push them out.
    hl->addWidget(p.appTitle, 1);
    hl->addWidget(p.userBox);
    hl->addWidget(p.languageButton);
    hl->addWidget(p.homeButton);
    connect(p.menuButton, &QToolButton::clicked, this, [this] {
        PageFrameParts &parts = *m_parts;
        parts.scrim->setVisible(true);
        parts.drawer->setVisible(true);
        // The drawer is raised last, so that it lies above the scrim, which covers the whole area
        // below the header.
        parts.scrim->raise();
        parts.drawer->raise();
    });
    connect(p.languageButton, &QPushButton::clicked, this, [this] { toggleLanguage(this); });
    connect(p.homeButton, &QPushButton::clicked, this, [this] {
        // When the home page is already on top, a click changes nothing instead of building the
        // page again.
        if (currentRoute() != u"/home")
            navigateTo(this, QStringLiteral("/home"));
    });

    // Permanent side panel (wide layout)
    p.panelHolder = new QWidget(this);
    p.panelHolder->setFixedWidth(kPanelWidth);
    auto *pl = new QVBoxLayout(p.panelHolder);
    pl->setContentsMargins(0, 0, 0, 0);
    p.panelMenu = new SideMenu(pageKey, p.panelHolder);
    pl->addWidget(p.panelMenu);

    // Content: title, actions, body
    p.content = new QWidget(this);
    p.content->setObjectName(QStringLiteral("page_contenu"));
    p.contentLayout = new QVBoxLayout(p.content);
    p.contentLayout->setSpacing(0);
    // On one line, shortened when a name or number it ends with is too long.
    p.title = new FittedLabel(FittedLabel::OneLine, QString(), p.content);
    p.title->setObjectName(QStringLiteral("page_titre"));
    p.title->setProperty("role", QStringLiteral("titre_page"));
    p.actionsBox = new QWidget(p.content);
    p.actionsLayout = new FlowLayout(p.actionsBox, 8, 8);
    p.contentLayout->addWidget(p.title);
    // This spacer must stay the second item of the layout: setActions() reaches it by its index.
    p.contentLayout->addSpacing(12);
    p.contentLayout->addWidget(p.actionsBox);
    p.contentLayout->addSpacing(16);
    // The body fills the rest and scrolls when its content needs more
    // height than the window gives it; what it holds never widens the
    // window.
    auto *scroll = new QScrollArea(p.content);
    scroll->setObjectName(QStringLiteral("page_defilement"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#page_defilement { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    body->setParent(scroll);
    scroll->setWidget(body);
    p.contentLayout->addWidget(scroll, 1);

    auto *below = new QHBoxLayout;
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(0);
    below->addWidget(p.panelHolder);
    below->addWidget(p.content, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(p.header);
    outer->addLayout(below, 1);

    // Drawer (narrow layout), floating over the frame
    p.scrim = new Scrim(this, [this] {
        PageFrameParts &parts = *m_parts;
        parts.drawer->hide();
        parts.scrim->hide();
    });
    // Neither the scrim nor the drawer is in a layout. relayout() gives them their geometry, also
    // while they are hidden, so opening the drawer only has to show and raise them.
    p.scrim->hide();
    p.drawer = new QWidget(this);
    p.drawer->setObjectName(QStringLiteral("menu_tiroir"));
    auto *dl = new QVBoxLayout(p.drawer);
    dl->setContentsMargins(0, 0, 0, 0);
    p.drawerMenu = new SideMenu(pageKey, p.drawer);
    // The menu calls this before it navigates, and also when the chosen page is already shown, so
    // the drawer closes in both cases.
    p.drawerMenu->setOnChoose([this] {
        PageFrameParts &parts = *m_parts;
        parts.drawer->hide();
        parts.scrim->hide();
    });
    dl->addWidget(p.drawerMenu);
    p.drawer->hide();

    setActions(actions);
    // With `this` as the receiver, the connections end when the frame is destroyed, so a replaced
    // page is not called on a later change.
    connect(&AppState::instance(), &AppState::languageChanged, this, &PageFrame::retranslate);
    connect(&AppState::instance(), &AppState::sessionChanged, this, &PageFrame::retranslate);
    retranslate();
    relayout();
}

// Defined here, where PageFrameParts is complete, as unique_ptr needs the full type to delete it.
PageFrame::~PageFrame() = default;

void PageFrame::setActions(const QList<QWidget *> &actions)
{
    PageFrameParts &p = *m_parts;
    while (QLayoutItem *item = p.actionsLayout->takeAt(0)) {
        // A click on one of these actions may be what led here, so the widget is deleted later,
        // once its signal has been handled; the layout item can go at once.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (QWidget *w : actions) {
        w->setParent(p.actionsBox);
        p.actionsLayout->addWidget(w);
        w->show(); // at once, also when the frame is already shown
    }
    p.actionsBox->setVisible(!actions.isEmpty());
    // 12 pixels above the actions only when there are actions.
    p.contentLayout->itemAt(1)->spacerItem()->changeSize(0, actions.isEmpty() ? 0 : 12);
    // QSpacerItem::changeSize() does not tell the layout, which would keep the old size until
    // something else made it recompute.
    p.contentLayout->invalidate();
}

void PageFrame::setTitleSuffix(const QString &suffix)
{
    // Kept so that retranslate() can add it again after a language change. It is joined to the
    // title as it stands, so a separator has to be part of it.
    m_titleSuffix = suffix;
    m_parts->title->setFullText(inv::tr(m_titleKey) + m_titleSuffix);
}

bool PageFrame::isWide() const
{
    return width() >= kWideBreakpoint;
}

void PageFrame::retranslate()
{
    PageFrameParts &p = *m_parts;
    const Session &s = currentSession();
    p.appTitle->setFullText(inv::tr(u"app_titre"));
    // The name keeps its direction controls to itself: the rank after it
    // reads in the interface's order.
    p.userLabel->setText(isolateData(s.username) + QStringLiteral(" (") + inv::tr(QStringLiteral("role_") + s.rank)
                         + QStringLiteral(")"));
    p.languageButton->setText(inv::tr(u"autre_langue"));
    p.homeButton->setText(inv::tr(u"accueil"));
    p.title->setFullText(inv::tr(m_titleKey) + m_titleSuffix);
    // The entries depend on the session as well as on the language, so they are built again rather
    // than relabelled.
    p.panelMenu->rebuild();
    p.drawerMenu->rebuild();
}

void PageFrame::relayout()
{
    PageFrameParts &p = *m_parts;
    const bool wide = isWide();
    p.menuButton->setVisible(!wide);
    p.startSpace->setVisible(wide);
    p.userBox->setVisible(wide);
    p.panelHolder->setVisible(wide);
    const int side = wide ? 28 : 16;
    p.contentLayout->setContentsMargins(side, 20, side, 16);
    // Widening the window while the drawer is open closes it, since the panel now shows the same
    // menu. Narrowing the window again does not reopen it.
    if (wide) {
        p.drawer->hide();
        p.scrim->hide();
    }
    // The scrim and the drawer start below the header, which stays usable while the drawer is
    // open.
    const QRect area(0, kHeaderHeight, width(), height() - kHeaderHeight);
    p.scrim->setGeometry(area);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The drawer sits on the starting side: in a window of 800 pixels its left edge is at 0, or at
    // 500 in a right-to-left layout.
    p.drawer->setGeometry(rtl ? width() - kDrawerWidth : 0, kHeaderHeight, kDrawerWidth, area.height());
}

void PageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PageFrame::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Layouts mirror themselves, but the drawer is positioned by hand and has to be moved to the
    // other side.
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

} // namespace inv
