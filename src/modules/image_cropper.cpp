/*
 * Names the page before styling it, so rules using that name can match.
 */
#include "modules/image_cropper.h"

#include "resource/common/style_sheet.h"

ImageCropperApp::ImageCropperApp(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageCropperModule"));
    StyleSheet::IMAGE_CROPPER_INTERFACE.apply(this);
}
