/*
 * Loads style sheets from files, fills in accent shades and remembers which widget uses which
 * sheet. apply() records the pair in a shared registry, and updateStyleSheets() walks that
 * registry to restyle them all. The registry holds plain pointers, so each widget's destroyed
 * signal has to remove its entry.
 */
#include "kit/style_sheet_base.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QWidget>

namespace kit {
namespace {

// Each styled widget with the sheet applied to it last; an entry leaves with its widget.
QHash<QWidget *, const StyleSheetBase *> &registry()
{
    static QHash<QWidget *, const StyleSheetBase *> widgets;
    return widgets;
}

// Dark steps cut brightness by 10% and raise saturation by 5% each; light steps cut saturation by
// 15% and raise brightness by 5%. For saturation 0.8 and value 0.6, Dark2 gives 0.88 and 0.48.
QColor shade(const QColor &accent, const QString &name)
{
    float h, s, v, a;
    accent.getHsvF(&h, &s, &v, &a);
    if (name == QLatin1String("Primary"))
        return accent;
    // The placeholder pattern guarantees a final digit from 1 to 3.
    const int step = name.back().digitValue();
    if (name.startsWith(QLatin1String("Dark"))) {
        v *= 1.0f - 0.1f * float(step);
        s = std::min(1.0f, s * (1.0f + 0.05f * float(step)));
    } else {
        s *= 1.0f - 0.15f * float(step);
        v = std::min(1.0f, v * (1.0f + 0.05f * float(step)));
    }
    return QColor::fromHsvF(h, s, v, a);
}

} // namespace

QString fillThemeColor(const QString &qss)
{
    static const QRegularExpression placeholder(
        QStringLiteral("--ThemeColor(Primary|Dark[1-3]|Light[1-3])"));
    const QColor accent = themeColor();
    QString result;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(qss); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(qss).mid(last, m.capturedStart() - last);
        result += shade(accent, m.captured(1)).name();
        last = m.capturedEnd();
    }
    result += QStringView(qss).mid(last);
    return result;
}

QString StyleSheetBase::content(Theme theme) const
{
    QFile file(path(theme));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fillThemeColor(QString::fromUtf8(file.readAll()));
}

void StyleSheetBase::apply(QWidget *widget, Theme theme) const
{
    auto &widgets = registry();
    // Connects only on first registration, so applying another sheet just replaces the entry.
    if (!widgets.contains(widget))
        QObject::connect(widget, &QObject::destroyed, widget, [widget] { registry().remove(widget); });
    // The theme argument is not stored; a later updateStyleSheets() uses the default theme.
    widgets.insert(widget, this);
    widget->setStyleSheet(content(theme));
}

void updateStyleSheets()
{
    // A copy: restyling may register or drop widgets while the loop runs.
    const QHash<QWidget *, const StyleSheetBase *> widgets = registry();
    for (auto it = widgets.cbegin(); it != widgets.cend(); ++it) {
        // A widget destroyed during the loop is still a key in the copy, so it is looked up before
        // being dereferenced.
        if (registry().contains(it.key()))
            it.key()->setStyleSheet(it.value()->content());
    }
}

int registeredStyleSheetCount()
{
    return int(registry().size());
}

} // namespace kit
