#pragma once

#include <QSet>
#include <QString>

enum class BatchOperation { Replace, Delete };

// The lower-case tags an analysis row stands for: a keyword row its own text; a category row,
// named by its display name, all keywords of that category. The trigger-word category and a
// name that is no display name stand for nothing.
QSet<QString> batch_targets(bool keyword_row, const QString &text);

// The caption rewritten as its tag list, each tag whose lower-case form is a target replaced by
// `replacement` (then exact repeats dropped, the first staying) or deleted.
QString rewrite_caption(const QString &content, const QSet<QString> &targets, BatchOperation operation,
                        const QString &replacement = {});
