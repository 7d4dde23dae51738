// Speed of the translator on a random model of real size (d 512, 6+6 layers, 8 heads, ff 2048,
// 32 000 tokens, int8): ms per sentence at 1 and 8 threads, peak memory, and one decoder step
// against the time of streaming that step's weights once from memory.
#include "model_writer.h"

#include "internal/kernels.h"
#include "internal/thread_pool.h"
#include "internal/transformer.h"
#include "internal/translator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

using namespace translate;

namespace {

constexpr int kSentences = 8;
constexpr int kSourceTokens = 25;
constexpr int kOutputTokens = 30;
constexpr int kStepRounds = 7;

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

// Decoder steps alternating with the weight stream: the machine may be shared, so each round compares
// the two under the same load, and the round with the median ratio is reported.
struct StepAndStream
{
    double stepMs = 0;
    double streamMs = 0;
};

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

StepAndStream stepAgainstStream(const TransformerModel &m, ThreadPool &pool, const std::vector<int> &source)
{
    constexpr int kRepeats = 20;
    const auto buffers = stepWeights(m);
    std::vector<StepAndStream> rounds;
    for (int r = 0; r < kStepRounds; ++r)
        rounds.push_back({stepMs(m, pool, source, kRepeats), streamMs(buffers, pool, kRepeats)});
    std::sort(rounds.begin(), rounds.end(), [](const StepAndStream &a, const StepAndStream &b) {
        return a.stepMs / a.streamMs < b.stepMs / b.streamMs;
    });
    return rounds[rounds.size() / 2];
}

int measure(const QString &folder)
{
    const long before = peakKilobytes();
    const auto model = TransformerModel::load(folder);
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
    for (int threads : {1, 8}) {
        ThreadPool pool(threads);
        Translator translator(model, pool);
        translator.translate({sentences[0]}, options); // warm-up
        QElapsedTimer t;
        t.start();
        size_t outputTokens = 0;
        for (const auto &s : sentences)
            outputTokens += translator.translate({s}, options).front().tokens.size();
        const double single = double(t.nsecsElapsed()) / 1e6 / kSentences;
        t.restart();
        translator.translate(sentences, options);
        const double batched = double(t.nsecsElapsed()) / 1e6 / kSentences;
        const auto [step, stream] = stepAgainstStream(*model, pool, ids[0]);
        std::printf("%d thread(s): %.1f ms per sentence one at a time (%.1f output tokens), %.1f ms batched by %d; "
                    "decoder step (beam 4) %.3f ms, streaming its weights %.3f ms, ratio %.2f (median of %d rounds)\n",
                    threads, single, double(outputTokens) / kSentences, batched, kSentences, step, stream,
                    step / stream, kStepRounds);
    }
    std::printf("peak memory %.1f MB (%.1f MB before loading, %.1f MB after loading)\n", peakKilobytes() / 1024.0,
                before / 1024.0, loaded / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--run") == 0)
        return measure(QString::fromLocal8Bit(argv[2]));

    // The model is written here and measured in a child process, so that the peak memory is the engine's.
    QTemporaryDir dir;
    ModelOptions o;
    o.d = 512;
    o.heads = 8;
    o.ff = 2048;
    o.encoderLayers = 6;
    o.decoderLayers = 6;
    o.dtype = 1;
    o.tied = true;
    o.eosBias = -100.f; // every output runs to the full length
    o.tokens = {"<unk>", "<s>", "</s>"};
    for (int i = 3; i < 32000; ++i)
        o.tokens.push_back(QByteArray("t").append(QByteArray::number(i)).toStdString());
    writeModel(dir.path(), o);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), dir.path()});
    child.waitForFinished(-1);
    return child.exitCode();
}
