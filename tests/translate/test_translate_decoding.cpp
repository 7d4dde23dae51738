/*
 * Checks decoding in three ways: end to end against a reference script, by hand-scored searches,
 * and by comparing the compute kernels with one another. The end-to-end tests write a random model
 * folder, then decode the same tokens with the script and with the translator, and compare tokens
 * and score. Child processes report failure as a NaN score with the error text in the tokens
 * field, so a test must look for NaN before it trusts a score. searchRules replaces the network
 * with a scripted model whose scores can be added up by hand. The kernel tests call the function
 * tables directly on seeded random data; where there is no AVX2 table, one is skipped and the
 * other still covers the scalar table.
 */
#include "model_writer.h"

#include "translate/internal/beam_search.h"
#include "translate/internal/kernels.h"
#include "translate/internal/thread_pool.h"
#include "translate/internal/translator.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace translate;

// QFETCH and addColumn carry the options through Qt's meta-type system, which needs this
// declaration before the first use.
Q_DECLARE_METATYPE(ModelOptions)

namespace {

// Outcome of one child process. A NaN score marks a failure, and tokens then holds the raw output
// or the error output for the test message.
struct Decoded
{
    double score = 0;
    QString tokens;
};

// Accepts exactly one line of score, tab, tokens and a final newline. "-1.5\ta b\n" splits into
// two parts, the second empty, and gives -1.5 and "a b". A missing newline, a second line or an
// extra tab gives NaN with the whole output as text.
Decoded parseLine(const QByteArray &out)
{
    const QList<QByteArray> lines = out.split('\n');
    Decoded d;
    if (lines.size() != 2 || !lines[1].isEmpty())
        return {std::nan(""), QString::fromUtf8(out)};
    const auto fields = lines[0].split('\t');
    if (fields.size() != 2)
        return {std::nan(""), QString::fromUtf8(out)};
    d.score = fields[0].toDouble();
    d.tokens = QString::fromUtf8(fields[1]);
    return d;
}

Decoded run(const QString &program, const QStringList &args, bool scalar = false)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    // The variable is set in a copy of the environment, so it reaches this child alone and the
    // next run starts without it.
    if (scalar)
        env.insert(QStringLiteral("HALVANE_TRANSLATE_SCALAR"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // The wait also returns false when the program could not be started; the error text is then
    // empty. The limit is 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {std::nan(""), QString::fromUtf8(p.readAllStandardError())};
    return parseLine(p.readAllStandardOutput());
}

// Decodes with the Python script, whose path and interpreter come in as string literal macros. The
// tokens travel as one argument, separated by spaces, and the answer has the same format as that
// of the tool, so run parses both.
Decoded reference(const QString &model, const QString &tokens, int beam, int maxLength, const QString &prefix = {},
                  int minLength = 1)
{
    QStringList args{QStringLiteral(REFERENCE_SCRIPT), QStringLiteral("--model"), model, QStringLiteral("--tokens"),
                     tokens, QStringLiteral("--beam"), QString::number(beam), QStringLiteral("--max-length"),
                     QString::number(maxLength), QStringLiteral("--min-length"), QString::number(minLength)};
    // Without a prefix the option is left out altogether rather than passed with an empty value.
    if (!prefix.isEmpty())
        args << QStringLiteral("--prefix") << prefix;
    return run(QStringLiteral(PYTHON3), args);
}

// Log-probabilities scripted by (position, previous token), the same for every row.
class ScriptedModel : public StepModel
{
public:
    using Script = std::function<std::vector<float>(int position, int previous)>;
    explicit ScriptedModel(Script s) : m_script(std::move(s)) {}
    int vocabularySize() const override { return 4; }
    // Fills logProbs as one flat array, a row of four values for each entry of ids, so row r
    // starts at 4 * r. The script must return exactly vocabularySize() values or the later rows
    // shift.
    void step(const std::vector<int> &ids, const std::vector<int> &disabled, int position,
              std::vector<float> &logProbs, std::vector<std::vector<float>> *) override
    {
        // Rows are appended below, so what the previous step left has to go first.
        logProbs.clear();
        for (size_t r = 0; r < ids.size(); ++r) {
            auto row = m_script(position, ids[r]);
            // An id of zero or more bans that token for this row by giving it minus infinity; a
            // negative one bans nothing. The other values are not renormalized, which keeps the
            // expected sums simple.
            if (disabled[r] >= 0)
                row[size_t(disabled[r])] = -std::numeric_limits<float>::infinity();
            logProbs.insert(logProbs.end(), row.begin(), row.end());
        }
    }
    // The scores depend only on the arguments of step, so there is no cached state to keep in line
    // with the surviving beams.
    void select(const std::vector<int> &) override {}

private:
    Script m_script;
};

constexpr float kOff = -30.f; // practically impossible, still finite

} // namespace

// Qt Test pairs a slot with the _data slot of the same name and runs it once per row; the slots
// without such a partner run once.
class TestTranslateDecoding : public QObject
{
    Q_OBJECT

private slots:
    void matchesReference_data();
    void matchesReference();
    void nonFiniteModelsFail_data();
    void nonFiniteModelsFail();
    void searchRules();
    void batchAndPrefixMatchReference();
    void kernelsAgree();
    void rowsIndependentOfBatch();
};

// A row stores a copy of the options as they are at that point, and later rows go on changing the
// same variable. The second marian row therefore keeps post-norm, activation 2 and the seed of the
// first, and differs in tying, data type, tokens and beam. Reordering the assignments changes what
// the rows test.
void TestTranslateDecoding::matchesReference_data()
{
    QTest::addColumn<ModelOptions>("options");
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<int>("beam");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("minLength");

    ModelOptions marian;
    marian.preNorm = false;
    marian.activation = 2;
    marian.startFromZero = true;
    marian.table = ModelOptions::Table::Random;
    // Unlike the default list, this one puts the end token at 0 and has no "<s>", although
    // decoderStart still names it.
    marian.tokens = {"</s>", "<unk>", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    marian.dtype = 4;
    marian.eosBias = 2.f;
    marian.seed = 11;
    QTest::newRow("marian post-norm swish float16") << marian << "a b c d" << 4 << 30 << 1;
    marian.tied = true;
    marian.dtype = 1;
    QTest::newRow("marian tied int8 greedy") << marian << "j i h" << 1 << 30 << 1;

    // Here d 32 over 4 heads leaves 8 values per head, the same head width as the default 16 over
    // 2.
    ModelOptions onmt;
    onmt.table = ModelOptions::Table::Interleaved;
    onmt.dtype = 1;
    onmt.d = 32;
    onmt.heads = 4;
    onmt.ff = 48;
    onmt.eosBias = 2.5f;
    onmt.seed = 5;
    QTest::newRow("opennmt pre-norm relu int8") << onmt << "a b c d e f g" << 4 << 30 << 1;
    // Shape, table and seed stay as above; the norms become identical, so that many variable names
    // share one stored value.
    onmt.equalNorms = true;
    onmt.activation = 1;
    QTest::newRow("equal norms gelu-tanh int8") << onmt << "q r s" << 4 << 30 << 1;

    ModelOptions plain;
    plain.dtype = 2;
    plain.activation = 3;
    plain.unkBias = 1.5f;
    plain.eosBias = 1.f;
    plain.seed = 7;
    // The default tokens end at "u", so "zz" and "yy" are unknown to the vocabulary and the source
    // holds two unknown words.
    QTest::newRow("builtin sinusoid int16 unknowns") << plain << "zz a yy b" << 4 << 20 << 1;
    plain.dtype = 0;
    QTest::newRow("float32 runs to max length") << plain << "a b c" << 3 << 6 << 1;

    ModelOptions bos;
    bos.addSourceBos = true;
    // The language token has to be in the vocabulary to be found; it lands at index 24, behind the
    // 24 default tokens.
    bos.tokens.push_back(">>cmn_Hans<<");
    bos.activation = 6;
    bos.eosBias = 2.f;
    bos.seed = 3;
    QTest::newRow("source bos float32") << bos << ">>cmn_Hans<< c d e" << 4 << 30 << 1;

    // The end token is the likeliest first token: banned, it leaves its probability to the others.
    ModelOptions eager;
    eager.dtype = 1;
    eager.eosBias = 4.f;
    eager.seed = 17;
    QTest::newRow("likely end at step 0") << eager << "a b c d" << 4 << 30 << 1;
    QTest::newRow("likely end at step 0 greedy") << eager << "a b c d" << 1 << 30 << 1;
    QTest::newRow("minimum length 3") << eager << "e f" << 4 << 30 << 3;
}

// The reference runs once and the tool twice, without and with the scalar setting; both runs must
// give the same tokens and a score within 1e-4.
void TestTranslateDecoding::matchesReference()
{
    QFETCH(ModelOptions, options);
    QFETCH(QString, tokens);
    QFETCH(int, beam);
    QFETCH(int, maxLength);
    QFETCH(int, minLength);
    QTemporaryDir dir;
    writeModel(dir.path(), options);

    const Decoded expected = reference(dir.path(), tokens, beam, maxLength, {}, minLength);
    // Checked first so that a failure of the script shows its error output instead of a puzzling
    // mismatch of tokens.
    QVERIFY2(!std::isnan(expected.score), qPrintable(expected.tokens));
    for (bool scalar : {false, true}) {
        const Decoded got = run(QStringLiteral(TRANSLATE_TOOL),
                                {QStringLiteral("--model"), dir.path(), QStringLiteral("--tokens"), tokens,
                                 QStringLiteral("--beam"), QString::number(beam), QStringLiteral("--max-length"),
                                 QString::number(maxLength), QStringLiteral("--min-length"), QString::number(minLength)},
                                scalar);
        QVERIFY2(!std::isnan(got.score), qPrintable(got.tokens));
        QCOMPARE(got.tokens, expected.tokens);
        QVERIFY2(std::fabs(got.score - expected.score) < 1e-4,
                 qPrintable(QStringLiteral("%1 vs %2").arg(got.score).arg(expected.score)));
    }
}

// Each row starts from a small float32 model and breaks one thing. The expected text is searched
// for in the tool's error output. The last row uses 3e38, just below the float limit of about
// 3.4e38: the weights pass a check for finite values, and the overflow appears only once they are
// multiplied and summed.
void TestTranslateDecoding::nonFiniteModelsFail_data()
{
    QTest::addColumn<ModelOptions>("options");
    QTest::addColumn<QString>("expected");
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    auto row = [](const char *name, auto change, const QString &expected) {
        ModelOptions o;
        o.eosBias = 1.f;
        change(o);
        QTest::newRow(name) << o << expected;
    };
    const auto weights = [](const char *name) { return QStringLiteral("broken model: %1 holds NaN or infinite values").arg(QLatin1String(name)); };
    row("NaN weights", [&](ModelOptions &o) { o.fill["decoder/layer_1/ffn/linear_0/weight"] = nan; },
        weights("decoder/layer_1/ffn/linear_0/weight"));
    row("infinite norm", [&](ModelOptions &o) { o.fill["encoder/layer_norm/gamma"] = inf; },
        weights("encoder/layer_norm/gamma"));
    row("NaN bias", [&](ModelOptions &o) { o.fill["decoder/projection/bias"] = nan; }, weights("decoder/projection/bias"));
    // The zero is written to the scale variable, but the message is expected to name the weight
    // that the scale belongs to.
    row("int8 scale of zero", [&](ModelOptions &o) {
        o.dtype = 1;
        o.fill["encoder/layer_0/self_attention/linear_1/weight_scale"] = 0.f;
    }, weights("encoder/layer_0/self_attention/linear_1/weight"));
    row("position table with no rows", [](ModelOptions &o) {
        // With the Builtin table the model stores no positions, so another kind is chosen to have
        // a variable that can be emptied.
        o.table = ModelOptions::Table::Random;
        o.noRows = "decoder/position_encodings/encodings";
    }, QStringLiteral("broken model: decoder/position_encodings/encodings has no rows"));
    // Finite weights whose products overflow: met while decoding.
    row("scores overflow", [](ModelOptions &o) { o.fill["decoder/projection/weight"] = 3e38f; },
        QStringLiteral("the model gives NaN or infinite scores for this text"));
}

// Needs no reference run: the tool has to exit with an error both with and without the scalar
// setting. Malformed output would also give NaN, so the message is checked too.
void TestTranslateDecoding::nonFiniteModelsFail()
{
    QFETCH(ModelOptions, options);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    writeModel(dir.path(), options);
    for (bool scalar : {false, true}) {
        const Decoded got = run(QStringLiteral(TRANSLATE_TOOL),
                                {QStringLiteral("--model"), dir.path(), QStringLiteral("--tokens"), QStringLiteral("a b c")},
                                scalar);
        // A failed run gives a NaN score and its error output.
        QVERIFY2(std::isnan(got.score), qPrintable(QStringLiteral("%1\t%2").arg(got.score).arg(got.tokens)));
        QVERIFY2(got.tokens.contains(expected), qPrintable(got.tokens));
    }
}

// The vocabulary is 0 for the end, 3 for the start, and 1 and 2 as plain tokens. A score is the
// sum of log-probabilities divided by the number of tokens, end included. The options object is
// shared, so beamSize, minLength and maxLength carry over from one case to the next and the order
// of the cases matters.
void TestTranslateDecoding::searchRules()
{
    SearchOptions o;
    o.eosId = 0;
    o.startId = 3;
    o.lengthPenalty = 1.f;

    // The end token counts in the length: (-1 - 1) / 2 tokens.
    ScriptedModel twoTokens([](int pos, int) {
        return pos == 0 ? std::vector<float>{kOff, -1.f, kOff, kOff} : std::vector<float>{-1.f, kOff, kOff, kOff};
    });
    o.beamSize = 1;
    // The double braces pass one sentence with an empty forced prefix; r[0] holds its hypotheses,
    // the best one first.
    auto r = beamSearch(twoTokens, {{}}, o);
    QCOMPARE(r[0][0].ids, std::vector<int>{1});
    QCOMPARE(r[0][0].score, -1.f);

    // Minimum length: the end token cannot come first, even when it is the best choice.
    ScriptedModel eosFirst([](int pos, int) {
        return pos == 0 ? std::vector<float>{-0.1f, -3.f, kOff, kOff} : std::vector<float>{-0.5f, kOff, kOff, kOff};
    });
    r = beamSearch(eosFirst, {{}}, o);
    QCOMPARE(r[0][0].ids, std::vector<int>{1});
    // With no minimum the end token wins at once: one token at -0.1 gives -0.1 / 1 and an empty
    // result. The setting stays in force for the refill case, which needs it.
    o.minLength = 0;
    r = beamSearch(eosFirst, {{}}, o);
    QVERIFY(r[0][0].ids.empty());
    QCOMPARE(r[0][0].score, -0.1f);

    // Refill: the finished end token leaves its slot to the next candidates, so both beams live on and
    // the sentence ends with two finished hypotheses, best first.
    ScriptedModel refill([](int pos, int prev) {
        if (pos == 0)
            return std::vector<float>{-0.2f, -1.f, -2.f, kOff};
        if (prev == 1)
            return std::vector<float>{-0.1f, kOff, kOff, kOff};
        return std::vector<float>{-5.f, kOff, kOff, -0.3f};
    });
    o.beamSize = 2;
    // Step 0 finishes the end token at -0.2 and keeps tokens 1 (-1) and 2 (-2) in the two beams.
    // Step 1 ends beam 1 at -1 - 0.1 = -1.1, or -0.55 over two tokens. Without the refill, token 2
    // would not get a slot beside the finished hypothesis. The empty result at -0.2 stays ahead.
    r = beamSearch(refill, {{}}, o);
    QCOMPARE(int(r[0].size()), 2);
    QCOMPARE(r[0][0].ids, std::vector<int>{});
    QCOMPARE(r[0][1].ids, std::vector<int>{1});
    QCOMPARE(r[0][1].score, -1.1f / 2);

    // A forced prefix is decoded first, counted in score and length, and left out of the result.
    ScriptedModel free([](int pos, int) {
        return pos < 3 ? std::vector<float>{-1.f, -0.5f, -2.f, -3.f} : std::vector<float>{-0.2f, -1.f, -2.f, -3.f};
    });
    o.beamSize = 1;
    o.minLength = 1;
    // Positions 0 and 1 take the forced tokens 2 (-2) and 3 (-3), though token 1 scores better
    // there. Position 2 is free and picks token 1 (-0.5), and position 3 ends (-0.2): -5.7 over
    // four tokens is -1.425.
    r = beamSearch(free, {{2, 3}}, o);
    QCOMPARE(r[0][0].ids, std::vector<int>{1});
    QCOMPARE(r[0][0].score, (-2.f - 3.f - 0.5f - 0.2f) / 4);

    // A NaN score is passed over like a banned token.
    ScriptedModel nanFirst([](int pos, int) {
        return pos == 0 ? std::vector<float>{std::nanf(""), -2.f, std::nanf(""), -1.f}
                        : std::vector<float>{-0.5f, std::nanf(""), kOff, kOff};
    });
    // Tokens 1 (-2) and 3 (-1) are the only real numbers at step 0, so 3 wins; the end follows at
    // -0.5. Comparisons with NaN are false, so a plain maximum that starts from a NaN would keep
    // it.
    r = beamSearch(nanFirst, {{}}, o);
    QCOMPARE(r[0][0].ids, std::vector<int>{3});
    QCOMPARE(r[0][0].score, -1.5f / 2);

    // The last allowed step ends every hypothesis; its length is the maximum.
    o.maxLength = 2;
    // Token 1 is the best at both steps: -2 over two tokens gives -1. No end token is produced
    // here, so none enters the length.
    ScriptedModel never([](int, int) { return std::vector<float>{kOff, -1.f, -2.f, -3.f}; });
    r = beamSearch(never, {{}}, o);
    QCOMPARE(r[0][0].ids, (std::vector<int>{1, 1}));
    QCOMPARE(r[0][0].score, -1.f);
}

// Runs the translator in this process on one batch of 3, 7 and 1 tokens, while the reference
// decodes the sentences one by one. Equal results show that neither the padding nor the neighbours
// change a sentence. The words "xx", "yy" and "ww" are unknown.
void TestTranslateDecoding::batchAndPrefixMatchReference()
{
    ModelOptions o;
    o.dtype = 1;
    o.unkBias = 1.5f;
    o.eosBias = 1.5f;
    o.addSourceBos = true;
    o.seed = 21;
    QTemporaryDir dir;
    writeModel(dir.path(), o);
    ThreadPool pool(3);
    Translator translator(TransformerModel::load(dir.path()), pool);

    const QStringList sentences{QStringLiteral("xx a b"), QStringLiteral("c d e f g yy h"), QStringLiteral("ww")};
    std::vector<std::vector<std::string>> batch;
    for (const auto &s : sentences) {
        std::vector<std::string> tokens;
        for (const auto &t : s.split(QLatin1Char(' ')))
            tokens.push_back(t.toStdString());
        batch.push_back(tokens);
    }
    // The beam size is left at its default, which has to equal the 4 passed to the reference
    // below.
    DecodeOptions options;
    options.maxLength = 30;
    for (const QString &prefix : {QString(), QStringLiteral("k l")}) {
        // The options are reused for both passes, so the old prefix is cleared. Skipping empty
        // parts turns the empty string into no tokens instead of one empty token.
        options.targetPrefix.clear();
        for (const auto &t : prefix.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            options.targetPrefix.push_back(t.toStdString());
        const auto results = translator.translate(batch, options);
        QCOMPARE(int(results.size()), int(sentences.size()));
        for (int i = 0; i < sentences.size(); ++i) {
            const Decoded expected = reference(dir.path(), sentences[i], 4, 30, prefix);
            QStringList got;
            for (const auto &t : results[size_t(i)].tokens)
                got << QString::fromStdString(t);
            QCOMPARE(got.join(QLatin1Char(' ')), expected.tokens);
            QVERIFY(std::fabs(results[size_t(i)].score - expected.score) < 1e-4);
        }
    }
}

// Runs the scalar and AVX2 tables on the same inputs and compares within a tolerance, since the
// two may round differently.
void TestTranslateDecoding::kernelsAgree()
{
    const auto *fast = kernels::avx2Table();
    if (!fast)
        QSKIP("no AVX2 on this machine");
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> dist(-1.f, 1.f);
    // Rows, inputs and outputs. An AVX2 register holds 8 floats; sizes such as 13, 7, 33 and 5
    // leave a remainder, so the code for the left-over values runs as well.
    for (const auto &[m, k, n] : {std::tuple{1, 13, 7}, std::tuple{6, 64, 33}, std::tuple{9, 100, 5}}) {
        std::vector<float> x(size_t(m) * k), w(size_t(n) * k), bias(static_cast<size_t>(n)), scale(static_cast<size_t>(n));
        std::vector<int8_t> q(size_t(n) * k);
        for (auto &v : x) v = dist(rng);
        for (auto &v : w) v = dist(rng);
        for (auto &v : bias) v = dist(rng);
        // Scales lie between 0.01 and 0.02, well away from zero.
        for (auto &v : scale) v = 0.01f + std::fabs(dist(rng)) / 100;
        // Rounding a value from -1 to 1 times 127 stays within -127 to 127, so -128 does not
        // occur.
        for (auto &v : q) v = int8_t(std::lround(dist(rng) * 127));
        for (bool quantized : {false, true}) {
            std::vector<float> a(size_t(m) * n), b(size_t(m) * n);
            if (quantized) {
                // Both tables read the same repacked weights. The inner w points into panels,
                // which must outlive the calls, and hides the float weights of the outer scope.
                const auto panels = kernels::toPanels(q.data(), n, k);
                const auto *w = reinterpret_cast<const int8_t *>(panels.data());
                kernels::scalarTable().gemmInt8(x.data(), m, k, w, scale.data(), bias.data(), a.data(), n, 0, n);
                fast->gemmInt8(x.data(), m, k, w, scale.data(), bias.data(), b.data(), n, 0, n);
            } else {
                kernels::scalarTable().gemmF32(x.data(), m, k, w.data(), bias.data(), a.data(), n, 0, n);
                // The scalar call adds the bias itself, while this one gets none and the loop
                // below adds it, so the path with a null bias is covered too.
                fast->gemmF32(x.data(), m, k, w.data(), nullptr, b.data(), n, 0, n);
                for (int i = 0; i < m; ++i)
                    for (int j = 0; j < n; ++j)
                        b[size_t(i) * n + j] += bias[size_t(j)];
            }
            // The limit is absolute near zero and relative for large values: a result of 3 may
            // differ by up to 4e-4.
            for (size_t i = 0; i < a.size(); ++i)
                QVERIFY2(std::fabs(a[i] - b[i]) < 1e-4f * (1 + std::fabs(a[i])), qPrintable(QString::number(i)));
        }
    }
    // Attention over lengths and head widths around the vector width, keys and values interleaved.
    for (const auto &[len, dh] : {std::pair{1, 8}, std::pair{13, 64}, std::pair{9, 12}}) {
        // Each row has room for three blocks: keys, values and a gap of random numbers. With dh 8
        // the stride is 24, keys at 0, values at 8, gap from 16. A kernel that took rows to be
        // adjacent would read the gap and fail.
        const int stride = 3 * dh;
        std::vector<float> q(static_cast<size_t>(dh)), kv(size_t(len) * stride);
        for (auto &v : q) v = 3 * dist(rng);
        for (auto &v : kv) v = 3 * dist(rng);
        std::vector<float> probsA(static_cast<size_t>(len)), probsB(probsA), outA(static_cast<size_t>(dh)), outB(outA);
        kernels::scalarTable().attend(q.data(), kv.data(), kv.data() + dh, len, stride, dh, probsA.data(), outA.data());
        fast->attend(q.data(), kv.data(), kv.data() + dh, len, stride, dh, probsB.data(), outB.data());
        for (int j = 0; j < len; ++j)
            QVERIFY(std::fabs(probsA[size_t(j)] - probsB[size_t(j)]) < 1e-5f);
        for (int t = 0; t < dh; ++t)
            QVERIFY(std::fabs(outA[size_t(t)] - outB[size_t(t)]) < 1e-4f * (1 + std::fabs(outA[size_t(t)])));
    }
    // Lengths around the vector widths; logits far below the largest (a banned token) underflow to zero.
    std::uniform_real_distribution<float> logit(-120.f, 5.f);
    for (int n : {1, 7, 8, 23, 100}) {
        std::vector<float> x(static_cast<size_t>(n));
        for (auto &v : x) v = logit(rng);
        // The largest value contributes exp(0) = 1, so the expected sum is at least 1 and the
        // relative limit below is meaningful.
        const float mx = *std::max_element(x.begin(), x.end());
        double expected = 0;
        for (float v : x)
            expected += std::exp(double(v) - mx);
        // Both tables are held against a sum in double precision, so an error they share would
        // show as well.
        for (const auto *table : {&kernels::scalarTable(), fast})
            QVERIFY2(std::fabs(table->expSum(x.data(), n, mx) - expected) < 1e-6 * expected,
                     qPrintable(QStringLiteral("%1 n=%2").arg(QLatin1String(table->name)).arg(n)));
    }
}

// A sentence must translate the same alone and in a batch: each output row of the int8 product is the
// same, bit for bit, whether it is computed with 1, 3, 5 or 40 other rows, in any split of the outputs.
void TestTranslateDecoding::rowsIndependentOfBatch()
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> dist(-1.f, 1.f);
    std::uniform_int_distribution<int> weight(-127, 127);
    // A null AVX2 table is passed over, which leaves the scalar table tested on machines without
    // it.
    for (const auto *table : {&kernels::scalarTable(), kernels::avx2Table()}) {
        if (!table)
            continue;
        for (const auto &[m, k, n] : {std::tuple{41, 1100, 37}, std::tuple{6, 64, 50}, std::tuple{3, 24, 19}}) {
            std::vector<float> x(size_t(m) * k), bias(static_cast<size_t>(n)), scale(static_cast<size_t>(n));
            std::vector<int8_t> q(size_t(n) * k);
            for (auto &v : x) v = dist(rng);
            for (auto &v : bias) v = dist(rng);
            for (auto &v : scale) v = 0.01f + std::fabs(dist(rng)) / 100;
            for (auto &v : q) v = int8_t(weight(rng));
            const auto panels = kernels::toPanels(q.data(), n, k);
            const auto *w = reinterpret_cast<const int8_t *>(panels.data());
            std::vector<float> all(size_t(m) * n), alone(size_t(m) * n);
            // All rows at once, the outputs in two uneven parts.
            table->gemmInt8(x.data(), m, k, w, scale.data(), bias.data(), all.data(), n, 0, 21 % n);
            // The parts meet at 21 % n: columns 21 of 37, 21 of 50 and 2 of 19. Both calls write
            // to the same array with row stride n, each filling its own columns.
            table->gemmInt8(x.data(), m, k, w, scale.data(), bias.data(), all.data(), n, 21 % n, n);
            // Row i reads k inputs from i * k and writes n outputs at i * n, the layout of the
            // joint result, so the arrays compare directly.
            for (int i = 0; i < m; ++i)
                table->gemmInt8(x.data() + size_t(i) * k, 1, k, w, scale.data(), bias.data(), alone.data() + size_t(i) * n,
                                n, 0, n);
            // Exact equality is intended: a tolerance would hide a sum whose order or rounding
            // depends on the number of rows.
            QVERIFY2(all == alone, qPrintable(QStringLiteral("%1 m=%2 k=%3").arg(QLatin1String(table->name)).arg(m).arg(k)));
        }
    }
}

// Runs without a display, on a core application. The class is declared in a .cpp file, so its moc
// output has to be included below it.
QTEST_GUILESS_MAIN(TestTranslateDecoding)
#include "test_translate_decoding.moc"
