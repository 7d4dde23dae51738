#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include <memory>

namespace kit {
class BodyLabel;
class ComboBox;
class LineEdit;
class ProgressBar;
class SmoothScrollArea;
}
class CroppableThumbnail;
class WaterfallLayout;
struct SaveJob;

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
    // One run of the batch save; its jobs hold it, so that it outlives a wait cut short.
    struct SaveRun;
    // Starts the jobs of the next cards while the workers, the memory bound and the output files
    // being written allow; ends the run's wait once every card is done.
    void _start_save_jobs(const std::shared_ptr<SaveRun> &run);
    // The job of the card in its turn, or the error text that fails the card before its file is read.
    QString _prepare_save_job(const CroppableThumbnail &card, int index, const SaveRun &run, SaveJob &job) const;
    void _save_job_done(const std::shared_ptr<SaveRun> &run, int index, const QString &target, qint64 pixels,
                        const QString &error);
    // Counts the card as done, with an error text or, when it is empty, as a success.
    void _card_done(SaveRun &run, int index, const QString &error);

    // The file dialogs; tests answer them instead.
    virtual QStringList chooseImageFiles();
    virtual QString chooseOutputFolder();

    bool m_saving = false;
    QThreadPool m_save_pool; // the batch save's workers: read, crop, resize and write one card each
};
