#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace translate {

enum class DType : uint8_t { Float32 = 0, Int8 = 1, Int16 = 2, Int32 = 3, Float16 = 4, BFloat16 = 5 };

struct Variable
{
    DType dtype = DType::Float32;
    std::vector<int64_t> shape;
    std::vector<char> data;

    int64_t elements() const;
    bool isScalar() const { return shape.empty(); }
    double scalar() const; // a rank-0 value of any dtype
    std::vector<float> toFloat() const; // converts float16/bfloat16/int types as stored, no scale
};

// Reader of CTranslate2's model.bin, binary versions 2 to 6.
class ModelFile
{
public:
    static ModelFile read(const QString &path);

    uint32_t binaryVersion = 0;
    std::string specName;
    uint32_t specRevision = 0;

    // Aliases point at the same Variable as their target.
    std::shared_ptr<const Variable> find(const std::string &name) const;
    const std::map<std::string, std::shared_ptr<Variable>> &variables() const { return m_variables; }
    // Moves the bytes out (shared with the aliases), so that a loaded weight is not held twice.
    std::vector<char> takeData(const std::string &name);

private:
    std::map<std::string, std::shared_ptr<Variable>> m_variables;
};

} // namespace translate
