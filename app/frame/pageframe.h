#pragma once

// The frame every page but the login and the forced password change is
// shown in: header bar, side menu (permanent panel from 992 logical pixels,
// drawer below), page title, wrapping row of actions, and the body.
// Interface thread.

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace inv {

class PageFrame : public QWidget
{
    Q_OBJECT
public:
    // `titleKey` is a translation key; `pageKey` marks the current menu
    // item. The frame takes ownership of the body and the actions.
    PageFrame(const QString &titleKey, const QString &pageKey, QWidget *body,
              const QList<QWidget *> &actions = {}, QWidget *parent = nullptr);
    ~PageFrame() override;

    QString pageKey() const { return m_pageKey; }
    QWidget *body() const { return m_body; }
    // Replaces the page actions (for pages whose actions depend on loaded data).
    void setActions(const QList<QWidget *> &actions);
    // A text shown after the translated title (a loaded record's name).
    void setTitleSuffix(const QString &suffix);

    static constexpr int kWideBreakpoint = 992;
    bool isWide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void retranslate();

    std::unique_ptr<struct PageFrameParts> m_parts;
    QString m_titleKey;
    QString m_titleSuffix;
    QString m_pageKey;
    QWidget *m_body;
};

} // namespace inv
