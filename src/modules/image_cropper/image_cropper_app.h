#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace kit {
class BodyLabel;
class ComboBox;
class LineEdit;
class ProgressBar;
class SmoothScrollArea;
}
class CroppableThumbnail;
class WaterfallLayout;

// The image cropper page: a masonry of image cards with their crop frames on the left, the
// output settings and the batch save on the right.
class ImageCropperApp : public QWidget
{
    Q_OBJECT
public:
    explicit ImageCropperApp(QWidget *parent = nullptr);

    void add_files(bool checked = false);
    void _on_dimension_changed(const QString &text = QString());
    void remove_all(bool checked = false);
    void handle_delete_request(const QString &path);
    void select_output_folder(bool checked = false);
    void save_files(bool checked = false);
    void reset_settings(bool checked = false);

    // The cards in the order of adding; each card's image_path is its key.
    QList<CroppableThumbnail *> item_widgets;
    QString output_directory;
    const int THUMBNAIL_TARGET_WIDTH = 220;
    kit::SmoothScrollArea *scroll_area = nullptr;
    QWidget *image_container = nullptr;
    WaterfallLayout *waterfall_layout = nullptr;
    kit::LineEdit *width_input = nullptr;
    kit::LineEdit *height_input = nullptr;
    kit::ComboBox *format_combo = nullptr;
    kit::ComboBox *rename_combo = nullptr;
    kit::BodyLabel *output_label = nullptr;
    kit::ProgressBar *progress_bar = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initUI();
    CroppableThumbnail *_create_thumbnail_container(const QString &image_path);
    void _update_column_count();
    // One card's crop, resize and write; the error text, empty on success. sources holds the
    // canonical paths of every card's image, written_by this run's outputs with their source.
    QString save_card(const CroppableThumbnail &card, int sequence, QSize size, const QStringList &sources,
                      QHash<QString, QString> &written_by);

    // The file dialogs; tests answer them instead.
    virtual QStringList chooseImageFiles();
    virtual QString chooseOutputFolder();

    bool m_saving = false;
};
