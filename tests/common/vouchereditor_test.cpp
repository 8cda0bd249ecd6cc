// What the voucher editors share, checked on each of them: the fields of a
// group side by side in a wide window and stacked in a narrow one, following
// the window as it is resized; and a refused save that says why, stays in
// the editor and offers the save again.

#include "support/pagetesting.h"

#include "common/vouchereditor.h"
#include "shell/routes.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inv;

namespace {

class VoucherEditorTest : public invtest::PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        login(invtest::adminSession());
    }

    VoucherEditor *open(const QString &route, int width)
    {
        show(buildPage(route, QVariant()), QSize(width, 800));
        auto *page = window()->findChild<VoucherEditor *>();
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(page && waitFor([page] { return !page->isLoading(); }));
        return page;
    }

    // Whether the second field stands beside the first (same row) rather
    // than below it.
    static bool besides(const QString &first, const QString &second)
    {
        QWidget *a = find(first);
        QWidget *b = find(second);
        if (!a || !b) {
            ADD_FAILURE() << "missing " << first.toStdString() << " or " << second.toStdString();
            return false;
        }
        const QRect ra(a->mapTo(a->window(), QPoint()), a->size());
        const QRect rb(b->mapTo(b->window(), QPoint()), b->size());
        return ra.top() == rb.top() && !ra.intersects(rb);
    }
};

struct EditorCase
{
    const char *route;
    const char *prefix;      // of the element keys
    const char *refusalText; // the save of the editor as opened
};

const EditorCase kEditors[] = {
    {"/bon_achat", "achat", "Choisissez un fournisseur de la liste."},
    {"/bon_decharge", "mvt", "Choisissez un bureau de la liste."},
    {"/bon_reforme", "mvt", "Choisissez le motif de la réforme."},
};

QString key(const EditorCase &c, const char *name)
{
    return QString::fromUtf8(c.prefix) + u'_' + QString::fromUtf8(name);
}

TEST_F(VoucherEditorTest, GroupsStandSideBySideOnlyInAWideWindow)
{
    for (const EditorCase &c : kEditors) {
        SCOPED_TRACE(c.route);
        for (const int width : {VoucherEditor::kWideWindow, VoucherEditor::kWideWindow - 1}) {
            SCOPED_TRACE(width);
            const bool wide = width >= VoucherEditor::kWideWindow;
            VoucherEditor *page = open(QString::fromUtf8(c.route), width);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->isWide(), wide);
            EXPECT_EQ(besides(key(c, "num"), key(c, "date")), wide);

            // The other width, by resizing the window.
            window()->resize(wide ? 900 : 1280, 800);
            QCoreApplication::processEvents();
            EXPECT_EQ(page->isWide(), !wide);
            EXPECT_EQ(besides(key(c, "num"), key(c, "date")), !wide);
        }
    }
}

TEST_F(VoucherEditorTest, ARefusedSaveSaysWhyAndOffersTheSaveAgain)
{
    for (const EditorCase &c : kEditors) {
        SCOPED_TRACE(c.route);
        VoucherEditor *page = open(QString::fromUtf8(c.route), 1280);
        ASSERT_NE(page, nullptr);
        const QString shownDate = find<QLineEdit>(key(c, "date"))->text();
        click(key(c, "valider"));
        ASSERT_TRUE(waitFor([&] { return currentMessage() == QString::fromUtf8(c.refusalText); }))
            << currentMessage().toStdString();
        EXPECT_FALSE(page->isBusy());
        EXPECT_TRUE(find<QPushButton>(key(c, "valider"))->isEnabled());
        EXPECT_EQ(find<QLineEdit>(key(c, "date"))->text(), shownDate);
        EXPECT_EQ(window()->findChild<VoucherEditor *>(), page); // still the editor
    }
}

} // namespace
