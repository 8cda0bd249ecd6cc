#pragma once

// Fixture of the screen tests on a copy of the small data set: the
// database worker on the copy, the application root in a window
// (`shown`), seeding and checks through the worker (`sync`), and
// everything closed and the language back to French afterwards.

#include "support/rootwindow.h"
#include "support/smalldataset.h"

#include "core/appstate.h"
#include "core/session.h"
#include "data/database.h"
#include "data/databaseworker.h"
#include "frame/messagebar.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace invtest {

class SmallSetPageTest : public testing::Test
{
protected:
    void SetUp() override { inv::configureDatabase({copySmallDataSet(m_dir.path()), {}}); }
    void TearDown() override
    {
        shown.close();
        inv::clearMessage();
        inv::endSession();
        inv::AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
        inv::closeDatabase();
        inv::DatabaseWorker::instance().drain();
        inv::configureDatabase({});
    }

    // Runs `work` on the database worker with nobody logged in and returns
    // its value.
    template<class F>
    static auto sync(F work)
    {
        auto outcome = inv::runSync(std::move(work));
        EXPECT_TRUE(outcome.ok()) << outcome.errorText().toStdString();
        return outcome.value();
    }

    RootWindow shown;

private:
    QTemporaryDir m_dir;
};

} // namespace invtest
