#pragma once

// Fixture of the screen tests: the database worker on a fresh file in a
// temporary folder, a session, a window holding the page under test, and
// helpers to find element keys, wait for asynchronous answers and seed or
// read the database.

#include "support/testsupport.h"

#include "support/referencetesting.h"
#include "support/typing.h"

#include "frame/messagebar.h"
#include "core/appstate.h"
#include "core/session.h"
#include "data/database.h"
#include "data/databaseworker.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QGlyphRun>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace invtest {

// The characters of `text` in the order a paragraph of `direction` shows
// them, from left to right, direction marks and isolates left out: what a
// reader sees of a number or a code inside Arabic text.
inline QString visualOrder(const QString &text, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    QList<std::pair<qreal, QChar>> shown;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1); // the character's own glyph
        shown.append({runs.isEmpty() || runs[0].positions().isEmpty() ? 0.0 : runs[0].positions()[0].x(), text[i]});
    }
    std::stable_sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QString order;
    for (const auto &[x, c] : shown)
        order.append(c);
    return order;
}

class PageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        inv::configureDatabase({m_dir.path(), [] { return std::optional<QString>(kAdminPassword); }});
    }

    void TearDown() override
    {
        m_window.reset();
        inv::clearMessage();
        inv::endSession();
        inv::AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
        inv::closeDatabase();
        inv::DatabaseWorker::instance().drain();
        QCoreApplication::processEvents(); // answers of the closed pages are dropped
        inv::configureDatabase({});
    }

    static void login(const inv::Session &session)
    {
        inv::startSession(session.mustChangePassword, session.rights, *session.userId, session.rank,
                          session.username);
    }

    // Shows `page` alone in a window of the given size.
    QWidget *show(QWidget *page, QSize size = QSize(1280, 800))
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        m_window->show();
        return page;
    }

    QWidget *window() const { return m_window.get(); }

    // The visible widget of that element key in the window or one of its
    // dialogs (nullptr when none).
    template<class T = QWidget>
    static T *find(const QString &name)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (auto *w = qobject_cast<T *>(top); w && top->objectName() == name)
                return w;
            for (T *w : top->findChildren<T *>(name)) {
                if (w->isVisible())
                    return w;
            }
        }
        return nullptr;
    }

    // Types `text` into the field of that element key, replacing its text.
    static void typeInto(const QString &name, const QString &text)
    {
        auto *edit = find<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        invtest::typeInto(edit, text);
    }
    static bool waitFor(const std::function<bool()> &condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    static bool waitForWidget(const QString &name) { return waitFor([&] { return find(name) != nullptr; }); }
    static bool waitUntilGone(const QString &name) { return waitFor([&] { return find(name) == nullptr; }); }

    static void click(const QString &name)
    {
        QWidget *w = find(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // Runs `work` on the database worker with nobody logged in (seeding and
    // checks) and returns its value.
    template<class F>
    static auto sync(F work)
    {
        auto outcome = inv::runSync(std::move(work));
        EXPECT_TRUE(outcome.ok()) << outcome.errorText().toStdString();
        return outcome.value();
    }

    static std::vector<std::string> rowsOf(QStringView table)
    {
        const QString name = table.toString();
        return sync([name](inv::AppDatabase &db) { return tableRows(db, name); });
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
};

} // namespace invtest
