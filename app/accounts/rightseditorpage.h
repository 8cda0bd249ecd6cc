#pragma once

// The rights editor of one non-administrator account ("/droits" with the
// account's id): a "voir" and a "modifier" switch per grantable page,
// grouped as in the menu, the three presets and the save that replaces the
// account's rights in one transaction. Nothing is written before the save;
// a failed save leaves the switches as they are so that it can be retried.
// Interface thread.

#include "accounts/rights.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace inv {

class PageFrame;
class ToggleSwitch;

class RightsEditorPage : public QWidget
{
    Q_OBJECT
public:
    explicit RightsEditorPage(qint64 userId, QWidget *parent = nullptr);

    // The page inside its frame (which marks "users" in the menu).
    static QWidget *create(qint64 userId);

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const RightsMap &rights() const { return m_rights; }
    const std::optional<RightsAccount> &account() const { return m_account; }

    void setSwitch(const QString &pageKey, RightsSwitch which, bool value);
    void applyPreset(RightsPreset preset);
    void save();

private:
    void reload();
    void showState();
    void buildTable();
    void refreshSwitches();
    void updateActions();
    void retranslate();

    qint64 m_userId;
    std::optional<RightsAccount> m_account;
    RightsMap m_rights;
    bool m_loading = true;
    bool m_saving = false;
    QString m_error;

    QPointer<PageFrame> m_frame;
    QStackedWidget *m_area;
    QLabel *m_message;
    QLabel *m_help;
    QLabel *m_always;
    QWidget *m_table;
    QVBoxLayout *m_tableLayout;
    QHash<QString, ToggleSwitch *> m_voir;
    QHash<QString, ToggleSwitch *> m_modifier;
    QPointer<QPushButton> m_back;
    QPointer<QPushButton> m_save;
    QPointer<QPushButton> m_all;
    QPointer<QPushButton> m_consultation;
    QPointer<QPushButton> m_none;
};

} // namespace inv
