/*
 * Tests the installing of translation packages and the translating with them, from a zip archive
 * built on the spot to the finished text. package() writes a small model and gathers the entries,
 * zip() makes the archive, and the tests pass its path to installFromPath() and ask
 * getTranslation() for the result. Whole translations are compared with outside tools, refused
 * packages by their error text and by what is left on disk. The default store is shared by the
 * tests, so init() must reset and empty it before each of them.
 */
#include "model_writer.h"
#include "package_writer.h"

#include "translate/package_store.h"
#include "translate/translate_error.h"
#include "translate/translation.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace translate;

namespace {

// A file that can't be opened reads as empty; in initTestCase() the check for <unk> then fails.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the standard output without surrounding white space, as the final line break would spoil
// the exact comparisons. A program that can't start gives an empty string.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Merge rules in order of rank. In the 0.2 format </w> is joined to the last character of a word:
// "the" goes t h e</w>, th e</w>, the. "dog" stops at do and g, as no rule joins these two, and
// becomes do@@ g.
const char kBpeCodes[] = "#version: 0.2\nt h\nth e</w>\nf o\nfo x</w>\nd o\n";

} // namespace

// QTest runs initTestCase() once and init() before every test function and data row, so no test
// can rely on what an earlier one installed.
class TestTranslatePackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void installsAndTranslates();
    void batchMatchesOneByOne();
    void reinstallAndReplace();
    void refusesBrokenPackages_data();
    void refusesBrokenPackages();
    void refusesUnsafeEntryNames_data();
    void refusesUnsafeEntryNames();
    void findsMetadataAnywhere();
    void bpePackage();

private:
    // The entries of a package for the given pair, its model written with `options`.
    QList<ZipEntry> package(const QString &from, const QString &to, ModelOptions options,
                            const QString &top = QStringLiteral("translate-en_zh-1_9/"), bool bpe = false);
    // Stored and deflated entries alternate from one package to the next unless `deflate` is given.
    QString zip(const QList<ZipEntry> &entries, bool deflate = false);

    QTemporaryDir m_work;
    // The SentencePiece vocabulary in the order of the trained file. package() copies it into the
    // model's token list, so positions agree in both.
    QStringList m_pieces;
    // Counted up by package() and zip() together, so no folder or archive name is used twice: the
    // first pair makes model-1 and p2.argosmodel.
    int m_zips = 0;
};

void TestTranslatePackage::initTestCase()
{
    // Must come before the first use of a standard path. Without the test location, init() would
    // delete the real application data of the user.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_work.isValid());
    // A tiny SentencePiece model, trained here with identity normalisation.
    QFile corpus(m_work.filePath(QStringLiteral("corpus.txt")));
    QVERIFY(corpus.open(QIODevice::WriteOnly));
    for (int i = 0; i < 30; ++i)
        corpus.write("the quick brown fox jumps over the lazy dog. hello world, a small test sentence here.\n"
                     "Mr. Smith reads a book. she sings and he runs far away from home.\n");
    corpus.close();
    QProcess train;
    // With hard_vocab_limit=false the 60 is a soft limit, so training doesn't fail when so small a
    // corpus can't fill it. The prefix makes the trainer write sp.model, which goes into the
    // packages, and sp.vocab, which is read below.
    train.start(QStringLiteral(SPM_TRAIN),
                {QStringLiteral("--input=") + corpus.fileName(),
                 QStringLiteral("--model_prefix=") + m_work.filePath(QStringLiteral("sp")),
                 QStringLiteral("--vocab_size=60"), QStringLiteral("--model_type=bpe"),
                 QStringLiteral("--normalization_rule_name=identity"), QStringLiteral("--character_coverage=1.0"),
                 QStringLiteral("--hard_vocab_limit=false")});
    QVERIFY(train.waitForFinished(60000));
    QCOMPARE(train.exitCode(), 0);
    // A line holds a piece, a tab and its score, and its position is the id of the piece. Skipping
    // the empty rest after the last line break leaves these positions unchanged.
    for (const auto &line : readAll(m_work.filePath(QStringLiteral("sp.vocab"))).split('\n'))
        if (!line.isEmpty())
            m_pieces << QString::fromUtf8(line.split('\t').first());
    QVERIFY(m_pieces.contains(QStringLiteral("<unk>")));
}

void TestTranslatePackage::init()
{
    // The store goes first: it hands out the same translation object until it is reset, so a test
    // could otherwise get a model whose files are deleted below.
    resetDefaultPackageStore();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
}

// top must be empty or end in a slash, as it is put straight in front of the entry names. Without
// bpe the token list is replaced by the trained pieces, so that model and tokenizer share one
// vocabulary; with bpe the caller's tokens stay and must suit kBpeCodes.
QList<ZipEntry> TestTranslatePackage::package(const QString &from, const QString &to, ModelOptions options,
                                              const QString &top, bool bpe)
{
    if (!bpe) {
        options.tokens.clear();
        for (const auto &p : m_pieces)
            options.tokens.push_back(p.toStdString());
    }
    const QString folder = m_work.filePath(QStringLiteral("model-%1").arg(++m_zips));
    writeModel(folder, options);
    // The names are the codes in upper case, so the search for "en" in refusesBrokenPackages()
    // hits from_code alone.
    QJsonObject metadata{{QStringLiteral("package_version"), QStringLiteral("1.9")},
                         {QStringLiteral("argos_version"), QStringLiteral("1.9.0")},
                         {QStringLiteral("from_code"), from}, {QStringLiteral("from_name"), from.toUpper()},
                         {QStringLiteral("to_code"), to}, {QStringLiteral("to_name"), to.toUpper()}};
    QList<ZipEntry> entries = folderEntries(folder, top + QStringLiteral("model/"));
    entries.append({top + QStringLiteral("metadata.json"), QJsonDocument(metadata).toJson()});
    if (bpe)
        entries.append({top + QStringLiteral("bpe.model"), QByteArray(kBpeCodes)});
    else
        entries.append({top + QStringLiteral("sentencepiece.model"), readAll(m_work.filePath(QStringLiteral("sp.model")))});
    entries.append({top + QStringLiteral("stanza/en/tokenize/x.pt"), QByteArray(100, 'x')});
    entries.append({top + QStringLiteral("README.md"), QByteArray("test package\n")});
    return entries;
}

QString TestTranslatePackage::zip(const QList<ZipEntry> &entries, bool deflate)
{
    const QString path = m_work.filePath(QStringLiteral("p%1.argosmodel").arg(++m_zips));
    if (!writeZip(path, entries, deflate || m_zips % 2 == 0))
        return {};
    return path;
}

void TestTranslatePackage::installsAndTranslates()
{
    ModelOptions o;
    o.eosBias = 3.f;
    o.unkBias = 1.f;
    const QString en = zip(package(QStringLiteral("en"), QStringLiteral("zh"), o));
    o.seed = 9;
    const QString zh = zip(package(QStringLiteral("zh"), QStringLiteral("en"), o, QStringLiteral("translate-zh_en-1_9/")));
    installFromPath(en);
    installFromPath(zh);

    const auto languages = installedLanguages();
    QCOMPARE(languages.size(), 2);
    QCOMPARE(languages[0].code, QStringLiteral("en"));
    QCOMPARE(languages[0].name, QStringLiteral("EN"));
    QCOMPARE(languages[1].code, QStringLiteral("zh"));
    QVERIFY(!getTranslation(QStringLiteral("en"), QStringLiteral("fr")));
    const auto toZh = getTranslation(QStringLiteral("en"), QStringLiteral("zh"));
    QVERIFY(toZh);
    QCOMPARE(getTranslation(QStringLiteral("en"), QStringLiteral("zh")), toZh);

    // One sentence end to end against the SentencePiece command line and the numpy reference.
    const QString sentence = QStringLiteral("Hello lazy fox");
    QProcess encode;
    encode.start(QStringLiteral(SPM_ENCODE), {QStringLiteral("--model=") + m_work.filePath(QStringLiteral("sp.model"))});
    encode.write(sentence.toUtf8() + '\n');
    // The end of input lets the encoder finish; otherwise it would wait for more lines.
    encode.closeWriteChannel();
    QVERIFY(encode.waitForFinished(30000));
    const QString pieces = QString::fromUtf8(encode.readAllStandardOutput()).trimmed();
    const QString modelFolder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
            .filePath(QStringLiteral("packages/translate-en_zh/model"));
    const QString line = runTool(QStringLiteral(PYTHON3), {QStringLiteral(REFERENCE_SCRIPT), QStringLiteral("--model"),
                                                           modelFolder, QStringLiteral("--tokens"), pieces});
    // The tokens follow the first tab. The spaces between pieces must go before the SentencePiece
    // mark U+2581 becomes a space, or the word gaps would go too: "▁the ▁do g" turns into
    // "▁the▁dog", then " the dog", and the leading space is cut below.
    QString expected = line.section(QLatin1Char('\t'), 1).remove(QLatin1Char(' ')).replace(QChar(0x2581), QLatin1Char(' '));
    if (expected.startsWith(QLatin1Char(' ')))
        expected.remove(0, 1);
    QCOMPARE(toZh->translate(sentence), expected.trimmed());

    // Paragraphs and empty lines keep their places; sentences are translated one by one.
    const QString text = sentence + QStringLiteral("\n\nMr. Smith reads. She sings.\n");
    const QStringList lines = toZh->translate(text).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], expected.trimmed());
    QVERIFY(lines[1].isEmpty());
    QVERIFY(!lines[2].isEmpty());
    QVERIFY(lines[3].isEmpty());
    QCOMPARE(toZh->translate(text).split(QLatin1Char('\n')), lines);

    // The stanza folder is not unpacked.
    QVERIFY(!QFileInfo::exists(QFileInfo(modelFolder).path() + QStringLiteral("/stanza")));

    // A translation keeps working when the store that made it is gone.
    resetDefaultPackageStore();
    const auto fresh = getTranslation(QStringLiteral("en"), QStringLiteral("zh"));
    QVERIFY(fresh && fresh != toZh);
    // toZh has not met this sentence before, so it has to run its model and can't repeat a stored
    // answer.
    QCOMPARE(toZh->translate(QStringLiteral("a small dog")), fresh->translate(QStringLiteral("a small dog")));

    // The tool gives the same result from the package.
    QCOMPARE(runTool(QStringLiteral(TRANSLATE_TOOL), {QStringLiteral("--package"), en, QStringLiteral("--text"), sentence}),
             expected.trimmed());
}

void TestTranslatePackage::batchMatchesOneByOne()
{
    ModelOptions o;
    o.eosBias = 1.f;
    o.seed = 13;
    installFromPath(zip(package(QStringLiteral("en"), QStringLiteral("zh"), o)));
    const auto batched = getTranslation(QStringLiteral("en"), QStringLiteral("zh"));
    // Without the reset the next call would return the same object, and its cache would answer the
    // comparisons.
    resetDefaultPackageStore();
    const auto single = getTranslation(QStringLiteral("en"), QStringLiteral("zh"));
    QVERIFY(batched && single && batched != single);

    // More sentences than one batch holds, of mixed lengths, repeats, paragraphs and blank texts.
    QStringList texts;
    for (size_t i = 0; i < Translation::kBatchSentences + 8; ++i)
        texts << QStringLiteral("the dog %1 %2").arg(QStringLiteral("runs far ").repeated(i % 5)).arg(i);
    texts << QStringLiteral("the dog") << QString() << QStringLiteral("  ") << QStringLiteral("Mr. Smith reads. She sings.\n\nhello world")
          << QStringLiteral("the dog");
    // Puts "hello world" in the cache ahead of the batch. The counter is read afterwards, so this
    // call is not counted.
    const QString cachedFirst = batched->translate(QStringLiteral("hello world"));
    texts.prepend(QStringLiteral("hello world"));
    const qint64 callsBefore = batched->engineCalls();

    // With "hello world" cached, kBatchSentences + 11 sentences are left for the engine: the
    // numbered ones, "the dog" once, and two from the text with paragraphs. The blank texts add
    // none.
    const QStringList got = batched->translateBatch(texts);
    QCOMPARE(got.size(), texts.size());
    // 12 distinct sentences more than one batch holds: two batches.
    QCOMPARE(batched->engineCalls() - callsBefore, 2);
    QCOMPARE(got.front(), cachedFirst);
    for (qsizetype i = 0; i < texts.size(); ++i)
        QCOMPARE(got[i], single->translate(texts[i]));
    QCOMPARE(got[texts.size() - 2].count(QLatin1Char('\n')), 2);

    // Everything is cached now: no further engine call.
    const qint64 callsAfter = batched->engineCalls();
    QCOMPARE(batched->translateBatch(texts), got);
    QCOMPARE(batched->translate(texts[3]), got[3]);
    QCOMPARE(batched->engineCalls(), callsAfter);
    QVERIFY(batched->translateBatch({}).isEmpty());

    // Long sentences go in smaller batches (each of these has at least 100 tokens), with the same results.
    QStringList longTexts;
    // Ninety-nine times "a" and the number make 100 words, so eleven texts come to 1100 tokens or
    // more. The number keeps them distinct, as a repeated text would not reach the engine again.
    for (int i = 0; i < 11; ++i)
        longTexts << (QStringLiteral("a ").repeated(99) + QString::number(i));
    const QStringList gotLong = batched->translateBatch(longTexts);
    QVERIFY(batched->engineCalls() - callsAfter >= 2);
    for (qsizetype i = 0; i < longTexts.size(); ++i)
        QCOMPARE(gotLong[i], single->translate(longTexts[i]));
}

void TestTranslatePackage::reinstallAndReplace()
{
    ModelOptions o;
    o.eosBias = 3.f;
    const QString first = zip(package(QStringLiteral("en"), QStringLiteral("zh"), o));
    o.seed = 77;
    const QString second = zip(package(QStringLiteral("en"), QStringLiteral("zh"), o));
    const auto installed = installFromPath(first);
    // The marker belongs to neither package: it outlives an install that leaves the folder alone
    // and disappears when the folder is replaced.
    const QString marker = QDir(installed.folder).filePath(QStringLiteral("marker"));
    QVERIFY(QFile(marker).open(QIODevice::WriteOnly));
    const QString before = getTranslation(QStringLiteral("en"), QStringLiteral("zh"))->translate(QStringLiteral("the dog"));

    installFromPath(first);
    QVERIFY(QFileInfo::exists(marker));

    installFromPath(second);
    QVERIFY(!QFileInfo::exists(marker));
    const auto after = getTranslation(QStringLiteral("en"), QStringLiteral("zh"));
    QVERIFY(after->translate(QStringLiteral("the dog")) != before);
    // Only the installed package is left in the store.
    QCOMPARE(QDir(QFileInfo(installed.folder).path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("translate-en_zh")});
}

// fault selects a branch in refusesBrokenPackages(), and expected is a part of the error text to
// be found there. Faults 8, 9 and 11 change the model options, 10 overwrites the finished archive,
// and the others edit the entry list.
void TestTranslatePackage::refusesBrokenPackages_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zip slip") << 0 << "unsafe entry name";
    QTest::newRow("absolute path") << 1 << "unsafe entry name";
    QTest::newRow("backslash") << 2 << "unsafe entry name";
    QTest::newRow("symlink") << 3 << "link or a device";
    QTest::newRow("device") << 4 << "link or a device";
    QTest::newRow("no metadata") << 5 << "no metadata.json";
    QTest::newRow("bad language code") << 6 << "valid language codes";
    QTest::newRow("truncated model.bin") << 7 << "truncated";
    QTest::newRow("wrong num_bytes") << 8 << "does not match its shape";
    QTest::newRow("version 7") << 9 << "unsupported model: model.bin version 7";
    QTest::newRow("not a zip") << 10 << "refused package";
    QTest::newRow("unsupported flag") << 11 << "unsupported model: decoder/alibi";
    QTest::newRow("compression bomb") << 12 << "compressed beyond reason";
}

void TestTranslatePackage::refusesBrokenPackages()
{
    QFETCH(int, fault);
    QFETCH(QString, expected);
    ModelOptions o;
    o.eosBias = 3.f;
    const QString good = zip(package(QStringLiteral("en"), QStringLiteral("zh"), o));
    const auto installed = installFromPath(good);
    const QString top = QStringLiteral("translate-en_zh-1_9/");

    // These faults lie inside the model files, so they must be set before package() writes them.
    if (fault == 8)
        o.wrongByteCount = true;
    if (fault == 9)
        o.binaryVersion = 7;
    if (fault == 11)
        o.extraFlags["decoder/alibi"] = 1;
    o.seed = 3;
    QList<ZipEntry> entries = package(QStringLiteral("en"), QStringLiteral("zh"), o);
    switch (fault) {
    case 0: entries.append({top + QStringLiteral("../../evil.txt"), "x"}); break;
    case 1: entries.append({QStringLiteral("/tmp/evil.txt"), "x"}); break;
    case 2: entries.append({top + QStringLiteral("model\\evil.txt"), "x"}); break;
    // The third value is a Unix file mode: 0120000 marks a symbolic link, whose data is its
    // target, and 0020000 below a character device.
    case 3: entries.append({top + QStringLiteral("link"), "/etc/passwd", 0120777}); break;
    case 4: entries.append({top + QStringLiteral("dev"), "", 0020644}); break;
    case 5: entries.erase(std::remove_if(entries.begin(), entries.end(), [](const ZipEntry &e) {
                return e.name.endsWith(QLatin1String("metadata.json"));
            }), entries.end());
        break;
    case 6:
        // The installed folder carries the language codes in its name, so "../en" would bring a
        // path step into it.
        for (auto &e : entries)
            if (e.name.endsWith(QLatin1String("metadata.json")))
                e.data.replace("\"en\"", "\"../en\"");
        break;
    case 7:
        for (auto &e : entries)
            if (e.name.endsWith(QLatin1String("model.bin")))
                e.data.chop(5);
        break;
    // 8 << 20 is 8 MiB of zeros, which deflate shrinks to about 8 KiB. The case needs the forced
    // deflating below; stored, the entry would keep its full size.
    case 12: entries.append({top + QStringLiteral("model/padding.bin"), QByteArray(8 << 20, '\0')}); break;
    default: break;
    }
    QString path = zip(entries, true);
    // f closes at the end of this block, so the text is on disk before the install reads it.
    if (fault == 10) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a zip at all");
    }
    // QFAIL returns from the function and does not throw, so an accepted package ends the test
    // before the checks of the store.
    try {
        installFromPath(path);
        QFAIL("the package was accepted");
    } catch (const TranslateError &e) {
        QVERIFY2(e.text().contains(expected), qPrintable(e.text()));
    }
    // The installed package is untouched and nothing is left behind.
    const QDir store(QFileInfo(installed.folder).path());
    QCOMPARE(store.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("translate-en_zh")});
    QVERIFY(!QFileInfo::exists(m_work.filePath(QStringLiteral("evil.txt"))));
    QVERIFY(getTranslation(QStringLiteral("en"), QStringLiteral("zh")));
}

void TestTranslatePackage::refusesUnsafeEntryNames_data()
{
    // "<victim>" stands for the absolute path of a file outside the store.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Must equal the default top folder of package() without its slash, so that these names fall
    // among the good entries.
    const QString top = QStringLiteral("translate-en_zh-1_9");
    const QString unsafe = QStringLiteral("unsafe entry name");
    QTest::newRow("a//b") << top + QStringLiteral("/model//victim.txt") << unsafe;
    QTest::newRow("a/./b") << top + QStringLiteral("/model/./victim.txt") << unsafe;
    QTest::newRow("a/../b") << top + QStringLiteral("/model/../victim.txt") << unsafe;
    // Once the top folder and its slash are taken off, an absolute path remains.
    QTest::newRow("absolute after the top folder") << top + QStringLiteral("/<victim>") << unsafe;
    QTest::newRow("absolute") << QStringLiteral("<victim>") << unsafe;
    QTest::newRow("a\\..\\b") << top + QStringLiteral("/model\\..\\victim.txt") << unsafe;
    QTest::newRow("C:x") << top + QStringLiteral("/C:victim.txt") << unsafe;
    QTest::newRow("top folder as a file") << top << QStringLiteral("is both a file and a folder");
    QTest::newRow("top folder holding data") << top + QLatin1Char('/') << QStringLiteral("folder entry");
}

// The bad entry comes last, after a complete good package, so the test also fails if entries are
// unpacked before all names are checked. The victim has a folder of its own, where a new neighbour
// would show.
void TestTranslatePackage::refusesUnsafeEntryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    QFile original(victim);
    QVERIFY(original.open(QIODevice::WriteOnly));
    original.write("original");
    original.close();

    ModelOptions o;
    o.eosBias = 3.f;
    QList<ZipEntry> entries = package(QStringLiteral("en"), QStringLiteral("zh"), o);
    entries.append({name.replace(QStringLiteral("<victim>"), victim), "written by the package"});
    try {
        installFromPath(zip(entries));
        QFAIL("the package was accepted");
    } catch (const TranslateError &e) {
        QVERIFY2(e.text().contains(expected), qPrintable(e.text()));
    }
    // Nothing was written, neither in the store nor beside the victim.
    const QDir store(defaultPackageStore().root());
    // init() emptied the store, so nothing at all may be listed; System adds broken links and
    // devices. A store folder that does not exist lists as empty too.
    QCOMPARE(store.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(readAll(victim), QByteArray("original"));
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("victim.txt")});
}

void TestTranslatePackage::findsMetadataAnywhere()
{
    ModelOptions o;
    o.eosBias = 3.f;
    for (const QString &top : {QString(), QStringLiteral("some/deeper/folder/")}) {
        // QTest calls init() once for the whole function, so the second round needs its own empty
        // store.
        init();
        auto entries = package(QStringLiteral("zh"), QStringLiteral("en"), o, top);
        // A stray metadata.json further down does not win.
        entries.append({top + QStringLiteral("model/extra/metadata.json"), "{}"});
        const auto installed = installFromPath(zip(entries));
        QCOMPARE(installed.fromCode, QStringLiteral("zh"));
        // The path is the same in both rounds, as top is not carried into the store.
        QVERIFY(QFileInfo::exists(QDir(installed.folder).filePath(QStringLiteral("model/model.bin"))));
        QVERIFY(getTranslation(QStringLiteral("zh"), QStringLiteral("en")));
    }
}

void TestTranslatePackage::bpePackage()
{
    ModelOptions o;
    o.eosBias = 2.f;
    // package() keeps this list because bpe is set. do@@ and g are both needed, since kBpeCodes
    // leaves them apart.
    o.tokens = {"<unk>", "<s>", "</s>", "the", "fox", "do@@", "g", ".", ",", "&apos;s", "a@@", "b"};
    installFromPath(zip(package(QStringLiteral("en"), QStringLiteral("de"), o, QStringLiteral("translate-en_de/"), true)));
    const auto translation = getTranslation(QStringLiteral("en"), QStringLiteral("de"));
    QVERIFY(translation);
    // Normalised, tokenized and split: "the fox ' s dog ." -> the fox &apos;s do@@ g .
    const QString modelFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                                    .filePath(QStringLiteral("packages/translate-en_de/model"));
    const QString line = runTool(QStringLiteral(PYTHON3),
                                 {QStringLiteral(REFERENCE_SCRIPT), QStringLiteral("--model"), modelFolder,
                                  QStringLiteral("--tokens"), QStringLiteral("the fox &apos;s do@@ g .")});
    // Joined back: subwords merged, escapes undone, punctuation attached.
    QString expected = line.section(QLatin1Char('\t'), 1) + QLatin1Char(' ');
    // The space added above lets a final piece ending in @@ match as well. The order counts: "fox
    // &apos;s do@@ g . " becomes "fox &apos;s dog . ", then "fox 's dog. ", and only then can "
    // 's" be found and joined.
    expected.replace(QLatin1String("@@ "), QString());
    expected.replace(QLatin1String("&apos;"), QLatin1String("'"));
    expected.replace(QLatin1String(" ."), QLatin1String("."));
    expected.replace(QLatin1String(" ,"), QLatin1String(","));
    expected.replace(QLatin1String(" 's"), QLatin1String("'s"));
    QCOMPARE(translation->translate(QString::fromUtf8("the fox\u2019s dog.")), expected.trimmed());
}

QTEST_GUILESS_MAIN(TestTranslatePackage)
#include "test_translate_package.moc"
