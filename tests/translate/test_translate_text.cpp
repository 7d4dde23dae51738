/*
 * Tests the text steps around a translation model: cutting text into sentences and into pieces
 * within a budget, Moses tokenizing and BPE segmenting. The _data slots hold tables of input and
 * expected output, and QTest runs the slot of the same name once per row. Both tokenizers are also
 * run backwards, so a row checks the two directions together.
 */
#include "translate/internal/bpe_tokenizer.h"
#include "translate/internal/moses_tokenizer.h"
#include "translate/internal/text_splitter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace translate;

class TestTranslateText : public QObject
{
    Q_OBJECT

private slots:
    void sentences_data();
    void sentences();
    void budgetCutsTagLists();
    void moses_data();
    void moses();
    void bpe_data();
    void bpe();
};

// A full stop after Mr., Dr. or e.g. does not end a sentence, while the Chinese marks end one
// without a space after them. Blank text gives an empty list, not a list with one empty string.
void TestTranslateText::sentences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two") << "It rains. We stay home." << QStringList{"It rains.", "We stay home."};
    QTest::newRow("abbreviations") << "Mr. Smith met Dr. Jones, e.g. at noon. Then he left."
                                   << QStringList{"Mr. Smith met Dr. Jones, e.g. at noon.", "Then he left."};
    QTest::newRow("questions") << "Who? Me! Yes." << QStringList{"Who?", "Me!", "Yes."};
    QTest::newRow("chinese") << QString::fromUtf8("今天下雨。我们在家！好吗？")
                             << QStringList{QString::fromUtf8("今天下雨。"), QString::fromUtf8("我们在家！"),
                                            QString::fromUtf8("好吗？")};
    QTest::newRow("tags without stop") << "1girl, solo, long hair" << QStringList{"1girl, solo, long hair"};
    QTest::newRow("blank") << "   " << QStringList{};
}

void TestTranslateText::sentences()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(splitSentences(text), expected);
}

void TestTranslateText::budgetCutsTagLists()
{
    const auto words = [](const QString &s) { return int(s.split(QLatin1Char(' '), Qt::SkipEmptyParts).size()); };
    QStringList tags;
    // Forty tags of three words make 120 words, so a budget of 20 needs at least six pieces.
    for (int i = 0; i < 40; ++i)
        tags << QStringLiteral("tag number %1").arg(i);
    const QString list = tags.join(QStringLiteral(", "));
    const QStringList pieces = splitByBudget(list, 20, words);
    QVERIFY(pieces.size() > 1);
    for (const auto &p : pieces)
        QVERIFY2(words(p) <= 20, qPrintable(p));
    // Nothing lost: the pieces give back the list.
    QCOMPARE(pieces.join(QLatin1Char(' ')), list);
    QCOMPARE(splitByBudget(QStringLiteral("short, list"), 20, words), QStringList{"short, list"});
    // One item longer than the budget is cut between its words.
    const QString longItem = QStringLiteral("a b c d e f g h i j k l m n o p q r s t u v w x y z");
    // The 26 words have no comma between them, so the cuts must fall at spaces.
    for (const auto &p : splitByBudget(longItem, 5, words))
        QVERIFY(words(p) <= 5);
}

// tokens is the normalised text after splitting and escaping, joined by spaces. detokenized need
// not equal the input: curly quotes, dash and ellipsis stay in their plain form, and the Chinese
// text loses its space.
void TestTranslateText::moses_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<QString>("detokenized");
    QTest::newRow("punctuation") << "en" << "Hello, world! (It's fine.)"
                                 << "Hello , world ! ( It &apos;s fine . )" << "Hello, world! (It's fine.)";
    QTest::newRow("abbreviation and number") << "en" << "Mr. Smith paid 1,000 dollars."
                                             << "Mr. Smith paid 1,000 dollars ." << "Mr. Smith paid 1,000 dollars.";
    QTest::newRow("quotes normalised") << "en" << QString::fromUtf8("He said \u201chi\u201d \u2014 then left\u2026")
                                       << "He said &quot; hi &quot; - then left ..." << "He said \"hi\" - then left...";
    QTest::newRow("escapes") << "en" << "a & b < c" << "a &amp; b &lt; c" << "a & b < c";
    QTest::newRow("chinese passes") << "zh" << QString::fromUtf8("你好 世界") << QString::fromUtf8("你好 世界")
                                    << QString::fromUtf8("你好世界");
}

void TestTranslateText::moses()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, tokens);
    QFETCH(QString, detokenized);
    const MosesTokenizer moses(language);
    const QStringList got = moses.tokenize(moses.normalize(text));
    QCOMPARE(got.join(QLatin1Char(' ')), tokens);
    QCOMPARE(moses.detokenize(got), detokenized);
}

void TestTranslateText::bpe_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("pieces");
    // The position of a rule is its rank. "low" goes l o w</w>, lo w</w>, low. In "lower" the w is
    // not the last character, so that rule can't apply and lo, w and er remain. In "newer" er is
    // joined first, then ne, then new.
    const QString v2 = QStringLiteral("#version: 0.2\nl o\nlo w</w>\ne r</w>\nn e\nne w\n");
    QTest::newRow("whole word") << v2 << "low" << QStringList{"low"};
    QTest::newRow("end merge only at the end") << v2 << "lower" << QStringList{"lo@@", "w@@", "er"};
    QTest::newRow("no merges") << v2 << "xyz" << QStringList{"x@@", "y@@", "z"};
    QTest::newRow("rank order") << v2 << "newer" << QStringList{"new@@", "er"};
    // Without a version line the end mark is a symbol of its own: l o w </w> becomes lo w </w>,
    // then low </w>. The mark left over must not show up as a piece.
    const QString v1 = QStringLiteral("l o\nlo w\nw </w>\n");
    QTest::newRow("version 0.1") << v1 << "low" << QStringList{"low"};
}

void TestTranslateText::bpe()
{
    QFETCH(QString, codes);
    QFETCH(QString, word);
    QFETCH(QStringList, pieces);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bpe.model")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(codes.toUtf8());
    // The rules must be on disk before the tokenizer opens the file by its name.
    f.close();
    const BpeTokenizer bpe(f.fileName(), QStringLiteral("en"), QStringLiteral("en"));
    QCOMPARE(bpe.segment(word), pieces);
    // Decoding must undo the split: lo@@ w@@ er gives lower again.
    std::vector<std::string> tokens;
    for (const auto &p : pieces)
        tokens.push_back(p.toStdString());
    QCOMPARE(bpe.decode(tokens), word);
}

QTEST_GUILESS_MAIN(TestTranslateText)
#include "test_translate_text.moc"
