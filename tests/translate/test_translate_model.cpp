/*
 * Tests how model folders are loaded, which variants are accepted and which are refused. The tests
 * describe a folder with ModelOptions, have writeModel produce it in a temporary directory, and
 * read it back with TransformerModel::load or, for variable names alone, ModelFile::read. Accepted
 * models are checked field by field against the options that produced them. Refusals arrive as a
 * TranslateError whose text must contain an expected phrase, so rewording a message in the loader
 * can fail these tests.
 */
#include "model_writer.h"

#include "translate/internal/model_file.h"
#include "translate/internal/transformer_model.h"
#include "translate/translate_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace translate;

// Needed before the options can be used as a test data column.
Q_DECLARE_METATYPE(ModelOptions)

class TestTranslateModel : public QObject
{
    Q_OBJECT

private slots:
    void loadsVariants_data();
    void loadsVariants();
    void refuses_data();
    void refuses();
    void resolvesChainedAliases();
    void readsTextVocabularyAndAppendsUnk();
};

// weightType is 1 where the projection weight must remain quantized after loading. That holds for
// int8 alone; the float16, int16 and bfloat16 rows expect 0, a weight that is no longer quantized.
void TestTranslateModel::loadsVariants_data()
{
    QTest::addColumn<ModelOptions>("options");
    QTest::addColumn<int>("weightType");

    ModelOptions marian;
    marian.preNorm = false;
    marian.activation = 2;
    marian.startFromZero = true;
    marian.table = ModelOptions::Table::Random;
    marian.tokens = {"</s>", "<unk>", "a", "b", "c", "d"};
    marian.tied = true;
    marian.dtype = 4;
    QTest::newRow("marian float16 tied") << marian << 0;

    ModelOptions onmt;
    onmt.table = ModelOptions::Table::Interleaved;
    onmt.dtype = 1;
    onmt.equalNorms = true;
    QTest::newRow("opennmt int8 equal norms") << onmt << 1;

    ModelOptions int16;
    int16.dtype = 2;
    int16.separateVocabularies = true;
    int16.scopedFlags = false;
    QTest::newRow("int16 unscoped flags") << int16 << 0;

    ModelOptions bf16;
    bf16.dtype = 5;
    bf16.nullEpsilon = true;
    QTest::newRow("bfloat16") << bf16 << 0;
}

void TestTranslateModel::loadsVariants()
{
    QFETCH(ModelOptions, options);
    QFETCH(int, weightType);
    QTemporaryDir dir;
    writeModel(dir.path(), options);
    const auto model = TransformerModel::load(dir.path());

    QCOMPARE(model->dModel, options.d);
    QCOMPARE(int(model->encoder.layers.size()), options.encoderLayers);
    QCOMPARE(int(model->decoder.layers.size()), options.decoderLayers);
    QCOMPARE(model->decoder.heads, options.heads);
    QCOMPARE(model->encoder.preNorm, options.preNorm);
    QCOMPARE(int(model->decoder.activation), options.activation);
    // The norm after the last layer exists only in the pre-norm layout; the post-norm marian row
    // must load without it.
    QCOMPARE(model->encoder.finalNorm.present(), options.preNorm);
    QCOMPARE(model->startFromZeroEmbedding, options.startFromZero);
    // The last decoder layer, counted from zero: 1 for the two layers used here.
    QCOMPARE(model->alignmentLayer, options.decoderLayers - 1);
    QCOMPARE(model->projection.weight->quantized(), weightType == 1);
    // A null epsilon in the configuration has to fall back to 1e-5; the other rows expect 1e-6.
    QCOMPARE(model->layerNormEpsilon, options.nullEpsilon ? 1e-5f : 1e-6f);
    if (options.tied) {
        // These compare the handles and not the numbers behind them, so tied weights must be one
        // shared object, and equal copies would fail.
        QCOMPARE(model->projection.weight, model->decoder.embeddings);
        QCOMPARE(model->encoder.embeddings, model->decoder.embeddings);
    }
    const bool stored = options.table != ModelOptions::Table::Builtin;
    // A stored table brings its own row count, 64 by default; the built-in one is expected to have
    // 1024 rows.
    QCOMPARE(model->decoder.positionRows, stored ? options.tableRows : 1024);
    // A start token missing from the vocabulary becomes unk.
    const int start = model->targetVocabulary.id(model->decoderStartToken);
    // Of the rows above, just marian lacks "<s>", so its start token is the one that must resolve
    // to the unknown id.
    const bool hasStart = std::find(options.tokens.begin(), options.tokens.end(), "<s>") != options.tokens.end();
    QCOMPARE(start == model->targetVocabulary.unkId(), !hasStart);
}

void TestTranslateModel::refuses_data()
{
    QTest::addColumn<ModelOptions>("options");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<QString>("expected");

    // The base model is int8 so that the weights have scale variables, which the "missing scale"
    // row depends on. Each row then changes one thing.
    auto row = [](const char *name, auto change, const char *expected, bool truncate = false) {
        ModelOptions o;
        o.dtype = 1;
        change(o);
        QTest::newRow(name) << o << truncate << QString::fromLatin1(expected);
    };
    row("truncated", [](ModelOptions &) {}, "truncated", true);
    row("wrong num_bytes", [](ModelOptions &o) { o.wrongByteCount = true; }, "does not match its shape");
    row("version 7", [](ModelOptions &o) { o.binaryVersion = 7; }, "unsupported model: model.bin version 7");
    row("dtype 9", [](ModelOptions &o) { o.forcedDtypeCode = 9; }, "unsupported model: data type 9");
    row("missing scale", [](ModelOptions &o) { o.dropVariable = "decoder/layer_0/ffn/linear_0/weight_scale"; },
        "unsupported model: missing variable decoder/layer_0/ffn/linear_0/weight_scale");
    row("alibi", [](ModelOptions &o) { o.extraFlags["decoder/alibi"] = 1; }, "unsupported model: decoder/alibi");
    row("multi query", [](ModelOptions &o) { o.extraFlags["decoder/multi_query_attention"] = 1; },
        "unsupported model: decoder/multi_query_attention");
    row("num_heads_kv", [](ModelOptions &o) { o.extraFlags["decoder/num_heads_kv"] = 1; },
        "unsupported model: num_heads_kv");
    row("parallel residual", [](ModelOptions &o) { o.extraFlags["encoder/parallel_residual"] = 1; },
        "unsupported model: encoder/parallel_residual");
    // The value is 0 here, yet the model must be refused: the presence of this variable counts,
    // not what it holds.
    row("rotary", [](ModelOptions &o) { o.extraFlags["decoder/layer_0/self_attention/rotary_dim"] = 0; },
        "unsupported model: variable decoder/layer_0/self_attention/rotary_dim");
    row("quantization type", [](ModelOptions &o) { o.extraFlags["decoder/quantization_type"] = 2; },
        "unsupported model: decoder/quantization_type");
    row("relative positions",
        [](ModelOptions &o) { o.extraVectors = {"encoder/layer_0/self_attention/relative_position_keys"}; },
        "unsupported model: variable encoder/layer_0/self_attention/relative_position_keys");
    row("glu", [](ModelOptions &o) { o.extraVectors = {"decoder/layer_1/ffn/linear_0_noact/bias"}; },
        "unsupported model: variable decoder/layer_1/ffn/linear_0_noact/bias");
    // A layer norm with its gamma but no beta is taken for RMS normalization, so leaving out one
    // variable is enough to trigger this refusal.
    row("rms norm", [](ModelOptions &o) { o.dropVariable = "encoder/layer_1/ffn/layer_norm/beta"; },
        "unsupported model: RMS normalization");
    // Following x/a leads to x/b, x/c and back to x/a without meeting a stored variable, so the
    // reader has to notice the loop instead of running on.
    row("alias cycle", [](ModelOptions &o) { o.extraAliases = {{"x/a", "x/b"}, {"x/b", "x/c"}, {"x/c", "x/a"}}; },
        "alias x/a has no target");
    // The broken link is x/b, but the message must name x/a, the first listed alias that cannot be
    // resolved.
    row("alias without target", [](ModelOptions &o) { o.extraAliases = {{"x/a", "x/b"}, {"x/b", "nowhere"}}; },
        "alias x/a has no target");
    // One layer above the limit of 128.
    row("more layers than any real model", [](ModelOptions &o) { o.decoderLayers = 129; },
        "unsupported model: more than 128 decoder layers");
}

void TestTranslateModel::refuses()
{
    QFETCH(ModelOptions, options);
    QFETCH(bool, truncate);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    writeModel(dir.path(), options);
    if (truncate) {
        QFile f(dir.filePath(QStringLiteral("model.bin")));
        // Cutting the last 7 bytes leaves the start of the file intact, so the reader gets past
        // the header and runs out of data later.
        QVERIFY(f.resize(f.size() - 7));
    }
    // Only a TranslateError counts as a refusal. A model that loads reaches QFAIL, and an
    // exception of another type is not caught here.
    try {
        TransformerModel::load(dir.path());
        QFAIL("the model was accepted");
    } catch (const TranslateError &e) {
        QVERIFY2(e.text().contains(expected), qPrintable(e.text()));
    }
}

void TestTranslateModel::resolvesChainedAliases()
{
    // With equal norms and tied weights the writer stores each distinct value once; every name resolves.
    ModelOptions o;
    o.dtype = 1;
    o.equalNorms = true;
    o.tied = true;
    QTemporaryDir dir;
    writeModel(dir.path(), o);
    const auto file = ModelFile::read(dir.filePath(QStringLiteral("model.bin")));
    const auto gamma = file.find("decoder/layer_1/ffn/layer_norm/gamma");
    // Checked before the comparisons, because two names that both fail to resolve would compare as
    // equal.
    QVERIFY(gamma);
    QCOMPARE(gamma, file.find("encoder/layer_0/self_attention/layer_norm/gamma"));
    // Tying covers the scales as well as the weights, since an int8 weight cannot be read without
    // its scale.
    QCOMPARE(file.find("decoder/projection/weight_scale"), file.find("decoder/embeddings/weight_scale"));
    QCOMPARE(file.find("encoder/embeddings_0/weight"), file.find("decoder/embeddings/weight"));

    // A chain of aliases listed from its far end, each naming the next; the last names a weight, whose
    // scale comes along.
    constexpr int kChain = 50;
    // Gives chain/0 -> chain/1 and so on up to chain/49 -> decoder/projection/weight. When chain/0
    // is read its target is not known yet, so a single pass in file order would not resolve it.
    for (int i = 0; i < kChain; ++i)
        o.extraAliases.emplace_back("chain/" + std::to_string(i),
                                    i + 1 < kChain ? "chain/" + std::to_string(i + 1) : "decoder/projection/weight");
    writeModel(dir.path(), o);
    const auto chained = ModelFile::read(dir.filePath(QStringLiteral("model.bin")));
    QVERIFY(chained.find("decoder/projection/weight"));
    for (int i = 0; i < kChain; ++i) {
        QCOMPARE(chained.find("chain/" + std::to_string(i)), chained.find("decoder/projection/weight"));
        // No alias was listed for the "_scale" names; they must follow from the alias of the
        // weight itself.
        QCOMPARE(chained.find("chain/" + std::to_string(i) + "_scale"), chained.find("decoder/projection/weight_scale"));
    }
}

void TestTranslateModel::readsTextVocabularyAndAppendsUnk()
{
    ModelOptions o;
    o.jsonVocabulary = false;
    // Five tokens without "<unk>": the loader adds it as a sixth, while the embeddings keep five
    // rows.
    o.tokens = {"<s>", "</s>", "a", "b", "c"};
    QTemporaryDir dir;
    writeModel(dir.path(), o);
    // The embeddings have five rows but the vocabulary gains "<unk>": refused, not read out of bounds.
    try {
        TransformerModel::load(dir.path());
        QFAIL("accepted");
    } catch (const TranslateError &e) {
        QVERIFY2(e.text().contains(QLatin1String("shape of")), qPrintable(e.text()));
    }
    // With "<unk>" listed, rows and tokens agree at six. The size check shows that it is not added
    // a second time, and the unknown word "zzz" maps to its index, 5.
    o.tokens.push_back("<unk>");
    writeModel(dir.path(), o);
    const auto model = TransformerModel::load(dir.path());
    QCOMPARE(model->targetVocabulary.size(), 6);
    QCOMPARE(model->targetVocabulary.id("zzz"), 5);
}

QTEST_GUILESS_MAIN(TestTranslateModel)
#include "test_translate_model.moc"
