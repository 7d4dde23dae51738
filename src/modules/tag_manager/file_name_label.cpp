#include "modules/tag_manager/file_name_label.h"

FileNameLabel::FileNameLabel(const QString &prompt, QWidget *parent)
    : kit::BodyLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The width comes from the column alone; the height follows the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setPrompt(prompt);
}

void FileNameLabel::setFileName(const QString &name)
{
    m_fileName = name;
    setToolTip(name);
    // One line: an elided name that wrapped could lose its end to a rounding of the width.
    setWordWrap(false);
    elide();
}

void FileNameLabel::setPrompt(const QString &prompt)
{
    m_fileName.clear();
    setToolTip(QString());
    setWordWrap(true);
    setText(prompt);
}

void FileNameLabel::resizeEvent(QResizeEvent *event)
{
    kit::BodyLabel::resizeEvent(event);
    if (!m_fileName.isEmpty())
        elide();
}

void FileNameLabel::elide()
{
    setText(fontMetrics().elidedText(m_fileName, Qt::ElideMiddle, contentsRect().width()));
}
