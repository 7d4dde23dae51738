/*
 * Chooses a package's tokenizer by the model file found in its folder, and throws when there is
 * neither.
 */
#include "translate/internal/tokenizer.h"

#include "translate/internal/bpe_tokenizer.h"
#include "translate/internal/sentencepiece_tokenizer.h"
#include "translate/translate_error.h"

#include <QDir>
#include <QFileInfo>

namespace translate {

std::unique_ptr<Tokenizer> loadPackageTokenizer(const QString &packageFolder, const QString &fromCode,
                                                const QString &toCode)
{
    const QDir dir(packageFolder);
    const QString sp = dir.filePath(QStringLiteral("sentencepiece.model"));
    // Tested first, so it wins when both files exist. The language codes matter only for the BPE
    // tokenizer.
    if (QFileInfo::exists(sp))
        return std::make_unique<SentencePieceTokenizer>(sp);
    const QString bpe = dir.filePath(QStringLiteral("bpe.model"));
    if (QFileInfo::exists(bpe))
        return std::make_unique<BpeTokenizer>(bpe, fromCode, toCode);
    throw TranslateError(QStringLiteral("package %1 has neither sentencepiece.model nor bpe.model").arg(packageFolder));
}

} // namespace translate
