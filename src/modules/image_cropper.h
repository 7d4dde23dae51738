/*
 * Declares a plain QWidget subclass that adds little beyond its constructor.
 */
#pragma once

#include <QWidget>

// The image-cropper page.
class ImageCropperApp : public QWidget
{
    Q_OBJECT
public:
    explicit ImageCropperApp(QWidget *parent = nullptr);
};
