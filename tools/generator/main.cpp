// inventaire_generate: writes a realistic data set into a new database file.
//
//   inventaire_generate --size small|large --seed 42 --out DIR
//                       [--until YYYY-MM-DD] [--admin-password TEXT]
//
// The initial administrator password of the file comes from
// --admin-password, else from INVENTAIRE_ADMIN_PASSWORD; without either a
// random one is drawn and printed. The same size, seed and end date always
// give the same data.

#include "generator.h"

#include "data/errors.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

// Goes to stderr, for --help too, so stdout carries only the password line and the results.
void usage()
{
    std::fprintf(stderr,
                 "usage: inventaire_generate --size small|large --seed N --out DIR\n"
                 "                           [--until YYYY-MM-DD] [--admin-password TEXT]\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    invgen::GeneratorOptions options;
    bool sizeGiven = false;
    // Starts at 1 because args[0] is the program name. A repeated option overwrites the earlier
    // value.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Returns the word after the current option and moves i onto it, so the loop's own ++i
        // then skips it: with "--size small --seed 42", i goes from 1 to 2 here and the next pass
        // reads --seed at 3. A missing value ends the process from inside the lambda, with the
        // same status 2 as other usage errors.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                usage();
                std::exit(2);
            }
            return args[++i];
        };
        if (arg == u"--size") {
            const QString size = value();
            if (size == u"small")
                options.size = invgen::DataSetSize::Small;
            else if (size == u"large")
                options.size = invgen::DataSetSize::Large;
            else {
                usage();
                return 2;
            }
            sizeGiven = true;
        } else if (arg == u"--seed") {
            bool ok = false;
            // Parsed as decimal; text, a negative number or one above 64 bits clears ok and is
            // refused.
            options.seed = value().toULongLong(&ok);
            if (!ok) {
                usage();
                return 2;
            }
        } else if (arg == u"--out") {
            options.folder = value();
        } else if (arg == u"--until") {
            options.until = value();
        } else if (arg == u"--admin-password") {
            options.adminPassword = value();
        } else if (arg == u"--help" || arg == u"-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    // Size needs its own flag because options.size cannot show whether it was set. Without --seed
    // or --until, the GeneratorOptions defaults stay.
    if (!sizeGiven || options.folder.isEmpty()) {
        usage();
        return 2;
    }
    // An empty --admin-password counts as absent and falls through to the environment, then to the
    // random draw.
    if (options.adminPassword.isEmpty())
        options.adminPassword = qEnvironmentVariable("INVENTAIRE_ADMIN_PASSWORD");
    if (options.adminPassword.isEmpty()) {
        // Drawn from the system generator, not from --seed, so it differs between runs with equal
        // data. Base 36 gives at most 13 digits and lowercase letters.
        options.adminPassword = QString::number(QRandomGenerator::system()->generate64(), 36);
        std::printf("Mot de passe administrateur initial : %s\n",
                    options.adminPassword.toUtf8().constData());
    }
    options.progress = [](const QString &line) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    };

    // A failure during generation exits with 1, which scripts can tell from the 2 of a bad command
    // line.
    try {
        const invgen::GeneratorSummary summary = invgen::generateDataSet(options);
        for (const auto &[table, count] : summary.rows)
            std::printf("%-22s %10lld\n", table.toUtf8().constData(), static_cast<long long>(count));
        std::printf("Durée : %.1f s\n", summary.seconds);
    } catch (const inv::DataLayerError &e) {
        std::fprintf(stderr, "Erreur : %s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erreur : %s\n", e.what());
        return 1;
    }
    return 0;
}
