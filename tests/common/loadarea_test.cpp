// The way a page loads into its area: the loading state while the read
// runs, the value handed to the page, the error with its retry, and the
// answer of an earlier load dropped when the page loads again.

#include "support/pagetesting.h"
#include "support/workerhold.h"

#include "common/loadarea.h"
#include "core/translations.h"

#include <QLabel>
#include <QPushButton>

using namespace inv;

namespace {

// Fixture for loadInto: a bare widget stands for the page, and the two callbacks record what
// reaches it. Values handed over go to shown, and finished loads are counted in answers, so a
// dropped load leaves no trace in either.
class LoadIntoTest : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The area becomes a child of page, which deletes it, so the fixture does not.
        area = new LoadArea(new QLabel(QStringLiteral("contenu")), &page);
    }
    // Loads `value` (or fails with `error`) into the area for the page.
    void load(int value, const QString &purpose = kPageLoad, const QString &error = QString())
    {
        loadInto(
            area, &page, purpose,
            [value, error](AppDatabase &) {
                // An exception thrown by the read is turned into the area's error state, and the
                // value callback below is then not called.
                if (!error.isEmpty())
                    throw DatabaseError(error);
                return value;
            },
            [this](int &shownValue) {
                shown.append(shownValue);
                // The page shows its content itself once it has taken the value.
                area->showContent();
            },
            [this] { ++answers; });
    }
    static void settle()
    {
        // The order matters: drain() lets the queued reads finish, then processEvents() delivers
        // their answers to this thread. The other way round, answers could still be waiting when
        // the test checks them.
        DatabaseWorker::instance().drain();
        QCoreApplication::processEvents();
    }

    QWidget page;
    LoadArea *area = nullptr;
    QList<int> shown;
    int answers = 0;
};

TEST_F(LoadIntoTest, LoadingUntilTheAnswerThenOnlyTheLatestLoadOfAPurposeIsShown)
{
    struct Case
    {
        const char *name;
        QStringList purposes; // of the loads issued one after another
        QList<int> shown;
    };
    const Case cases[] = {
        {"one load", {kPageLoad}, {0}},
        {"a reload drops the earlier answer", {kPageLoad, kPageLoad, kPageLoad}, {2}},
        {"loads of other purposes both answer", {QStringLiteral("bureaux"), QStringLiteral("lignes")}, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        answers = 0;
        {
            invtest::WorkerHold hold;
            // Load number i returns i, so the recorded values tell which loads got through: of
            // three with the same purpose, only 2. The hold keeps the first from answering before
            // the last is issued.
            for (int i = 0; i < c.purposes.size(); ++i)
                load(i, c.purposes[i]);
            EXPECT_TRUE(area->isLoading());
        }
        settle();
        EXPECT_EQ(shown, c.shown);
        // A dropped load runs neither callback, so both records must agree.
        EXPECT_EQ(answers, c.shown.size());
        EXPECT_FALSE(area->isLoading());
    }
}

TEST_F(LoadIntoTest, AFailedLoadShowsTheErrorWithItsRetryAndNothingOfThePage)
{
    // The area only signals the wish to retry; the reload is up to the listener, here a load that
    // succeeds with 5.
    QObject::connect(area, &LoadArea::retryRequested, area, [this] { load(5); });
    load(1, kPageLoad, QStringLiteral("Bureau introuvable"));
    settle();
    EXPECT_TRUE(shown.isEmpty());
    // The final callback runs after a failure too, although no value was handed over.
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(area->isLoading());
    auto *text = area->findChild<QLabel *>(QStringLiteral("erreur_chargement"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), trIn(u"fr", u"erreur_db") + QStringLiteral("Bureau introuvable"));
    auto *retry = area->findChild<QPushButton *>(QStringLiteral("reessayer"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    EXPECT_TRUE(area->isLoading());
    settle();
    EXPECT_EQ(shown, QList<int>{5});
}

TEST_F(LoadIntoTest, TheAnswerOfAPageLeftMeanwhileIsDropped)
{
    {
        invtest::WorkerHold hold;
        load(1);
        // Abandoned while the worker is held, so the answer cannot have arrived before the page
        // was left.
        abandonReads(&page);
    }
    settle();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(answers, 0);
}

} // namespace
