// Test runner: an offscreen QApplication, and a temporary home so that no
// test can reach the real user's data folder.

#include "support/testsupport.h"

#include "core/appcontext.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir home; // outlives the application
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QApplication app(argc, argv);
    // Fonts and Qt's translations from the build's data folder.
    inv::appContext().dataDirectory = QStringLiteral(INVENTAIRE_TEST_DATA_DIR);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
