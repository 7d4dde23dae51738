/*
 * Turns a model folder into a ready TransformerModel: settings from config.json, one or two
 * vocabularies, and the named variables of model.bin checked and converted into matrices. The
 * order matters: the settings name the unknown token that the vocabularies need, the vocabulary
 * sizes fix the rows of the embeddings and projection, and the decoder embedding's columns fix the
 * width that the other shapes are checked against. One Loader serves both stacks, so names that
 * lead to the same variable share one Matrix. Input that fails a check ends the load, so callers
 * get a complete model or an exception. The byte counts at the end rely on that sharing and
 * compare matrix pointers.
 */
#include "translate/internal/transformer_model.h"

#include "translate/internal/kernels.h"
#include "translate/internal/model_file.h"
#include "translate/translate_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>

namespace translate {

// Writes cols floats to out, whichever form the weights are kept in. The caller must pass a valid
// r, as nothing checks it here.
void Matrix::row(int r, float *out) const
{
    if (quantized()) {
        // Within a panel the values of one row are kPanelRows apart, so only the index of column 0
        // is looked up and the loop strides from there.
        const int8_t *src = quantizedData() + kernels::panelIndex(r, 0, cols);
        const float s = rowScale[size_t(r)];
        for (int c = 0; c < cols; ++c)
            out[c] = float(src[int64_t(c) * kernels::kPanelRows]) * s;
    } else {
        std::copy_n(f.data() + int64_t(r) * cols, cols, out);
    }
}

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }

// Beyond any published Transformer (the largest have about 120 layers, 128 heads, a width of 20 480 and
// a feed-forward width of 73 728). Without bounds a small file could repeat one layer through aliases
// thousands of times, or claim a width whose built-in position table fills the memory.
constexpr int kMaxLayers = 128;
constexpr int kMaxHeads = 128;
constexpr int kMaxWidth = 32768;
constexpr int kMaxFeedForward = 131072;

// Takes a double so that file values and 64-bit dimensions can be checked before they are narrowed
// to int. Only the upper end is tested: zero and negative values pass and are left to the caller.
void bound(double value, int most, const QString &what)
{
    // Written as a negated <= so that NaN is refused too; value > most would let it through.
    if (!(value <= most))
        unsupported(QStringLiteral("%1 %2, beyond the %3 of any real model").arg(value).arg(what).arg(most));
}

[[noreturn]] void broken(const QString &what)
{
    throw TranslateError(QStringLiteral("broken model: ") + what);
}

// A NaN or infinite weight (an int8 scale of zero gives infinite ones) turns the scores into NaN and
// the translation into nothing: refused at load, in one pass over values already converted.
void requireFinite(const std::vector<float> &values, const std::string &name)
{
    if (!std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); }))
        broken(QStringLiteral("%1 holds NaN or infinite values").arg(qs(name)));
}

// Looks up variables by name and converts them, checking shapes on the way. It keeps a reference
// to the ModelFile, which must outlive it, and the cache is keyed by the address of the file's
// variables.
class Loader
{
public:
    explicit Loader(ModelFile &file) : m_file(file) {}

    std::shared_ptr<const Variable> optional(const std::string &name) const { return m_file.find(name); }

    std::shared_ptr<const Variable> required(const std::string &name) const
    {
        auto v = m_file.find(name);
        if (!v)
            unsupported(QStringLiteral("missing variable %1").arg(qs(name)));
        return v;
    }

    // A negative rows or cols accepts any size in that dimension. The feed-forward input uses
    // this, as its width is known only from the file.
    std::shared_ptr<const Matrix> matrix(const std::string &name, int rows, int cols)
    {
        const auto v = required(name);
        // Checked before the cache is consulted, so a matrix already converted under another name
        // must still fit the shape this caller expects.
        if (v->shape.size() != 2 || (rows >= 0 && v->shape[0] != rows) || (cols >= 0 && v->shape[1] != cols))
            unsupported(QStringLiteral("shape of %1").arg(qs(name)));
        auto &cached = m_matrices[v.get()];
        if (cached)
            return cached;
        auto m = std::make_shared<Matrix>();
        m->rows = int(v->shape[0]);
        m->cols = int(v->shape[1]);
        switch (v->dtype) {
        case DType::Int8: {
            // The stored scale is what the floats were multiplied by, so its inverse restores
            // them: with a scale of 64, a stored 32 reads as 32 / 64 = 0.5. The file may hold one
            // scale per row or a single one for the whole matrix.
            const auto scale = required(name + "_scale")->toFloat();
            if (scale.size() != size_t(m->rows) && scale.size() != 1)
                unsupported(QStringLiteral("shape of %1_scale").arg(qs(name)));
            const std::vector<char> rowMajor = m_file.takeData(name);
            m->q = kernels::toPanels(reinterpret_cast<const int8_t *>(rowMajor.data()), m->rows, m->cols);
            m->rowScale.resize(size_t(m->rows));
            // A single scale is spread over all rows here, so that Matrix::row can index rowScale
            // by row without a special case.
            for (int r = 0; r < m->rows; ++r)
                m->rowScale[size_t(r)] = 1.f / scale[scale.size() == 1 ? 0 : size_t(r)];
            break;
        }
        // Int16 weights become plain floats at once, so the matrix does not count as quantized:
        // with a scale of 1024, a stored 512 becomes 0.5. Only a single scale is accepted.
        case DType::Int16: {
            const auto scale = required(name + "_scale");
            if (!scale->isScalar())
                unsupported(QStringLiteral("shape of %1_scale").arg(qs(name)));
            const float inv = 1.f / float(scale->scalar());
            m->f = v->toFloat();
            for (auto &x : m->f)
                x *= inv;
            break;
        }
        case DType::Int32:
            unsupported(QStringLiteral("int32 weights in %1").arg(qs(name)));
        default:
            m->f = v->toFloat();
        }
        // One of the two vectors is empty unless the matrix is int8 or float alone would fill
        // both; an empty vector passes, so both can be checked for every type.
        requireFinite(m->f, name);
        requireFinite(m->rowScale, name);
        cached = m;
        return m;
    }

    // With mandatory false, a missing variable gives an empty vector, which is how an absent bias
    // is represented. A variable that exists must still have exactly size values.
    std::vector<float> vector(const std::string &name, int size, bool mandatory = true) const
    {
        const auto v = mandatory ? required(name) : optional(name);
        if (!v)
            return {};
        if (v->shape.size() != 1 || v->shape[0] != size)
            unsupported(QStringLiteral("shape of %1").arg(qs(name)));
        // Integer values would need a scale, and none is read for vectors.
        if (v->dtype == DType::Int8 || v->dtype == DType::Int16 || v->dtype == DType::Int32)
            unsupported(QStringLiteral("integer values in %1").arg(qs(name)));
        auto values = v->toFloat();
        requireFinite(values, name);
        return values;
    }

    Linear linear(const std::string &scope, int out, int in)
    {
        Linear l;
        l.weight = matrix(scope + "/weight", out, in);
        // The weight must be loaded first, since out() reads its rows. Passing out as -1 therefore
        // still ties the bias to the real size: a weight of 2048 x 512 needs a bias of 2048
        // values, if there is one.
        l.bias = vector(scope + "/bias", l.out(), false);
        return l;
    }

    // Gamma decides whether the norm exists: without it an optional norm comes back empty, with
    // present() false, and a mandatory one is refused. Gamma without beta is a normalization that
    // LayerNorm cannot express.
    LayerNorm norm(const std::string &scope, int d, bool mandatory) const
    {
        LayerNorm n;
        if (!mandatory && !optional(scope + "/gamma"))
            return n;
        n.gamma = vector(scope + "/gamma", d);
        if (!optional(scope + "/beta"))
            unsupported(QStringLiteral("RMS normalization in %1").arg(qs(scope)));
        n.beta = vector(scope + "/beta", d);
        return n;
    }

    double flag(const std::string &scope, const std::string &name, double fallback) const
    {
        auto v = optional(scope + "/" + name);
        // Files of a spec revision below 5 may hold the setting without a scope, in which case
        // encoder and decoder read the same value. The scoped name still wins.
        if (!v && m_file.specRevision < 5)
            v = optional(name);
        if (!v)
            return fallback;
        if (!v->isScalar())
            unsupported(QStringLiteral("%1/%2 is not a scalar").arg(qs(scope), qs(name)));
        return v->scalar();
    }

private:
    ModelFile &m_file;
    std::map<const Variable *, std::shared_ptr<const Matrix>> m_matrices;
};

// Refuses models that use features this code does not compute, since ignoring such variables would
// give wrong output without an error. Parts match anywhere in a name and whatever the value; flags
// must equal the last path component and are accepted when they are zero.
void refuseUnsupported(const ModelFile &file)
{
    // Any rotary_dim means rotary embeddings (0 rotates the whole head).
    static const char *const refusedParts[] = {"relative_position_keys", "relative_position_values",
                                               "relative_attention_bias", "relative_asymmetric", "linear_0_noact",
                                               "rotary_dim"};
    static const char *const refusedFlags[] = {"alibi", "multi_query", "multi_query_attention", "parallel_residual",
                                               "quantization_type"};
    for (const auto &[name, var] : file.variables()) {
        for (const char *part : refusedParts)
            if (name.find(part) != std::string::npos)
                unsupported(QStringLiteral("variable %1").arg(qs(name)));
        const auto slash = name.rfind('/');
        const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
        // isScalar() is tested first, so scalar() is not called on an array; the message then
        // shows 1 in its place.
        for (const char *f : refusedFlags)
            if (leaf == f && (!var->isScalar() || var->scalar() != 0))
                unsupported(QStringLiteral("%1 = %2").arg(qs(name)).arg(var->isScalar() ? var->scalar() : 1));
    }
}

// Row p encodes position p + 1, with sines in the first half of the columns and cosines in the
// second, not interleaved. For d = 4, h is 2 and row 0 is sin(1), sin(0.0001), cos(1),
// cos(0.0001), or about 0.841, 0.0001, 0.540, 1. With an odd d the last column stays zero.
std::vector<float> sinusoid(int rows, int d)
{
    std::vector<float> pe(size_t(rows) * d);
    const int h = d / 2;
    // The max keeps the divisor at 1 when d is 2, where h - 1 would be zero.
    const double inc = std::log(10000.0) / std::max(h - 1, 1);
    for (int p = 0; p < rows; ++p)
        for (int j = 0; j < h; ++j) {
            const double a = (p + 1) * std::exp(-j * inc);
            pe[size_t(p) * d + j] = float(std::sin(a));
            pe[size_t(p) * d + h + j] = float(std::cos(a));
        }
    return pe;
}

void loadStack(Loader &in, TransformerStack &stack, const std::string &scope, const std::string &embeddingName,
               int vocabSize, int d, bool decoder)
{
    stack.embeddings = in.matrix(embeddingName, vocabSize, d);
    const bool scale = in.flag(scope, "scale_embeddings", 1) != 0;
    // With the default setting and a width of 512 the factor is about 22.6.
    stack.embeddingScale = scale ? std::sqrt(float(d)) : 1.f;
    const std::string tableName = scope + "/position_encodings/encodings";
    if (auto table = in.optional(tableName)) {
        if (table->shape.size() != 2 || table->shape[1] != d)
            unsupported(QStringLiteral("shape of %1").arg(qs(tableName)));
        if (table->shape[0] == 0)
            broken(QStringLiteral("%1 has no rows").arg(qs(tableName)));
        stack.positions = table->toFloat();
        requireFinite(stack.positions, tableName);
        stack.positionRows = int(table->shape[0]);
    } else {
        stack.positionRows = 1024;
        stack.positions = sinusoid(stack.positionRows, d);
    }
    stack.embeddingNorm = in.norm(scope + "/layernorm_embedding", d, false);
    stack.finalNorm = in.norm(scope + "/layer_norm", d, false);
    const double heads = in.flag(scope, "num_heads", 8);
    // Must come before the conversion to int, which is undefined for a double outside the range of
    // int.
    bound(heads, kMaxHeads, QStringLiteral("heads"));
    stack.heads = int(heads);
    // The test for zero comes first because the remainder would divide by it. Heads split the
    // width evenly: 8 heads of 512 get 64 values each, while 7 are refused.
    if (stack.heads <= 0 || d % stack.heads != 0)
        unsupported(QStringLiteral("%1 heads for width %2").arg(stack.heads).arg(d));
    // The fallback is the head count itself, so a model without this setting passes.
    const double headsKv = in.flag(scope, "num_heads_kv", stack.heads);
    if (int(headsKv) != stack.heads)
        unsupported(QStringLiteral("num_heads_kv %1 with %2 heads").arg(headsKv).arg(stack.heads));
    stack.preNorm = in.flag(scope, "pre_norm", 1) != 0;
    const int act = int(in.flag(scope, "activation", 0));
    if (act < 0 || act > 6)
        unsupported(QStringLiteral("activation %1").arg(act));
    // The number from the file is cast directly, so the values of the Activation enum must stay as
    // they are and the range check must grow with it.
    stack.activation = Activation(act);

    // The file is not asked for a layer count: layers are read from 0 until the first one without
    // a self-attention input weight. Anything numbered after a gap is not loaded.
    for (int i = 0;; ++i) {
        const std::string l = scope + "/layer_" + std::to_string(i);
        if (!in.optional(l + "/self_attention/linear_0/weight"))
            break;
        // Reached only when one layer too many exists, so layer_0 to layer_127 are accepted and
        // layer_128 is refused.
        if (i == kMaxLayers)
            unsupported(QStringLiteral("more than %1 %2 layers, beyond any real model").arg(kMaxLayers).arg(qs(scope)));
        TransformerLayer layer;
        layer.selfNorm = in.norm(l + "/self_attention/layer_norm", d, true);
        // Queries, keys and values come from one product, hence 3 * d rows. Cross-attention has
        // its queries apart and 2 * d rows for keys and values, because those are computed from
        // the encoder output.
        layer.selfQkv = in.linear(l + "/self_attention/linear_0", 3 * d, d);
        layer.selfOut = in.linear(l + "/self_attention/linear_1", d, d);
        if (decoder) {
            layer.crossNorm = in.norm(l + "/attention/layer_norm", d, true);
            layer.crossQ = in.linear(l + "/attention/linear_0", d, d);
            layer.crossKv = in.linear(l + "/attention/linear_1", 2 * d, d);
            layer.crossOut = in.linear(l + "/attention/linear_2", d, d);
        }
        layer.ffnNorm = in.norm(l + "/ffn/layer_norm", d, true);
        layer.ffnIn = in.linear(l + "/ffn/linear_0", -1, d);
        bound(layer.ffnIn.out(), kMaxFeedForward, QStringLiteral("feed-forward width"));
        // The second matrix must take exactly the width that the first one produces.
        layer.ffnOut = in.linear(l + "/ffn/linear_1", d, layer.ffnIn.out());
        stack.layers.push_back(std::move(layer));
    }
    // Also guarantees at least one decoder layer, which the default alignment layer of -1 needs.
    if (stack.layers.empty())
        unsupported(QStringLiteral("no %1 layers").arg(qs(scope)));
}

// The order of names is the order of preference. The result is empty when none of them exists.
QString findFile(const QDir &dir, const QStringList &names)
{
    for (const auto &n : names)
        if (QFileInfo::exists(dir.filePath(n)))
            return dir.filePath(n);
    return {};
}

std::string textSetting(const QJsonObject &config, const char *key, const std::string &fallback)
{
    const auto v = config.value(QLatin1String(key));
    return v.isString() ? v.toString().toStdString() : fallback;
}

} // namespace

std::shared_ptr<const TransformerModel> TransformerModel::load(const QString &folder)
{
    const QDir dir(folder);
    auto model = std::make_shared<TransformerModel>();

    QFile configFile(dir.filePath(QStringLiteral("config.json")));
    if (!configFile.open(QIODevice::ReadOnly))
        throw TranslateError(QStringLiteral("cannot open %1: %2").arg(configFile.fileName(), configFile.errorString()));
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(configFile.readAll(), &error);
    // Covers both text that does not parse, which gives a null document, and valid JSON of another
    // kind, such as an array.
    if (!doc.isObject())
        throw TranslateError(QStringLiteral("%1 is not a JSON object: %2").arg(configFile.fileName(), error.errorString()));
    const QJsonObject config = doc.object();
    model->addSourceBos = config.value(QLatin1String("add_source_bos")).toBool(false);
    model->addSourceEos = config.value(QLatin1String("add_source_eos")).toBool(false);
    model->bosToken = textSetting(config, "bos_token", model->bosToken);
    model->eosToken = textSetting(config, "eos_token", model->eosToken);
    model->unkToken = textSetting(config, "unk_token", model->unkToken);
    // Falls back to the bos token just read, not to the default in the header, so it must follow
    // that line: a config that sets only bos_token to "</s>" also starts the decoder with "</s>".
    model->decoderStartToken = textSetting(config, "decoder_start_token", model->bosToken);
    const auto eps = config.value(QLatin1String("layer_norm_epsilon"));
    model->layerNormEpsilon = eps.isDouble() ? float(eps.toDouble()) : 1e-5f;

    const QString shared = findFile(dir, {QStringLiteral("shared_vocabulary.json"), QStringLiteral("shared_vocabulary.txt")});
    // A shared vocabulary takes precedence over separate files and is loaded once for each side.
    QString source = shared, target = shared;
    if (shared.isEmpty()) {
        source = findFile(dir, {QStringLiteral("source_vocabulary.json"), QStringLiteral("source_vocabulary.txt")});
        target = findFile(dir, {QStringLiteral("target_vocabulary.json"), QStringLiteral("target_vocabulary.txt")});
    }
    if (source.isEmpty() || target.isEmpty())
        throw TranslateError(QStringLiteral("no vocabulary in %1").arg(folder));
    model->sourceVocabulary = Vocabulary::load(source, model->unkToken);
    model->targetVocabulary = Vocabulary::load(target, model->unkToken);

    ModelFile file = ModelFile::read(dir.filePath(QStringLiteral("model.bin")));
    if (file.specName != "TransformerSpec")
        unsupported(QStringLiteral("spec %1").arg(qs(file.specName)));
    // Run before any weight is converted, so that a model of the wrong kind is refused early.
    refuseUnsupported(file);
    Loader in(file);

    const auto decoderEmbeddings = in.required("decoder/embeddings/weight");
    if (decoderEmbeddings->shape.size() != 2)
        unsupported(QStringLiteral("shape of decoder/embeddings/weight"));
    bound(double(decoderEmbeddings->shape[1]), kMaxWidth, QStringLiteral("width"));
    const int d = int(decoderEmbeddings->shape[1]);
    model->dModel = d;
    // A second source embedding means that each token carries extra features, while the encoder
    // stack holds just one embedding matrix.
    if (in.optional("encoder/embeddings_1/weight"))
        unsupported(QStringLiteral("source features"));
    const std::string encoderEmbeddings = in.optional("encoder/embeddings_0/weight") ? "encoder/embeddings_0/weight"
                                                                                    : "encoder/embeddings/weight";
    loadStack(in, model->encoder, "encoder", encoderEmbeddings, model->sourceVocabulary.size(), d, false);
    loadStack(in, model->decoder, "decoder", "decoder/embeddings/weight", model->targetVocabulary.size(), d, true);
    // One row per target vocabulary entry, giving one score for each.
    model->projection = in.linear("decoder/projection", model->targetVocabulary.size(), d);
    model->startFromZeroEmbedding = in.flag("decoder", "start_from_zero_embedding", 0) != 0;
    const int layers = int(model->decoder.layers.size());
    const int alignment = int(in.flag("decoder", "alignment_layer", -1));
    // Negative values count from the end: with 6 layers, -1 becomes 5, while -7 becomes -1 and is
    // refused below.
    model->alignmentLayer = alignment < 0 ? layers + alignment : alignment;
    if (model->alignmentLayer < 0 || model->alignmentLayer >= layers)
        unsupported(QStringLiteral("alignment layer %1").arg(alignment));
    model->alignmentHeads = int(in.flag("decoder", "alignment_heads", 1));
    // Unlike the layer, a head count out of range is not an error: 0, or 9 with 8 heads, becomes
    // 1.
    if (model->alignmentHeads < 1 || model->alignmentHeads > model->decoder.heads)
        model->alignmentHeads = 1;
    return model;
}

namespace {

// A missing weight counts as zero, which lets layerBytes handle encoder layers, whose
// cross-attention members are empty.
size_t linearBytes(const Linear &l) { return l.weight ? l.weight->bytes() + l.bias.size() * 4 : 0; }

size_t layerBytes(const TransformerLayer &l, bool withCrossKv)
{
    return linearBytes(l.selfQkv) + linearBytes(l.selfOut) + linearBytes(l.crossQ)
           + (withCrossKv ? linearBytes(l.crossKv) : 0) + linearBytes(l.crossOut) + linearBytes(l.ffnIn)
           + linearBytes(l.ffnOut);
}

} // namespace

// Counts embeddings, projection and layer matrices with their biases; norms and position tables
// are left out.
size_t TransformerModel::weightBytes() const
{
    size_t n = encoder.embeddings->bytes() + linearBytes(projection);
    if (decoder.embeddings != encoder.embeddings)
        n += decoder.embeddings->bytes();
    // A projection that shares the decoder embeddings was counted twice above, so its matrix is
    // taken off once and its bias stays. If encoder, decoder and projection share one matrix of 40
    // MB, the sum is 40 + 40 - 40 = 40 MB plus the bias.
    if (projection.weight == decoder.embeddings)
        n -= projection.weight->bytes();
    for (const auto &l : encoder.layers)
        n += layerBytes(l, true);
    for (const auto &l : decoder.layers)
        n += layerBytes(l, true);
    return n;
}

// Leaves out the cross-attention key and value weights, as these are applied once to the encoder
// output and not at each step. The projection counts in full even when it shares its matrix with
// the embeddings.
size_t TransformerModel::decoderStepBytes() const
{
    size_t n = linearBytes(projection);
    for (const auto &l : decoder.layers)
        n += layerBytes(l, false);
    return n;
}

} // namespace translate
