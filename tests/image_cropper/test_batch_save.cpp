/*
 * Checks the helpers that turn batch-save input into a number, split a file name, build an output
 * name and settle the output format with its writer options. Each test is driven by a table: Qt
 * Test calls the slot ending in _data to fill the rows, then runs the matching slot once per row,
 * where QFETCH reads the cells by column name and type. The helpers are called as plain functions
 * and no state passes between rows, so the slots don't depend on their order.
 */
#include "modules/image_cropper/batch_save.h"

#include <QTest>

class TestBatchSave : public QObject
{
    Q_OBJECT

private slots:
    void wholeNumber_data();
    void wholeNumber();
    void fileNameSplit_data();
    void fileNameSplit();
    void outputName_data();
    void outputName();
    void outputFormat_data();
    void outputFormat();
};

void TestBatchSave::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "512" << true << 512;
    QTest::newRow("plus sign") << "+640" << true << 640;
    QTest::newRow("minus sign") << "-100" << true << -100;
    QTest::newRow("spaces around") << " 640 " << true << 640;
    QTest::newRow("tab and newline") << "\t480\n" << true << 480;
    QTest::newRow("underscore") << "1_000" << true << 1000;
    QTest::newRow("underscores") << "1_0_0" << true << 100;
    // Decimal digits of other scripts count by their digit value, so the parser can't rely on the
    // ASCII range '0' to '9'.
    QTest::newRow("full-width digits") << QStringLiteral("６４０") << true << 640;
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0665\u0661\u0662") << true << 512;
    // Each of these digits takes two UTF-16 units in a QString, so a parser that looks at single
    // QChars would see surrogates instead of the digits 5 and 0.
    QTest::newRow("digits beyond the BMP") << QString::fromUcs4(U"\U0001D7D3\U0001D7CE") << true << 50;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    // The literal 2147483648 doesn't fit an int, so the negation is done in long long and the
    // result cast back to match the int column.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483648LL);
    // An underscore is accepted only singly and between two digits; this row and the next three
    // break that rule in different places.
    QTest::newRow("double underscore") << "1__0" << false << 0;
    QTest::newRow("leading underscore") << "_1" << false << 0;
    QTest::newRow("trailing underscore") << "1_" << false << 0;
    QTest::newRow("underscore after sign") << "+_1" << false << 0;
    QTest::newRow("fraction") << "12.5" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("two signs") << "+-1" << false << 0;
    QTest::newRow("inner space") << "6 40" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    // Unicode gives the superscript two a digit value, but it isn't a decimal digit, so it is
    // rejected unlike the digits of other scripts above.
    QTest::newRow("superscript digit") << QStringLiteral("²") << false << 0;
    QTest::newRow("above int") << "2147483648" << false << 0;
    QTest::newRow("below int") << "-2147483649" << false << 0;
    // This is too large even for 64 bits, so a parser that merely adds up in a wider type and
    // checks the range at the end would overflow first.
    QTest::newRow("far above int") << "99999999999999999999999" << false << 0;
}

void TestBatchSave::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    const std::optional<int> parsed = parse_whole_number(text);
    QCOMPARE(parsed.has_value(), valid);
    // Rejected rows hold 0 only as a filler. A failed QCOMPARE above returns from the slot, so the
    // optional is dereferenced only when it has a value.
    if (valid)
        QCOMPARE(*parsed, value);
}

void TestBatchSave::fileNameSplit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");

    // The split is at the last dot and the extension keeps that dot, so base plus extension gives
    // the full name back.
    QTest::newRow("two dots") << "Cat.Photo.PNG" << "Cat.Photo" << ".PNG";
    QTest::newRow("hidden") << ".hidden" << ".hidden" << "";
    QTest::newRow("hidden with extension") << ".hidden.jpg" << ".hidden" << ".jpg";
    QTest::newRow("double extension") << "archive.tar.gz" << "archive.tar" << ".gz";
    // Leading dots don't begin an extension: nothing but dots stands before "png", so the whole
    // name is the base.
    QTest::newRow("two leading dots") << "..png" << "..png" << "";
    QTest::newRow("no extension") << "noext" << "noext" << "";
    QTest::newRow("trailing dot") << "a." << "a" << ".";
    QTest::newRow("Chinese") << QStringLiteral("猫.webp") << QStringLiteral("猫") << ".webp";
}

void TestBatchSave::fileNameSplit()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QFETCH(QString, extension);

    const FileNameParts parts = split_file_name(name);
    QCOMPARE(parts.base, base);
    QCOMPARE(parts.extension, extension);
}

void TestBatchSave::outputName_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QString>("name");

    QTest::newRow("cropped") << QStringLiteral("原文件名_cropped") << 1 << "Cat.Photo_cropped";
    // The number is padded with zeros to at least four digits, so 5 becomes 0005, while 10000
    // below keeps its five digits and isn't cut.
    QTest::newRow("number and name") << QStringLiteral("序号_原文件名") << 5 << "0005_Cat.Photo";
    QTest::newRow("number") << QStringLiteral("序号") << 42 << "0042";
    QTest::newRow("four digits") << QStringLiteral("序号") << 9999 << "9999";
    QTest::newRow("ten thousandth") << QStringLiteral("序号") << 10000 << "10000";
    // A rule that isn't recognised falls back to the same name as the cropped rule, and the
    // sequence number is ignored.
    QTest::newRow("unknown rule") << "whatever" << 3 << "Cat.Photo_cropped";
}

void TestBatchSave::outputName()
{
    QFETCH(QString, rule);
    QFETCH(int, sequence);
    QFETCH(QString, name);

    QCOMPARE(output_base_name(rule, sequence, QStringLiteral("Cat.Photo")), name);
}

void TestBatchSave::outputFormat_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("sourceExtension");
    QTest::addColumn<QString>("originalFormat");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("optimize");

    QTest::newRow("JPG") << "JPG" << ".png" << "PNG" << ".jpg" << QByteArray("JPEG") << 90 << false;
    QTest::newRow("PNG") << "PNG" << ".jpg" << "JPEG" << ".png" << QByteArray("PNG") << -1 << true;
    QTest::newRow("WEBP") << "WEBP" << ".png" << "PNG" << ".webp" << QByteArray("WEBP") << 90 << false;
    QTest::newRow("keep, extension lowered") << QStringLiteral("保持原始") << ".PNG" << "PNG" << ".png"
                                             << QByteArray("PNG") << -1 << false;
    // When the format is kept, the extension comes from the file name and the encoder from the
    // detected content, so a PNG named .jpg stays .jpg but is written as PNG.
    QTest::newRow("keep, content wins over name") << QStringLiteral("保持原始") << ".jpg" << "PNG" << ".jpg"
                                                  << QByteArray("PNG") << -1 << false;
    QTest::newRow("keep, no extension") << QStringLiteral("保持原始") << "" << "GIF" << "" << QByteArray("GIF")
                                        << -1 << false;
}

void TestBatchSave::outputFormat()
{
    QFETCH(QString, choice);
    QFETCH(QString, sourceExtension);
    QFETCH(QString, originalFormat);
    QFETCH(QString, extension);
    QFETCH(QByteArray, format);
    QFETCH(int, quality);
    QFETCH(bool, optimize);

    const OutputFormat out = output_format(choice, sourceExtension, originalFormat);
    QCOMPARE(out.extension, extension);
    QCOMPARE(out.options.format, format);
    QCOMPARE(out.options.quality, quality);
    QCOMPARE(out.options.optimize, optimize);
}

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it or its
// meta-object code would be missing.
QTEST_MAIN(TestBatchSave)
#include "test_batch_save.moc"
