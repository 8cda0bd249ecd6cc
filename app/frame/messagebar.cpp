/*
 * Shows a short-lived message as a label floating over the bottom of a window. showMessage()
 * deletes the earlier bar before it creates the next, so at most one exists. The bar deletes
 * itself when its timer fires, and g_current, a QPointer, then becomes null on its own.
 */
#include "frame/messagebar.h"

#include "core/theme.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace inv {

namespace {

constexpr int kDurationMs = 3000;

// The floating bar: a label on the top-level window that follows its size.
class MessageBar : public QLabel
{
public:
    MessageBar(QWidget *window, const QString &text, bool ok) : QLabel(window)
    {
        setObjectName(QStringLiteral("message_bar"));
        setTextFormat(Qt::PlainText); // messages may carry names typed by users
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setText(text);
        setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px;"
                                     " padding: 12px 20px; font-size: 14px; }")
                          .arg((ok ? theme::kSuccess : theme::kError).name()));
        // The bar is in no layout, so it watches its window in order to be placed again at each
        // resize.
        window->installEventFilter(this);
        place();
        show();
        raise();
        QTimer::singleShot(kDurationMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        return QLabel::eventFilter(watched, event);
    }

private:
    void place()
    {
        QWidget *w = parentWidget();
        ensurePolished(); // the style sheet's padding counts in the height
        // Leaves 16 pixels on each side until the bar reaches 560: a window of 400 gives a bar of
        // 368.
        const int width = qMin(560, w->width() - 32);
        const int height = qMax(heightForWidth(width), sizeHint().height());
        setGeometry((w->width() - width) / 2, w->height() - height - 24, width, height);
    }
};

QPointer<MessageBar> g_current;

} // namespace

void showMessage(QWidget *context, const QString &text, bool ok)
{
    // Done before the test of the context: a call without one still removes the old message.
    clearMessage();
    if (!context)
        return;
    g_current = new MessageBar(context->window(), text, ok);
}

void clearMessage()
{
    if (g_current)
        delete g_current.data();
}

QString currentMessage()
{
    return g_current ? g_current->text() : QString();
}

} // namespace inv
