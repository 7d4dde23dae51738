/*
 * Generates a complete transformer model folder on disk from a ModelOptions value: a binary weight
 * file, a config.json and one or two vocabulary files. writeModel drives the work, passing random
 * weights to a Builder, which encodes each one for the chosen dtype and collects it by name.
 * Nothing reaches the disk until serialize turns the collected maps into one byte stream. Every
 * random value comes from one seeded generator, so the order of the Builder calls is part of the
 * result: moving, adding or removing a draw changes all weights drawn after it.
 */
#include "model_writer.h"

#include <QDir>
#include <QFile>
#include <QFloat16>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// One encoded variable. An empty shape marks a scalar, which serialize exempts from sharing; dtype
// 0 is what floatsRaw leaves for plain 32-bit floats.
struct Stored
{
    uint8_t dtype = 0;
    std::vector<uint32_t> shape;
    QByteArray bytes;
};

// Copies the value's in-memory bytes, so numbers land in the host's byte order and T has to be
// trivially copyable.
template<typename T> void append(QByteArray &out, T v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof(T));
}

// The 16-bit length counts the closing zero byte: "abc" is written as 4, then a, b, c, 0.
void appendString(QByteArray &out, const std::string &s)
{
    append<uint16_t>(out, uint16_t(s.size() + 1));
    out.append(s.data(), qsizetype(s.size()));
    out.append('\0');
}

class Builder
{
public:
    explicit Builder(const ModelOptions &o) : m_o(o), m_rng(o.seed) {}

    std::vector<float> random(size_t n, float amplitude)
    {
        std::uniform_real_distribution<float> dist(-amplitude, amplitude);
        std::vector<float> v(n);
        for (auto &x : v)
            x = dist(m_rng);
        return v;
    }

    // Only weights are quantized for dtype 1 and 2; biases and norms then fall through to
    // floatsRaw. Dtype 4 and 5 convert everything passed here, weight or not.
    void floats(const std::string &name, std::vector<uint32_t> shape, const std::vector<float> &values,
                bool weight)
    {
        Stored s;
        s.shape = std::move(shape);
        const int dtype = m_o.dtype;
        if (weight && dtype == 1) {
            // The 8-bit form needs a two-dimensional shape, because each row gets its own scale.
            const uint32_t rows = s.shape[0], cols = s.shape[1];
            std::vector<float> scale(rows);
            s.dtype = 1;
            for (uint32_t r = 0; r < rows; ++r) {
                float mx = 0.f;
                for (uint32_t c = 0; c < cols; ++c)
                    mx = std::max(mx, std::fabs(values[r * cols + c]));
                // Maps the row's largest magnitude to 127. A row of 0.5 and -0.25 gets scale 254
                // and is stored as 127 and -64 (-63.5 rounded away from zero). A reader divides by
                // the scale to get the value back.
                scale[r] = 127.f / mx;
                for (uint32_t c = 0; c < cols; ++c)
                    append<int8_t>(s.bytes, int8_t(std::lround(values[r * cols + c] * scale[r])));
            }
            m_vars[name] = s;
            // The scales go through floatsRaw, so they stay 32-bit floats and can be targeted by
            // fill or noRows under the suffixed name.
            floatsRaw(name + "_scale", {rows}, scale);
        } else if (weight && dtype == 2) {
            float mx = 0.f;
            for (float v : values)
                mx = std::max(mx, std::fabs(v));
            // One scale for the whole matrix, stored as a scalar. With a largest magnitude of 0.5
            // the scale is 64000, and 0.25 becomes 16000.
            const float scale = 32000.f / mx;
            s.dtype = 2;
            for (float v : values)
                append<int16_t>(s.bytes, int16_t(std::lround(v * scale)));
            m_vars[name] = s;
            floatsRaw(name + "_scale", {}, {scale});
        } else if (dtype == 4 || dtype == 5) {
            s.dtype = uint8_t(dtype);
            for (float v : values) {
                if (dtype == 4) {
                    append<qfloat16>(s.bytes, qfloat16(v));
                } else {
                    uint32_t bits;
                    std::memcpy(&bits, &v, 4);
                    // Keeps the upper half of the float. Adding 0x8000 first rounds to nearest
                    // instead of truncating: 0x3F80C000 becomes 0x3F81, not 0x3F80.
                    append<uint16_t>(s.bytes, uint16_t((bits + 0x8000u) >> 16));
                }
            }
            m_vars[name] = s;
        } else {
            floatsRaw(name, s.shape, values);
        }
    }

    void floatsRaw(const std::string &name, std::vector<uint32_t> shape, const std::vector<float> &values)
    {
        Stored s;
        s.shape = std::move(shape);
        // The first dimension becomes 0 and no bytes are added, so shape and byte count still
        // agree.
        if (name == m_o.noRows) {
            s.shape[0] = 0;
        } else {
            // A fill entry replaces every value but keeps the count. It is looked up only here, so
            // it has no effect on a tensor stored in another dtype.
            const auto fill = m_o.fill.find(name);
            for (float v : values)
                append<float>(s.bytes, fill == m_o.fill.end() ? v : fill->second);
        }
        m_vars[name] = s;
    }

    // Dtype 1 keeps one byte, so the value must fit -128 to 127; any other code is written as four
    // bytes.
    void scalar(const std::string &name, int value, uint8_t dtype = 1)
    {
        Stored s;
        s.dtype = dtype;
        if (dtype == 1)
            append<int8_t>(s.bytes, int8_t(value));
        else
            append<int32_t>(s.bytes, value);
        m_scalars[name] = s;
    }

    void linear(const std::string &scope, uint32_t out, uint32_t in)
    {
        // The amplitude shrinks with the square root of the input width, so output sizes stay
        // similar for any width: in = 4 gives 0.75, in = 100 gives 0.15.
        floats(scope + "/weight", {out, in}, random(size_t(out) * in, 1.5f / std::sqrt(float(in))), true);
        floats(scope + "/bias", {out}, random(out, 0.1f), false);
    }

    void norm(const std::string &scope)
    {
        const auto d = uint32_t(m_o.d);
        // This branch draws nothing from the generator, and its identical tensors are later merged
        // into aliases by serialize.
        if (m_o.equalNorms) {
            floats(scope + "/gamma", {d}, std::vector<float>(d, 1.f), false);
            floats(scope + "/beta", {d}, std::vector<float>(d, 0.f), false);
        } else {
            auto gamma = random(d, 0.3f);
            for (auto &g : gamma)
                g += 1.f;
            floats(scope + "/gamma", {d}, gamma, false);
            floats(scope + "/beta", {d}, random(d, 0.1f), false);
        }
    }

    // Without scoped flags, encoder and decoder write the same name, and the second call replaces
    // the first entry.
    void flag(const std::string &scope, const std::string &name, int value)
    {
        scalar(m_o.scopedFlags ? scope + "/" + name : name, value);
    }

    QByteArray serialize() const
    {
        // This copy must outlive kept, which points into it. Being a sorted map, it also fixes the
        // order of variables in the output.
        std::map<std::string, Stored> all = m_vars;
        for (const auto &[n, s] : m_scalars)
            all[n] = s;
        if (!m_o.dropVariable.empty())
            all.erase(m_o.dropVariable);
        // Equal non-scalar variables are stored once, under the alphabetically first name.
        std::vector<std::pair<std::string, const Stored *>> kept;
        std::vector<std::pair<std::string, std::string>> aliases;
        for (const auto &[name, s] : all) {
            bool aliased = false;
            // Scalars are always written out, even when their bytes match.
            if (!s.shape.empty())
                for (const auto &[keptName, k] : kept)
                    if (!k->shape.empty() && k->dtype == s.dtype && k->shape == s.shape && k->bytes == s.bytes) {
                        aliases.emplace_back(name, keptName);
                        aliased = true;
                        break;
                    }
            if (!aliased)
                kept.emplace_back(name, &s);
        }
        QByteArray out;
        const uint32_t version = m_o.binaryVersion;
        append<uint32_t>(out, version);
        appendString(out, "TransformerSpec");
        append<uint32_t>(out, m_o.scopedFlags ? 7u : 4u);
        append<uint32_t>(out, uint32_t(kept.size()));
        bool first = true;
        for (const auto &[name, s] : kept) {
            appendString(out, name);
            append<uint8_t>(out, uint8_t(s->shape.size()));
            for (auto d : s->shape)
                append<uint32_t>(out, d);
            // The forced dtype code and the wrong byte count affect only the alphabetically first
            // stored variable. A negative code leaves the real dtype in place.
            append<uint8_t>(out, first && m_o.forcedDtypeCode >= 0 ? uint8_t(m_o.forcedDtypeCode) : s->dtype);
            append<uint32_t>(out, uint32_t(s->bytes.size()) + (first && m_o.wrongByteCount ? 1 : 0));
            out.append(s->bytes);
            first = false;
        }
        // Extra aliases are added after the merging and before the count is written, so the count
        // includes them; their targets are not checked.
        aliases.insert(aliases.end(), m_o.extraAliases.begin(), m_o.extraAliases.end());
        append<uint32_t>(out, uint32_t(aliases.size()));
        for (const auto &[alias, target] : aliases) {
            appendString(out, alias);
            appendString(out, target);
        }
        return out;
    }

    std::vector<float> table()
    {
        const int rows = m_o.tableRows, d = m_o.d;
        if (m_o.table == ModelOptions::Table::Random)
            return random(size_t(rows) * d, 0.5f);
        std::vector<float> t(size_t(rows) * d);
        // Sine goes in even columns and cosine in odd ones, so d must be even. For d = 4, position
        // 1 uses the angles 1 and 0.01.
        for (int p = 0; p < rows; ++p)
            for (int j = 0; j < d; j += 2) {
                const double a = p / std::pow(10000.0, double(j) / d);
                t[size_t(p) * d + j] = float(std::sin(a));
                t[size_t(p) * d + j + 1] = float(std::cos(a));
            }
        return t;
    }

private:
    // Held by reference, so the options must outlive the Builder.
    const ModelOptions &m_o;
    std::mt19937 m_rng;
    std::map<std::string, Stored> m_vars;
    std::map<std::string, Stored> m_scalars;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A token's position in the list is its id and matches its row in the embedding matrix. In text
// form a token must not contain a newline.
QByteArray vocabularyBytes(const std::vector<std::string> &tokens, bool json)
{
    if (json) {
        QJsonArray a;
        for (const auto &t : tokens)
            a.append(QString::fromStdString(t));
        return QJsonDocument(a).toJson();
    }
    QByteArray out;
    for (const auto &t : tokens)
        out += QByteArray::fromStdString(t) + '\n';
    return out;
}

} // namespace

ModelOptions realSizeModel()
{
    ModelOptions o;
    o.d = 512;
    o.heads = 8;
    o.ff = 2048;
    o.encoderLayers = 6;
    o.decoderLayers = 6;
    o.dtype = 1;
    return o;
}

void writeModel(const QString &folder, const ModelOptions &o)
{
    QDir().mkpath(folder);
    Builder b(o);
    const auto d = uint32_t(o.d), v = uint32_t(o.tokens.size());
    // Returns the first match, or -1 when the token is absent.
    auto index = [&](const std::string &t) {
        for (size_t i = 0; i < o.tokens.size(); ++i)
            if (o.tokens[i] == t)
                return int(i);
        return -1;
    };

    const auto embeddings = b.random(size_t(v) * d, 1.f);
    b.floats("decoder/embeddings/weight", {v, d}, embeddings, true);
    // When tied, the same values are stored under three names and serialize keeps only
    // decoder/embeddings/weight. No draw happens in that case, so later weights differ from an
    // untied model with the same seed.
    b.floats("encoder/embeddings_0/weight", {v, d}, o.tied ? embeddings : b.random(size_t(v) * d, 1.f), true);
    for (const char *scope : {"encoder", "decoder"}) {
        const std::string s = scope;
        const bool decoder = s == "decoder";
        b.flag(s, "num_heads", o.heads);
        b.flag(s, "pre_norm", o.preNorm ? 1 : 0);
        b.flag(s, "activation", o.activation);
        if (o.table != ModelOptions::Table::Builtin) {
            // A random table is drawn anew for each scope, while the computed one is equal in both
            // and ends up stored once.
            const auto t = b.table();
            b.floats(s + "/position_encodings/encodings", {uint32_t(o.tableRows), d}, t, false);
        }
        if (o.preNorm)
            b.norm(s + "/layer_norm");
        const int layers = decoder ? o.decoderLayers : o.encoderLayers;
        for (int i = 0; i < layers; ++i) {
            const std::string l = s + "/layer_" + std::to_string(i);
            b.norm(l + "/self_attention/layer_norm");
            b.linear(l + "/self_attention/linear_0", 3 * d, d);
            b.linear(l + "/self_attention/linear_1", d, d);
            if (decoder) {
                b.norm(l + "/attention/layer_norm");
                b.linear(l + "/attention/linear_0", d, d);
                b.linear(l + "/attention/linear_1", 2 * d, d);
                b.linear(l + "/attention/linear_2", d, d);
            }
            b.norm(l + "/ffn/layer_norm");
            b.linear(l + "/ffn/linear_0", uint32_t(o.ff), d);
            b.linear(l + "/ffn/linear_1", d, uint32_t(o.ff));
        }
    }
    if (o.startFromZero)
        b.scalar("decoder/start_from_zero_embedding", 1);
    b.scalar("decoder/alignment_layer", -1, 3);
    b.scalar("decoder/alignment_heads", 1, 3);
    b.floats("decoder/projection/weight", {v, d}, o.tied ? embeddings : b.random(size_t(v) * d, 1.f), true);
    auto bias = b.random(v, 0.5f);
    // The shift is added to the random bias, and skipped when the vocabulary lacks the token.
    if (index("</s>") >= 0)
        bias[size_t(index("</s>"))] += o.eosBias;
    if (index("<unk>") >= 0)
        bias[size_t(index("<unk>"))] += o.unkBias;
    b.floats("decoder/projection/bias", {v}, bias, false);
    // These go in after the built-in scalars, so an entry with the same name replaces the earlier
    // one.
    for (const auto &[name, value] : o.extraFlags)
        b.scalar(name, value);
    // Drawn last, so adding vectors leaves the other weights unchanged.
    for (const auto &name : o.extraVectors)
        b.floats(name, {d}, b.random(d, 1.f), false);

    const QDir dir(folder);
    writeFile(dir.filePath(QStringLiteral("model.bin")), b.serialize());

    QJsonObject config;
    config.insert(QStringLiteral("add_source_bos"), o.addSourceBos);
    config.insert(QStringLiteral("add_source_eos"), o.addSourceEos);
    config.insert(QStringLiteral("bos_token"), QStringLiteral("<s>"));
    config.insert(QStringLiteral("decoder_start_token"), QString::fromStdString(o.decoderStart));
    config.insert(QStringLiteral("eos_token"), QStringLiteral("</s>"));
    config.insert(QStringLiteral("unk_token"), QStringLiteral("<unk>"));
    // With nullEpsilon the key is still present, holding a JSON null.
    config.insert(QStringLiteral("layer_norm_epsilon"), o.nullEpsilon ? QJsonValue() : QJsonValue(1e-6));
    config.insert(QStringLiteral("a_key_from_the_future"), 3);
    writeFile(dir.filePath(QStringLiteral("config.json")), QJsonDocument(config).toJson());

    const QString ext = o.jsonVocabulary ? QStringLiteral(".json") : QStringLiteral(".txt");
    const QByteArray vocab = vocabularyBytes(o.tokens, o.jsonVocabulary);
    // Both files get the same bytes, so source and target ids agree.
    if (o.separateVocabularies) {
        writeFile(dir.filePath(QStringLiteral("source_vocabulary") + ext), vocab);
        writeFile(dir.filePath(QStringLiteral("target_vocabulary") + ext), vocab);
    } else {
        writeFile(dir.filePath(QStringLiteral("shared_vocabulary") + ext), vocab);
    }
}
