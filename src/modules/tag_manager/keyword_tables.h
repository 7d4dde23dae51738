#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Category key -> keywords (all lower case), in display order.
using KeywordTable = std::vector<std::pair<QString, QStringList>>;
const KeywordTable &KEYWORD_CATEGORIES();

// Category key -> the Chinese name the analysis shows. Each name belongs to one key.
using DisplayNames = std::vector<std::pair<QString, QString>>;
const DisplayNames &CATEGORY_DISPLAY_NAMES();
