#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Writes small random Transformer model folders in CTranslate2's layout (model.bin, config.json,
// vocabulary) for the translator's tests, including deliberately broken ones.
struct ModelOptions
{
    enum class Table { Builtin, Random, Interleaved };

    int d = 16;
    int heads = 2;
    int ff = 32;
    int encoderLayers = 2;
    int decoderLayers = 2;
    bool preNorm = true;
    int activation = 0;
    int dtype = 0;          // 0 float32, 1 int8, 2 int16, 4 float16, 5 bfloat16
    Table table = Table::Builtin;
    int tableRows = 64;
    bool startFromZero = false;
    bool addSourceBos = false;
    bool addSourceEos = true;
    bool tied = false;
    bool equalNorms = false; // every layer norm gamma 1, beta 0: many aliases
    bool jsonVocabulary = true;
    bool separateVocabularies = false;
    bool nullEpsilon = false;
    bool scopedFlags = true; // false writes revision 4 with top-level flags
    std::vector<std::string> tokens = {"<unk>", "<s>", "</s>", "a", "b", "c", "d", "e", "f", "g", "h",
                                       "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u"};
    std::string decoderStart = "<s>";
    float eosBias = 0.f;
    float unkBias = 0.f;
    uint32_t seed = 1;

    // Faults for the refusal tests.
    uint32_t binaryVersion = 6;
    int forcedDtypeCode = -1;          // written for the first variable
    bool wrongByteCount = false;       // the first variable claims one byte more
    std::string dropVariable;          // left out of the file
    std::map<std::string, int> extraFlags; // extra rank-0 int8 variables
    std::vector<std::string> extraVectors; // extra [d] float variables
    std::vector<std::pair<std::string, std::string>> extraAliases; // (alias, target), after the writer's own
    std::map<std::string, float> fill; // every value of these float32 variables (scales included)
    std::string noRows;                // a float32 variable written with its first dimension 0
};

// The shape of a real translation model for the benchmarks: d 512, 8 heads, ff 2048, 6+6 layers, int8.
ModelOptions realSizeModel();

void writeModel(const QString &folder, const ModelOptions &options);
