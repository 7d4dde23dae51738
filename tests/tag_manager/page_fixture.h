#pragma once

#include "modules/tag_manager/tag_manager_widget.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// The page with the folder dialog answered by the test.
class TestPage : public TagManagerWidget
{
public:
    using TagManagerWidget::TagManagerWidget;
    QString answer;
    int dialogs = 0;

private:
    QString chooseFolder(const QString &) override
    {
        ++dialogs;
        return answer;
    }
};

// A window titled like the main window, with a new page filling it.
inline std::unique_ptr<QWidget> makePageHost(TestPage *&page, const QSize &size = QSize(1200, 800))
{
    auto host = std::make_unique<QWidget>();
    host->setWindowTitle(QStringLiteral("QUORBEL TOOLBOX"));
    auto *layout = new QVBoxLayout(host.get());
    page = new TestPage(host.get());
    layout->addWidget(page);
    host->resize(size);
    return host;
}

inline void writeImage(const QString &path)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
}
