#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace translate {

// Sentences of one paragraph: Unicode sentence boundaries, not after a known abbreviation,
// and also after the Chinese stops.
QStringList splitSentences(const QString &paragraph);

// Cuts a long comma list (such as a caption's tags) into pieces of at most `budget` tokens,
// cutting after commas, or between words where a single item is longer.
QStringList splitByBudget(const QString &sentence, int budget, const std::function<int(const QString &)> &tokenCount);

} // namespace translate
