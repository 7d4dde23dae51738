#pragma once

#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

namespace translate {

// A model vocabulary: a JSON list of tokens or a text file with one token a line.
class Vocabulary
{
public:
    static Vocabulary load(const QString &path, const std::string &unkToken);

    int size() const { return int(m_tokens.size()); }
    int id(const std::string &token) const; // unknown tokens give the unk id
    const std::string &token(int id) const { return m_tokens[size_t(id)]; }
    int unkId() const { return m_unk; }

private:
    std::vector<std::string> m_tokens;
    std::unordered_map<std::string, int> m_ids;
    int m_unk = 0;
};

} // namespace translate
