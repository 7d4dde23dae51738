// Speed of the translator on a random model of real size (d 512, 6+6 layers, 8 heads, ff 2048,
// 32 000 tokens, int8): ms per sentence at 1 and 8 threads one at a time and batched, peak memory,
// one decoder step against the time of streaming that step's weights once from memory, and a
// caption's tag list through the whole text layer against the engine alone, and reading a long chain
// of aliases against a short one.
#include "model_writer.h"

#include "translate/internal/kernels.h"
#include "translate/internal/model_file.h"
#include "translate/internal/thread_pool.h"
#include "translate/internal/tokenizer.h"
#include "translate/internal/transformer.h"
#include "translate/internal/translator.h"
#include "translate/translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

using namespace translate;

namespace {

constexpr int kSentences = 8;
constexpr int kSourceTokens = 25;
constexpr int kOutputTokens = 30;
constexpr int kStepRounds = 7;
constexpr int kRounds = 5;
constexpr int kCaptionTokens = 60;
constexpr int kCaptionOutputTokens = 80; // the model's positions: every translation runs to this length

// Tags of the kind found in image captions, for the tokenizer's training text and the caption.
const char *const kTags[] = {
    "1girl", "solo", "long hair", "looking at viewer", "smile", "short hair", "blue eyes", "brown hair",
    "black hair", "blonde hair", "red eyes", "green eyes", "simple background", "white background", "dress",
    "holding", "standing", "sitting", "outdoors", "indoors", "sky", "cloud", "tree", "flower", "upper body",
    "full body", "portrait", "close-up", "from side", "from behind", "hat", "jacket", "shirt", "skirt", "gloves",
    "jewelry", "earrings", "necklace", "glasses", "open mouth", "closed eyes", "blush", "day", "night", "water",
    "beach", "city", "street", "window", "chair", "table", "book", "cup", "sword", "armor", "wings", "tail",
    "animal ears", "cat", "dog", "bird", "horse", "red dress", "white shirt", "black jacket", "blue sky",
    "sunlight", "shadow", "depth of field", "blurry background", "realistic", "photorealistic", "detailed",
    "masterpiece", "best quality", "high resolution", "soft lighting", "dramatic lighting", "bokeh", "sunset",
    "snow", "rain", "forest", "mountain", "river", "building", "car", "ribbon", "bow", "boots", "scarf", "coat",
    "umbrella", "headphones", "smartphone", "braid", "ponytail", "twintails", "freckles", "makeup", "lipstick",
};

// Runs a and b alternately: the machine may be shared, so each round compares the two under the same
// load. Medians of each and of the rounds' ratios a / b.
struct Paired
{
    double a = 0;
    double b = 0;
    double ratio = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Paired alternate(int rounds, const std::function<double()> &a, const std::function<double()> &b)
{
    std::vector<double> as, bs, ratios;
    for (int r = 0; r < rounds; ++r) {
        as.push_back(a());
        bs.push_back(b());
        ratios.push_back(as.back() / bs.back());
    }
    return {median(as), median(bs), median(ratios)};
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const auto &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

std::vector<std::pair<const char *, size_t>> stepWeights(const TransformerModel &m)
{
    std::vector<std::pair<const char *, size_t>> buffers;
    auto add = [&](const Linear &l) {
        const Matrix &w = *l.weight;
        if (w.quantized())
            buffers.emplace_back(reinterpret_cast<const char *>(w.q.data()), w.q.size());
        else
            buffers.emplace_back(reinterpret_cast<const char *>(w.f.data()), w.f.size() * 4);
    };
    for (const auto &l : m.decoder.layers)
        for (const Linear *lin : {&l.selfQkv, &l.selfOut, &l.crossQ, &l.crossOut, &l.ffnIn, &l.ffnOut})
            add(*lin);
    add(m.projection);
    return buffers;
}

// Reads every byte once, split over the pool like the kernels split their rows.
double streamMs(const std::vector<std::pair<const char *, size_t>> &buffers, ThreadPool &pool, int repeats)
{
    std::atomic<uint64_t> sink{0};
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < repeats; ++r)
        for (const auto &[data, size] : buffers) {
            const int blocks = int(size / 4096);
            pool.parallelFor(blocks, 8, [&, data = data](int b0, int b1) {
                uint64_t acc = 0;
                const char *p = data + size_t(b0) * 4096, *end = data + size_t(b1) * 4096;
                for (; p < end; p += 8) {
                    uint64_t v;
                    std::memcpy(&v, p, 8);
                    acc += v;
                }
                sink += acc;
            });
        }
    return double(t.nsecsElapsed()) / 1e6 / repeats;
}

// Steps 15 to 34 of a beam-4 decoding of `source`.
double stepMs(const TransformerModel &m, ThreadPool &pool, const std::vector<int> &source, int repeats)
{
    TransformerDecoding decoding(m, pool, {source});
    const std::vector<int> noneDisabled(4, -1);
    std::vector<float> logProbs;
    decoding.step({1}, {-1}, 0, logProbs, nullptr);
    decoding.select({0, 0, 0, 0});
    for (int p = 1; p < 15; ++p) {
        decoding.step({5, 6, 7, 8}, noneDisabled, p, logProbs, nullptr);
        decoding.select({0, 1, 2, 3});
    }
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < repeats; ++r) {
        decoding.step({5, 6, 7, 8}, noneDisabled, 15 + r, logProbs, nullptr);
        decoding.select({0, 1, 2, 3});
    }
    return double(t.nsecsElapsed()) / 1e6 / repeats;
}

// A caption's tag list (one sentence of kCaptionTokens tokens) through Translation::translate, which
// tokenizes, splits and decodes, against the engine alone on the same tokens, at 8 threads. Each round
// takes another tag list, so that the translation's cache does not answer.
void captionCase(const QString &package)
{
    const auto pool = std::make_shared<ThreadPool>(8);
    const auto tokenizer = loadPackageTokenizer(package, QStringLiteral("en"), QStringLiteral("zh"));
    std::vector<QString> captions;
    std::vector<std::vector<std::string>> tokens;
    for (int round = 0; round < kStepRounds; ++round) {
        QStringList tags;
        std::vector<std::string> t;
        for (size_t i = 0; int(t.size()) < kCaptionTokens; ++i) {
            tags << QString::fromLatin1(kTags[(size_t(round) + i * 7) % std::size(kTags)]);
            t = tokenizer->encode(tags.join(QStringLiteral(", ")));
        }
        captions.push_back(tags.join(QStringLiteral(", ")));
        tokens.push_back(std::move(t));
    }
    Translation translation(package, QStringLiteral("en"), QStringLiteral("zh"), {}, pool);
    Translator engine(TransformerModel::load(QDir(package).filePath(QStringLiteral("model"))), *pool);
    translation.translate(QString::fromLatin1(kTags[0])); // warm-up
    engine.translate({tokens[0]}, {});

    size_t round = 0;
    const auto whole = [&] {
        QElapsedTimer t;
        t.start();
        translation.translate(captions[round]);
        return msSince(t);
    };
    const auto alone = [&] {
        QElapsedTimer t;
        t.start();
        engine.translate({tokens[round++]}, {});
        return msSince(t);
    };
    const Paired p = alternate(kStepRounds, whole, alone);
    std::printf("caption of %d tokens, %d output tokens, 8 threads: %.1f ms through Translation::translate, "
                "%.1f ms the engine alone; text layer overhead %.1f %% (median of %d rounds; goal under 10 %%)\n",
                int(tokens[0].size()), kCaptionOutputTokens, p.a, p.b, (p.ratio - 1) * 100, kStepRounds);
}

// Reading a model.bin whose aliases form one chain listed from its far end, at two lengths: a reader
// linear in the aliases takes ten times as long for ten times the chain.
void aliasCase()
{
    QTemporaryDir dir;
    double ms[2] = {};
    const int lengths[2] = {2000, 20000};
    for (int c = 0; c < 2; ++c) {
        ModelOptions o;
        for (int i = 0; i < lengths[c]; ++i)
            o.extraAliases.emplace_back("chain/" + std::to_string(i), i + 1 < lengths[c] ? "chain/" + std::to_string(i + 1)
                                                                                      : "decoder/projection/weight");
        const QString folder = QDir(dir.path()).filePath(QString::number(c));
        writeModel(folder, o);
        std::vector<double> rounds;
        for (int r = 0; r < 3; ++r) {
            QElapsedTimer t;
            t.start();
            ModelFile::read(QDir(folder).filePath(QStringLiteral("model.bin")));
            rounds.push_back(msSince(t));
        }
        ms[c] = median(rounds);
    }
    std::printf("model.bin with an alias chain of %d: %.1f ms to read, of %d: %.1f ms; ratio %.1f (linear: about %d)\n",
                lengths[0], ms[0], lengths[1], ms[1], ms[1] / ms[0], lengths[1] / lengths[0]);
}

int measure(const QString &package)
{
    const long before = peakKilobytes();
    const auto model = TransformerModel::load(QDir(package).filePath(QStringLiteral("model")));
    const long loaded = peakKilobytes();
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> token(3, model->sourceVocabulary.size() - 1);
    std::vector<std::vector<std::string>> sentences(kSentences);
    std::vector<std::vector<int>> ids(kSentences);
    for (int s = 0; s < kSentences; ++s)
        for (int i = 0; i < kSourceTokens; ++i) {
            const int id = token(rng);
            ids[size_t(s)].push_back(id);
            sentences[size_t(s)].push_back(model->sourceVocabulary.token(id));
        }
    DecodeOptions options;
    options.maxLength = kOutputTokens;

    std::printf("kernels: %s; weights %.1f MB int8, one decoder step reads %.1f MB\n", kernels::active().name,
                model->weightBytes() / 1e6, model->decoderStepBytes() / 1e6);
    std::vector<std::pair<int, double>> gains;
    for (int threads : {1, 8}) {
        ThreadPool pool(threads);
        Translator translator(model, pool);
        translator.translate({sentences[0]}, options); // warm-up
        size_t outputTokens = 0;
        const auto single = [&] {
            QElapsedTimer t;
            t.start();
            outputTokens = 0;
            for (const auto &s : sentences)
                outputTokens += translator.translate({s}, options).front().tokens.size();
            return msSince(t) / kSentences;
        };
        const auto batched = [&] {
            QElapsedTimer t;
            t.start();
            translator.translate(sentences, options);
            return msSince(t) / kSentences;
        };
        const Paired perSentence = alternate(kRounds, single, batched);
        constexpr int kRepeats = 20;
        const auto buffers = stepWeights(*model);
        const Paired step = alternate(kStepRounds, [&] { return stepMs(*model, pool, ids[0], kRepeats); },
                                      [&] { return streamMs(buffers, pool, kRepeats); });
        std::printf("%d thread(s): %.1f ms per sentence one at a time (%.1f output tokens), %.1f ms batched by %d; "
                    "decoder step (beam 4) %.3f ms, streaming its weights %.3f ms, ratio %.2f (median of %d rounds)\n",
                    threads, perSentence.a, double(outputTokens) / kSentences, perSentence.b, kSentences, step.a,
                    step.b, step.ratio, kStepRounds);
        gains.emplace_back(threads, perSentence.ratio);
    }
    for (const auto &[threads, gain] : gains)
        std::printf("%d thread(s): batched by %d %.2fx faster per sentence than one at a time "
                    "(median of %d rounds; goal at least 2.5x)\n", threads, kSentences, gain, kRounds);
    std::printf("peak memory %.1f MB (%.1f MB before loading, %.1f MB after loading)\n", peakKilobytes() / 1024.0,
                before / 1024.0, loaded / 1024.0);
    captionCase(package);
    aliasCase();
    return 0;
}

// A SentencePiece model trained on tag lists, as the translation packages carry; its pieces are the
// model's first tokens.
QStringList trainTokenizer(const QString &folder)
{
    QFile corpus(QDir(folder).filePath(QStringLiteral("corpus.txt")));
    if (!corpus.open(QIODevice::WriteOnly))
        return {};
    std::mt19937 rng(5);
    std::uniform_int_distribution<size_t> pick(0, std::size(kTags) - 1);
    for (int line = 0; line < 2000; ++line) {
        QByteArrayList tags;
        for (int i = 0; i < 12; ++i)
            tags << kTags[pick(rng)];
        corpus.write(tags.join(", ") + '\n');
    }
    corpus.close();
    QProcess train;
    train.start(QStringLiteral(SPM_TRAIN),
                {QStringLiteral("--input=") + corpus.fileName(),
                 QStringLiteral("--model_prefix=") + QDir(folder).filePath(QStringLiteral("sentencepiece")),
                 QStringLiteral("--vocab_size=400"), QStringLiteral("--character_coverage=1.0"),
                 QStringLiteral("--hard_vocab_limit=false"), QStringLiteral("--minloglevel=2")});
    if (!train.waitForFinished(120000) || train.exitCode() != 0)
        return {};
    QFile vocab(QDir(folder).filePath(QStringLiteral("sentencepiece.vocab")));
    QStringList pieces;
    if (vocab.open(QIODevice::ReadOnly))
        for (const auto &line : vocab.readAll().split('\n'))
            if (!line.isEmpty())
                pieces << QString::fromUtf8(line.split('\t').first());
    return pieces;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--run") == 0)
        return measure(QString::fromLocal8Bit(argv[2]));

    // A package (model and tokenizer) is written here and measured in a child process, so that the peak
    // memory is the engine's.
    QTemporaryDir dir;
    const QStringList pieces = trainTokenizer(dir.path());
    if (pieces.size() < 3 || pieces.mid(0, 3) != QStringList{"<unk>", "<s>", "</s>"}) {
        std::fprintf(stderr, "training the tokenizer failed\n");
        return 1;
    }
    ModelOptions o = realSizeModel();
    o.tied = true;
    o.eosBias = -100.f; // every output runs to the full length
    o.table = ModelOptions::Table::Random;
    o.tableRows = kCaptionOutputTokens;
    o.tokens.clear();
    for (const auto &p : pieces)
        o.tokens.push_back(p.toStdString());
    for (int i = int(o.tokens.size()); i < 32000; ++i)
        o.tokens.push_back(QByteArray("t").append(QByteArray::number(i)).toStdString());
    writeModel(QDir(dir.path()).filePath(QStringLiteral("model")), o);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), dir.path()});
    child.waitForFinished(-1);
    return child.exitCode();
}
