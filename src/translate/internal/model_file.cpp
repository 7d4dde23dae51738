/*
 * Loads a model file from front to back into a map from name to variable, then serves lookups,
 * number conversions and the removal of raw bytes. The cursor does the reading and counts the
 * bytes left; its failures throw TranslateError, so a half-read model is not returned. Variables
 * come first in the file and aliases after them, and the aliases are resolved once the file has
 * been consumed. An alias shares the Variable object of its target, so bytes taken under one name
 * are gone under the others, and conversions must come before that.
 */
#include "translate/internal/model_file.h"

#include "translate/translate_error.h"

#include <QFile>
#include <QFloat16>

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace translate {

namespace {

// Gives the bytes per element, which the loader multiplies by the element count to check a stored
// size. The 0 is reached only by values outside the enum.
int itemSize(DType t)
{
    switch (t) {
    case DType::Int8: return 1;
    case DType::Int16: case DType::Float16: case DType::BFloat16: return 2;
    case DType::Float32: case DType::Int32: return 4;
    }
    return 0;
}

// Reads the file in order, so that only the variable being read is held twice.
class Cursor
{
public:
    Cursor(QFile &file, const QString &path) : m_file(file), m_remaining(file.size()), m_path(path) {}

    // Copies the raw bytes into the value, so T must be trivially copyable and the file's byte
    // order must match the machine's.
    template<typename T> T get()
    {
        T v;
        read(reinterpret_cast<char *>(&v), sizeof(T));
        return v;
    }
    // The 16-bit length includes the terminating zero: "abc" is stored with length 4 and returned
    // with 3 characters. Length 0 has no room for the terminator and is refused, which also keeps
    // back() valid.
    std::string str()
    {
        const auto n = get<uint16_t>();
        if (n == 0)
            fail(QStringLiteral("empty string"));
        std::string s(n, '\0');
        read(s.data(), n);
        if (s.back() != 0)
            fail(QStringLiteral("string without terminator"));
        s.pop_back();
        return s;
    }
    void bytes(std::vector<char> &out, uint64_t n)
    {
        // Checked before the resize, so that a wrong size in the file ends as "truncated" instead
        // of a huge allocation.
        need(n);
        out.resize(n);
        read(out.data(), n);
    }
    bool atEnd() const { return m_remaining == 0; }
    [[noreturn]] void fail(const QString &why) const
    {
        throw TranslateError(QStringLiteral("broken model file %1: %2").arg(m_path, why));
    }

private:
    void need(uint64_t n) const
    {
        // The cast keeps its value because m_remaining never goes negative: read() subtracts only
        // what has passed this check.
        if (n > uint64_t(m_remaining))
            fail(QStringLiteral("truncated"));
    }
    void read(char *to, uint64_t n)
    {
        need(n);
        // A short read is a failure too. With n of 0 the file is not touched, as an empty vector
        // may give a null pointer.
        if (n && m_file.read(to, qint64(n)) != qint64(n))
            fail(m_file.errorString());
        m_remaining -= qint64(n);
    }
    QFile &m_file;
    qint64 m_remaining;
    QString m_path;
};

} // namespace

// An empty shape gives 1, the count of a scalar, and a zero dimension gives 0. For shapes that
// come from the loader the product cannot overflow, since it is limited there to 2^40.
int64_t Variable::elements() const
{
    int64_t n = 1;
    for (auto d : shape)
        n *= d;
    return n;
}

// Reads the first element without looking at the shape, so the data must hold at least one element
// and must not have been taken yet. memcpy is used because a char buffer promises no alignment for
// wider types. The two 16-bit float types go through toFloat().
double Variable::scalar() const
{
    switch (dtype) {
    case DType::Float32: { float v; std::memcpy(&v, data.data(), 4); return v; }
    case DType::Int8: return static_cast<int8_t>(data[0]);
    case DType::Int16: { int16_t v; std::memcpy(&v, data.data(), 2); return v; }
    case DType::Int32: { int32_t v; std::memcpy(&v, data.data(), 4); return v; }
    default: return toFloat().front();
    }
}

// The count comes from the shape and not from the size of the data, so call this before
// takeData(). Int32 values beyond 2^24 may be rounded, as a float has 24 bits of precision.
std::vector<float> Variable::toFloat() const
{
    const auto n = size_t(elements());
    std::vector<float> out(n);
    const char *p = data.data();
    for (size_t i = 0; i < n; ++i) {
        switch (dtype) {
        case DType::Float32: std::memcpy(&out[i], p + 4 * i, 4); break;
        case DType::Int8: out[i] = static_cast<int8_t>(p[i]); break;
        case DType::Int16: { int16_t v; std::memcpy(&v, p + 2 * i, 2); out[i] = v; break; }
        case DType::Int32: { int32_t v; std::memcpy(&v, p + 4 * i, 4); out[i] = float(v); break; }
        case DType::Float16: { qfloat16 v; std::memcpy(&v, p + 2 * i, 2); out[i] = float(v); break; }
        case DType::BFloat16: {
            uint16_t h; std::memcpy(&h, p + 2 * i, 2);
            // A bfloat16 is the upper half of a float32, so the shift restores it exactly: 0x3F80
            // becomes 0x3F800000, which is 1.0.
            const uint32_t bits = uint32_t(h) << 16;
            std::memcpy(&out[i], &bits, 4);
            break;
        }
        }
    }
    return out;
}

ModelFile ModelFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TranslateError(QStringLiteral("cannot open model file %1: %2").arg(path, file.errorString()));
    Cursor in(file, path);

    ModelFile model;
    model.binaryVersion = in.get<uint32_t>();
    if (model.binaryVersion < 2 || model.binaryVersion > 6)
        unsupported(QStringLiteral("model.bin version %1").arg(model.binaryVersion));
    model.specName = in.str();
    model.specRevision = in.get<uint32_t>();

    const auto count = in.get<uint32_t>();
    for (uint32_t i = 0; i < count; ++i) {
        auto var = std::make_shared<Variable>();
        const std::string name = in.str();
        const auto rank = in.get<uint8_t>();
        if (rank > 8)
            in.fail(QStringLiteral("rank %1 of %2").arg(rank).arg(QString::fromStdString(name)));
        uint64_t elements = 1;
        for (int r = 0; r < rank; ++r) {
            const auto d = in.get<uint32_t>();
            // Dividing the limit avoids overflow in the product: with 2^20 elements so far and d =
            // 2^21, the quotient is 2^19 and the shape is refused. A zero dimension skips the
            // division and makes the count 0.
            if (d != 0 && elements > (uint64_t(1) << 40) / d)
                in.fail(QStringLiteral("shape of %1 too large").arg(QString::fromStdString(name)));
            elements *= d;
            var->shape.push_back(d);
        }
        uint64_t numBytes = 0;
        // From version 4 on, a record holds a type code and a byte count. Older records hold only
        // an item width and an element count, so the type is derived from the width.
        if (model.binaryVersion >= 4) {
            const auto dtype = in.get<uint8_t>();
            if (dtype > 5)
                unsupported(QStringLiteral("data type %1 of %2").arg(dtype).arg(QString::fromStdString(name)));
            var->dtype = DType(dtype);
            numBytes = in.get<uint32_t>();
            // A 3 x 4 Float32 variable must state 48 bytes. Later code computes offsets from the
            // shape alone and relies on this match.
            if (numBytes != elements * itemSize(var->dtype))
                in.fail(QStringLiteral("size of %1 does not match its shape").arg(QString::fromStdString(name)));
        } else {
            const auto item = in.get<uint8_t>();
            const auto numElements = in.get<uint32_t>();
            switch (item) {
            case 4: var->dtype = DType::Float32; break;
            case 2: var->dtype = DType::Int16; break;
            case 1: var->dtype = DType::Int8; break;
            default: unsupported(QStringLiteral("item size %1 of %2").arg(item).arg(QString::fromStdString(name)));
            }
            if (numElements != elements)
                in.fail(QStringLiteral("size of %1 does not match its shape").arg(QString::fromStdString(name)));
            numBytes = elements * item;
        }
        in.bytes(var->data, numBytes);
        // emplace() leaves an existing entry alone and reports false, so a second variable of the
        // same name is an error and not a silent replacement.
        if (!model.m_variables.emplace(name, std::move(var)).second)
            in.fail(QStringLiteral("variable %1 twice").arg(QString::fromStdString(name)));
    }

    std::vector<std::pair<std::string, std::string>> aliases; // alias, target
    if (model.binaryVersion >= 3) {
        const auto n = in.get<uint32_t>();
        for (uint32_t i = 0; i < n; ++i) {
            auto alias = in.str();
            auto target = in.str();
            aliases.emplace_back(std::move(alias), std::move(target));
        }
    }
    if (!in.atEnd())
        in.fail(QStringLiteral("data after the end"));

    // Aliases may name other aliases, in any order: each chain is followed once to a stored variable
    // and resolved from there back, so that the work is linear in the number of aliases.
    std::unordered_map<std::string_view, size_t> aliasIndex;
    // The keys are views into the strings of the alias list, so that list must not be changed or
    // moved while the index is in use.
    aliasIndex.reserve(aliases.size());
    for (size_t i = 0; i < aliases.size(); ++i)
        aliasIndex.emplace(aliases[i].first, i); // a repeated alias is checked against the first on its own turn
    std::vector<bool> followed(aliases.size());
    std::vector<size_t> chain;
    for (size_t first = 0; first < aliases.size(); ++first) {
        chain.clear();
        // With a -> b, b -> c, c -> w and w stored, starting at a collects a, b, c and stops at c.
        // When b and c get their own turn they are already marked, so their chains stay empty.
        for (size_t i = first; !followed[i];) {
            followed[i] = true;
            chain.push_back(i);
            const std::string &target = aliases[i].second;
            if (model.m_variables.count(target))
                break;
            const auto next = aliasIndex.find(target);
            // An alias followed before is resolved by now, so meeting one again is a cycle.
            if (next == aliasIndex.end() || followed[next->second])
                in.fail(QStringLiteral("alias %1 has no target").arg(QString::fromStdString(aliases[first].first)));
            i = next->second;
        }
        // Goes backwards because only the last link's target is sure to be stored; each step then
        // places the name that the link before it needs.
        for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
            const auto &[alias, target] = aliases[*link];
            const auto var = model.m_variables.at(target);
            const auto [placed, fresh] = model.m_variables.emplace(alias, var);
            // A repeated name is accepted if it leads to the same Variable object.
            if (!fresh && placed->second != var)
                in.fail(QStringLiteral("alias %1 names an existing variable").arg(QString::fromStdString(alias)));
            // A scale follows its weight: if a names w and w_scale exists, a_scale is added. An
            // a_scale already present is kept.
            auto scale = model.m_variables.find(target + "_scale");
            if (scale != model.m_variables.end())
                model.m_variables.emplace(alias + "_scale", scale->second);
        }
    }
    return model;
}

std::shared_ptr<const Variable> ModelFile::find(const std::string &name) const
{
    auto it = m_variables.find(name);
    return it == m_variables.end() ? nullptr : it->second;
}

// The entry stays with its type and shape but without bytes. An unknown name and a second call
// both give an empty vector, so callers can't tell these apart by the result.
std::vector<char> ModelFile::takeData(const std::string &name)
{
    auto it = m_variables.find(name);
    return it == m_variables.end() ? std::vector<char>() : std::move(it->second->data);
}

} // namespace translate
