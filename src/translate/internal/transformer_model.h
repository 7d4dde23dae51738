#pragma once

#include "translate/internal/vocabulary.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace translate {

// A weight matrix [rows, cols]: int8 with a per-row factor, or float32 (other types are converted at load).
struct Matrix
{
    int rows = 0;
    int cols = 0;
    std::vector<char> q; // int8 values in the kernels' panels
    std::vector<float> rowScale; // multiplies the integer row to give the float row
    std::vector<float> f;

    bool quantized() const { return !q.empty(); }
    const int8_t *quantizedData() const { return reinterpret_cast<const int8_t *>(q.data()); }
    void row(int r, float *out) const;
    size_t bytes() const { return q.size() + rowScale.size() * 4 + f.size() * 4; }
};

struct Linear
{
    std::shared_ptr<const Matrix> weight;
    std::vector<float> bias;
    int out() const { return weight->rows; }
    int in() const { return weight->cols; }
};

struct LayerNorm
{
    std::vector<float> gamma;
    std::vector<float> beta;
    bool present() const { return !gamma.empty(); }
};

enum class Activation { ReLU = 0, GeluTanh = 1, Swish = 2, GeluErf = 3, GeluSigmoid = 4, Tanh = 5, Sigmoid = 6 };

struct TransformerLayer
{
    LayerNorm selfNorm;
    Linear selfQkv;
    Linear selfOut;
    LayerNorm crossNorm; // decoder layers only
    Linear crossQ;
    Linear crossKv;
    Linear crossOut;
    LayerNorm ffnNorm;
    Linear ffnIn;
    Linear ffnOut;
};

struct TransformerStack
{
    std::shared_ptr<const Matrix> embeddings;
    float embeddingScale = 1.f;
    std::vector<float> positions; // [positionRows, dModel], stored or built-in
    int positionRows = 0;
    LayerNorm embeddingNorm;
    LayerNorm finalNorm;
    int heads = 8;
    bool preNorm = true;
    Activation activation = Activation::ReLU;
    std::vector<TransformerLayer> layers;
};

// A CTranslate2 TransformerSpec model folder: model.bin, config.json and the vocabularies.
class TransformerModel
{
public:
    static std::shared_ptr<const TransformerModel> load(const QString &folder);

    int dModel = 0;
    float layerNormEpsilon = 1e-5f;
    bool addSourceBos = false;
    bool addSourceEos = false;
    std::string bosToken = "<s>";
    std::string eosToken = "</s>";
    std::string unkToken = "<unk>";
    std::string decoderStartToken = "<s>";

    Vocabulary sourceVocabulary;
    Vocabulary targetVocabulary;
    TransformerStack encoder;
    TransformerStack decoder;
    Linear projection;
    bool startFromZeroEmbedding = false;
    int alignmentLayer = -1; // resolved to a layer index at load
    int alignmentHeads = 1;

    size_t weightBytes() const;
    size_t decoderStepBytes() const; // weights one decoder step reads
};

} // namespace translate
