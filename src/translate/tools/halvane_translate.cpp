// Diagnostic entry to the translator: decode source tokens with a model folder, or translate a text
// with a package.
#include "translate/internal/thread_pool.h"
#include "translate/internal/translator.h"
#include "translate/package_store.h"
#include "translate/translation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace translate;

// Works in two modes: --model decodes ready-made tokens and prints the score and the output
// tokens, --package installs a package and translates --text. The exit code is 0 after either one,
// and 1 on an exception or when neither is given.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("Model folder."), QStringLiteral("DIR"));
    const QCommandLineOption tokens(QStringLiteral("tokens"), QStringLiteral("Source tokens."), QStringLiteral("TOKENS"));
    // The defaults of this and the next three options equal those of DecodeOptions, so the two
    // places have to change together.
    const QCommandLineOption beam(QStringLiteral("beam"), QStringLiteral("Beam size."), QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption penalty(QStringLiteral("length-penalty"), QStringLiteral("Length penalty."),
                                     QStringLiteral("X"), QStringLiteral("0.2"));
    const QCommandLineOption maxLength(QStringLiteral("max-length"), QStringLiteral("Most output tokens."),
                                       QStringLiteral("N"), QStringLiteral("256"));
    const QCommandLineOption minLength(QStringLiteral("min-length"), QStringLiteral("Fewest output tokens before the end."),
                                       QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption package(QStringLiteral("package"), QStringLiteral("Model package."), QStringLiteral("FILE"));
    const QCommandLineOption text(QStringLiteral("text"), QStringLiteral("Text to translate."), QStringLiteral("TEXT"));
    const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("Package store folder."), QStringLiteral("DIR"));
    parser.addOptions({model, tokens, beam, penalty, maxLength, minLength, package, text, store});
    parser.process(app);

    try {
        // Tested first, so --package is ignored when both are given.
        if (parser.isSet(model)) {
            // The translator keeps a reference to the pool, so the pool is declared first and
            // destroyed last.
            ThreadPool pool;
            Translator translator(TransformerModel::load(parser.value(model)), pool);
            DecodeOptions options;
            options.beamSize = parser.value(beam).toInt();
            options.lengthPenalty = parser.value(penalty).toFloat();
            options.maxLength = parser.value(maxLength).toInt();
            options.minLength = parser.value(minLength).toInt();
            std::vector<std::string> source;
            // Runs of spaces add no empty tokens, which would otherwise be looked up as unknown
            // ones.
            for (const auto &t : parser.value(tokens).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                source.push_back(t.toStdString());
            // One source goes in, so the result list has exactly one entry.
            const auto result = translator.translate({source}, options).front();
            QStringList out;
            for (const auto &t : result.tokens)
                out << QString::fromStdString(t);
            // The temporary from toUtf8() lives until the printf call ends, which keeps
            // constData() valid for it.
            std::printf("%.6f\t%s\n", double(result.score), out.join(QLatin1Char(' ')).toUtf8().constData());
            return 0;
        }
        if (parser.isSet(package)) {
            QTemporaryDir temporary;
            // Without --store the package goes into a temporary folder that is removed at the end
            // of this block. The store is declared after the folder, so it is destroyed before the
            // folder goes.
            PackageStore packages(parser.isSet(store) ? parser.value(store) : temporary.path());
            const auto installed = packages.installFromPath(parser.value(package));
            // The language pair comes from the package itself, so the user does not have to name
            // it.
            const auto translation = packages.getTranslation(installed.fromCode, installed.toCode);
            std::printf("%s\n", translation->translate(parser.value(text)).toUtf8().constData());
            return 0;
        }
        // showHelp() prints the options and ends the process with status 1; it does not return.
        parser.showHelp(1);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
