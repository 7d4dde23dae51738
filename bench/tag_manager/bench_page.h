#pragma once

#include "modules/tag_manager/tag_manager_widget.h"

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <functional>

// The page with the folder dialog answered by the benchmark.
class BenchPage : public TagManagerWidget
{
public:
    QString folder;

private:
    QString chooseFolder(const QString &) override { return folder; }
};

inline double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A small one-colour picture as PNG bytes, written beside each caption of a synthetic folder.
inline QByteArray tinyPng()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 175, 233));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
