/*
 * Reads a token list into two lookups, id to token and token to id, where an id is a position in
 * the list. The unknown token is settled at load time, so looking up a missing token always has an
 * id to fall back on.
 */
#include "translate/internal/vocabulary.h"

#include "translate/translate_error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace translate {

Vocabulary Vocabulary::load(const QString &path, const std::string &unkToken)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TranslateError(QStringLiteral("cannot open vocabulary %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    Vocabulary vocab;
    if (path.endsWith(QLatin1String(".json"))) {
        QJsonParseError error;
        const auto doc = QJsonDocument::fromJson(bytes, &error);
        if (!doc.isArray())
            throw TranslateError(QStringLiteral("vocabulary %1 is not a JSON list").arg(path));
        for (const auto &v : doc.array()) {
            if (!v.isString())
                throw TranslateError(QStringLiteral("vocabulary %1 holds a non-text entry").arg(path));
            vocab.m_tokens.push_back(v.toString().toStdString());
        }
    } else {
        for (QByteArray line : bytes.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            vocab.m_tokens.push_back(line.toStdString());
        }
        // A closing newline leaves an empty last part, which is not a token. Blank lines inside
        // the file stay, because dropping one would shift the ids after it.
        if (bytes.endsWith('\n'))
            vocab.m_tokens.pop_back();
    }
    // emplace keeps the first entry, so a duplicate token maps to its lowest id.
    for (size_t i = 0; i < vocab.m_tokens.size(); ++i)
        vocab.m_ids.emplace(vocab.m_tokens[i], int(i));
    auto unk = vocab.m_ids.find(unkToken);
    // A list without the unknown token gets it at the end: 100 entries become 101, and its id is
    // 100.
    if (unk == vocab.m_ids.end()) {
        vocab.m_tokens.push_back(unkToken);
        unk = vocab.m_ids.emplace(unkToken, int(vocab.m_tokens.size() - 1)).first;
    }
    vocab.m_unk = unk->second;
    return vocab;
}

int Vocabulary::id(const std::string &token) const
{
    auto it = m_ids.find(token);
    return it == m_ids.end() ? m_unk : it->second;
}

} // namespace translate
