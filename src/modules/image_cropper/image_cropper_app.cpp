#include "modules/image_cropper/image_cropper_app.h"

#include "modules/image_cropper/batch_save.h"
#include "modules/image_cropper/croppable_thumbnail.h"
#include "modules/image_cropper/image_library.h"
#include "modules/image_cropper/waterfall_layout.h"

#include "kit/body_label.h"
#include "kit/card_widget.h"
#include "kit/combo_box.h"
#include "kit/hyperlink_button.h"
#include "kit/info_bar.h"
#include "kit/line_edit.h"
#include "kit/message_box.h"
#include "kit/progress_bar.h"
#include "kit/push_button.h"
#include "kit/smooth_scroll_area.h"
#include "kit/subtitle_label.h"
#include "resource/common/style_sheet.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace {

// Threads the resampler may use inside one picture, beside the other pictures being saved.
int resize_threads()
{
    return std::clamp(QThread::idealThreadCount() / SAVE_WORKERS, 1, 8);
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

ImageCropperApp::ImageCropperApp(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageCropperModule"));
    setWindowTitle(QStringLiteral("批量图片裁剪器"));
    m_save_pool.setMaxThreadCount(SAVE_WORKERS);
    initUI();
    QTimer::singleShot(0, this, &ImageCropperApp::_update_column_count);
}

void ImageCropperApp::initUI()
{
    auto *main_layout = new QHBoxLayout(this);
    main_layout->setContentsMargins(10, 10, 10, 10);
    main_layout->setSpacing(10);

    scroll_area = new kit::SmoothScrollArea(this);
    scroll_area->setWidgetResizable(true);
    scroll_area->setObjectName(QStringLiteral("ImageScrollArea"));
    StyleSheet::IMAGE_CROPPER_INTERFACE.apply(this);

    image_container = new QWidget;
    image_container->setStyleSheet(QStringLiteral("background: transparent;"));
    waterfall_layout = new WaterfallLayout(image_container, 2);
    scroll_area->setWidget(image_container);

    // The window has no minimum size: below the panel's own height the panel scrolls, so that
    // every control keeps its size.
    auto *right_scroll_area = new kit::SmoothScrollArea(this);
    right_scroll_area->setFixedWidth(320);
    right_scroll_area->setWidgetResizable(true);
    right_scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *right_panel = new QWidget;
    // The panel takes the area's width: an unbreakable folder name in output_label does not widen it.
    right_panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *right_layout = new QVBoxLayout(right_panel);
    right_layout->setAlignment(Qt::AlignTop);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(10);

    right_layout->addWidget(new kit::SubtitleLabel(QStringLiteral("添加图片")));
    auto *add_card = new kit::CardWidget;
    auto *add_layout = new QVBoxLayout(add_card);
    auto *add_files_button = new kit::PushButton(QStringLiteral("选择文件..."));
    connect(add_files_button, &QPushButton::clicked, this, &ImageCropperApp::add_files);
    add_layout->addWidget(add_files_button);
    right_layout->addWidget(add_card);

    right_layout->addWidget(new kit::SubtitleLabel(QStringLiteral("调整尺寸")));
    auto *size_container = new kit::CardWidget;
    auto *size_grid = new QGridLayout(size_container);
    size_grid->setSpacing(10);
    width_input = new kit::LineEdit;
    height_input = new kit::LineEdit;
    width_input->setText(QStringLiteral("512"));
    height_input->setText(QStringLiteral("512"));
    size_grid->addWidget(new kit::BodyLabel(QStringLiteral("宽度 (px):")), 0, 0);
    size_grid->addWidget(width_input, 0, 1);
    size_grid->addWidget(new kit::BodyLabel(QStringLiteral("高度 (px):")), 1, 0);
    size_grid->addWidget(height_input, 1, 1);
    connect(width_input, &QLineEdit::textChanged, this, &ImageCropperApp::_on_dimension_changed);
    connect(height_input, &QLineEdit::textChanged, this, &ImageCropperApp::_on_dimension_changed);
    right_layout->addWidget(size_container);

    right_layout->addWidget(new kit::SubtitleLabel(QStringLiteral("输出参数")));
    auto *param_container = new kit::CardWidget;
    auto *param_grid = new QGridLayout(param_container);
    param_grid->setSpacing(10);
    format_combo = new kit::ComboBox;
    format_combo->addItems({QStringLiteral("保持原始"), QStringLiteral("JPG"), QStringLiteral("PNG"),
                            QStringLiteral("WEBP")});
    rename_combo = new kit::ComboBox;
    rename_combo->addItems({QStringLiteral("原文件名_cropped"), QStringLiteral("序号_原文件名"), QStringLiteral("序号")});
    // The boxes take the column's width, as the size fields above do, so no rule is cut short.
    for (kit::ComboBox *box : {format_combo, rename_combo})
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    param_grid->addWidget(new kit::BodyLabel(QStringLiteral("输出格式:")), 0, 0);
    param_grid->addWidget(format_combo, 0, 1);
    param_grid->addWidget(new kit::BodyLabel(QStringLiteral("重命名规则:")), 1, 0);
    param_grid->addWidget(rename_combo, 1, 1);
    right_layout->addWidget(param_container);

    right_layout->addWidget(new kit::SubtitleLabel(QStringLiteral("输出保存")));
    auto *output_container = new kit::CardWidget;
    auto *output_v_layout = new QVBoxLayout(output_container);
    output_v_layout->setSpacing(10);
    auto *select_output_button = new kit::HyperlinkButton(QUrl(), QStringLiteral("选择输出文件夹"));
    connect(select_output_button, &QPushButton::clicked, this, &ImageCropperApp::select_output_folder);
    output_label = new kit::BodyLabel(QStringLiteral("输出文件夹: 未选择"));
    output_label->setWordWrap(true);
    auto *save_button = new kit::PushButton(QStringLiteral("保存文件"));
    connect(save_button, &QPushButton::clicked, this, &ImageCropperApp::save_files);
    progress_bar = new kit::ProgressBar;
    progress_bar->setTextVisible(true);
    output_v_layout->addWidget(select_output_button);
    output_v_layout->addWidget(output_label);
    output_v_layout->addWidget(save_button);
    output_v_layout->addWidget(progress_bar);
    right_layout->addWidget(output_container);

    right_layout->addStretch();

    auto *bottom_buttons_layout = new QHBoxLayout;
    auto *remove_all_button = new kit::PushButton(QStringLiteral("全部移除"));
    auto *reset_settings_button = new kit::PushButton(QStringLiteral("重置设置"));
    connect(remove_all_button, &QPushButton::clicked, this, &ImageCropperApp::remove_all);
    connect(reset_settings_button, &QPushButton::clicked, this, &ImageCropperApp::reset_settings);
    bottom_buttons_layout->addWidget(remove_all_button);
    bottom_buttons_layout->addWidget(reset_settings_button);
    right_layout->addLayout(bottom_buttons_layout);

    right_scroll_area->setWidget(right_panel);
    // The page's background shows through.
    right_scroll_area->viewport()->setAutoFillBackground(false);
    right_panel->setAutoFillBackground(false);
    main_layout->addWidget(scroll_area, 1);
    main_layout->addWidget(right_scroll_area);
}

CroppableThumbnail *ImageCropperApp::_create_thumbnail_container(const QString &image_path)
{
    auto *card = new CroppableThumbnail(image_path);
    connect(card, &CroppableThumbnail::delete_requested, this, &ImageCropperApp::handle_delete_request);
    return card;
}

QStringList ImageCropperApp::chooseImageFiles()
{
    // Parented to the window, not the page: the page's ancestors carry a transparent
    // background rule that would cascade into the dialog and make it unreadable.
    return QFileDialog::getOpenFileNames(window(), QStringLiteral("选择图片文件"), QString(),
                                         QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
}

QString ImageCropperApp::chooseOutputFolder()
{
    return QFileDialog::getExistingDirectory(window(), QStringLiteral("选择保存文件夹"));
}

namespace {

// The size fields' output size; 0 x 0 when either is not a whole number.
QSize output_size(const QString &width, const QString &height)
{
    const std::optional<int> w = parse_whole_number(width);
    const std::optional<int> h = parse_whole_number(height);
    if (!w || !h)
        return {0, 0};
    return {*w, *h};
}

} // namespace

void ImageCropperApp::add_files(bool)
{
    const QStringList paths = chooseImageFiles();
    if (paths.isEmpty())
        return;
    QSet<QString> known;
    for (const CroppableThumbnail *card : std::as_const(item_widgets))
        known.insert(card->image_path);
    // Only the new cards get the output size: frames the user placed on the others stay.
    const QSize size = output_size(width_input->text(), height_input->text());
    for (const QString &path : paths) {
        if (known.contains(path))
            continue;
        known.insert(path);
        CroppableThumbnail *card = _create_thumbnail_container(path);
        waterfall_layout->addWidget(card);
        item_widgets.append(card);
        card->set_target_output_size(size.width(), size.height());
    }
    waterfall_layout->invalidate();
}

void ImageCropperApp::_on_dimension_changed(const QString &)
{
    const QSize size = output_size(width_input->text(), height_input->text());
    for (CroppableThumbnail *card : std::as_const(item_widgets))
        card->set_target_output_size(size.width(), size.height());
}

void ImageCropperApp::remove_all(bool)
{
    while (waterfall_layout->count() > 0) {
        QLayoutItem *item = waterfall_layout->takeAt(0);
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    item_widgets.clear();
    kit::InfoBar::info(QStringLiteral("提示"), QStringLiteral("所有图片已移除"), window(), 2000);
}

void ImageCropperApp::handle_delete_request(const QString &path)
{
    const auto it = std::find_if(item_widgets.begin(), item_widgets.end(),
                                 [&path](const CroppableThumbnail *card) { return card->image_path == path; });
    if (it == item_widgets.end())
        return;
    CroppableThumbnail *card = *it;
    item_widgets.erase(it);
    waterfall_layout->removeWidget(card);
    card->deleteLater();
    waterfall_layout->invalidate();
}

void ImageCropperApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QTimer::singleShot(50, this, &ImageCropperApp::_update_column_count);
}

void ImageCropperApp::_update_column_count()
{
    if (!scroll_area)
        return;
    const QMargins margins = waterfall_layout->contentsMargins();
    const int effective = scroll_area->viewport()->width() - margins.left() - margins.right();
    const int columns = std::max(1, int(double(effective) / THUMBNAIL_TARGET_WIDTH));
    if (columns != waterfall_layout->_columns)
        waterfall_layout->setColumns(columns);
}

void ImageCropperApp::select_output_folder(bool)
{
    const QString folder = chooseOutputFolder();
    if (folder.isEmpty())
        return;
    output_directory = folder;
    output_label->setText(QStringLiteral("输出: ") + folder);
    output_label->setToolTip(folder);
}

void ImageCropperApp::reset_settings(bool)
{
    width_input->setText(QStringLiteral("512"));
    height_input->setText(QStringLiteral("512"));
    format_combo->setCurrentIndex(0);
    rename_combo->setCurrentIndex(0);
    kit::InfoBar::success(QStringLiteral("提示"), QStringLiteral("所有设置已重置为默认值"), window(), 2000);
}

// One run of the batch save, kept on the user-interface thread: the cards as they stood at the
// click, the cards' jobs under way and what has come of them.
struct ImageCropperApp::SaveRun
{
    QList<QPointer<CroppableThumbnail>> cards;
    QStringList names;   // each card's file name, for the summary
    QStringList sources; // the canonical paths of every card's image
    QSize size;
    QStringList errors;  // per card; null while it has none
    int next = 0;        // the card whose turn is next
    int running = 0;
    int done = 0;
    int successes = 0;
    qint64 pixels = 0;            // of the pictures being decoded
    QSet<QString> writing;        // the output files of the jobs under way
    QHash<QString, QString> written_by; // this run's outputs, canonical, with their source's name
    QEventLoop *wait = nullptr;   // none once the run has been given up
};

void ImageCropperApp::save_files(bool)
{
    // Events processed while the cards are saved may click save again.
    if (m_saving)
        return;
    m_saving = true;
    QPointer<ImageCropperApp> self(this);
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_saving = false;
    });

    if (output_directory.isEmpty()) {
        kit::InfoBar::warning(QStringLiteral("提示"), QStringLiteral("请先选择输出文件夹。"), window(), 3000);
        return;
    }
    const std::optional<int> width = parse_whole_number(width_input->text());
    const std::optional<int> height = parse_whole_number(height_input->text());
    if (!width || !height) {
        kit::MessageBox(QStringLiteral("错误"), QStringLiteral("无效的输出尺寸，请输入有效的整数。"), window()).exec();
        return;
    }
    if (item_widgets.isEmpty()) {
        kit::InfoBar::info(QStringLiteral("提示"), QStringLiteral("没有需要处理的图片。"), window(), 2000);
        return;
    }

    // Events processed during the run may remove cards: it works through the cards as they
    // stood at the click, passing over those removed from the page before their turn.
    const auto run = std::make_shared<SaveRun>();
    for (CroppableThumbnail *card : std::as_const(item_widgets)) {
        run->cards.append(card);
        run->names.append(QFileInfo(card->image_path).fileName());
        run->sources.append(canonical(card->image_path));
    }
    run->size = QSize(*width, *height);
    const int total = int(run->cards.size());
    run->errors.resize(total);
    progress_bar->setValue(0);
    progress_bar->setMaximum(total);

    // The workers read and write the files; this thread hands out the cards and stays responsive.
    QEventLoop wait;
    run->wait = &wait;
    connect(this, &QObject::destroyed, &wait, &QEventLoop::quit);
    _start_save_jobs(run);
    if (run->done < total)
        wait.exec();
    run->wait = nullptr;
    // Cut short: the page, or the program, is closing.
    if (!self || run->done < total)
        return;

    QStringList entries;
    for (int i = 0; i < total; ++i) {
        if (!run->errors.at(i).isNull())
            entries.append(u'\'' + run->names.at(i) + QStringLiteral("': ") + run->errors.at(i));
    }
    QString summary = QStringLiteral("成功处理 %1 张图片。\n失败 %2 张。").arg(run->successes).arg(entries.size());
    if (!entries.isEmpty())
        summary += QStringLiteral("\n\n错误详情:\n") + entries.join(u'\n');
    kit::MessageBox(QStringLiteral("处理完成"), summary, window()).exec();
    if (self)
        progress_bar->setValue(0);
}

void ImageCropperApp::_start_save_jobs(const std::shared_ptr<SaveRun> &run)
{
    const int total = int(run->cards.size());
    while (run->wait && run->next < total && run->running < SAVE_WORKERS) {
        const int index = run->next;
        const CroppableThumbnail *card = run->cards.at(index);
        if (!card || !item_widgets.contains(card)) {
            ++run->next;
            ++run->done;
            progress_bar->setValue(run->done);
            continue;
        }
        SaveJob job;
        const QString error = _prepare_save_job(*card, index, *run, job);
        if (!error.isEmpty()) {
            ++run->next;
            _card_done(*run, index, error);
            continue;
        }
        // A card waits while its output file is being written by another, or while its
        // picture would take the pictures being decoded past the memory bound.
        const qint64 pixels = qint64(card->original_size.width()) * card->original_size.height();
        if (run->writing.contains(job.target) || (run->running > 0 && run->pixels + pixels > SAVE_PIXEL_BUDGET))
            break;
        ++run->next;
        ++run->running;
        run->pixels += pixels;
        run->writing.insert(job.target);
        m_save_pool.start([this, run, job, index, pixels] {
            QString error;
            try {
                error = save_cropped(job);
            } catch (const std::exception &failure) {
                error = QString::fromLocal8Bit(failure.what());
            }
            // Dropped, never run, if the page is gone by then.
            QMetaObject::invokeMethod(this, [this, run, index, target = job.target, pixels, error] {
                _save_job_done(run, index, target, pixels, error);
            }, Qt::QueuedConnection);
        });
    }
    if (run->wait && run->done == total)
        run->wait->quit();
}

QString ImageCropperApp::_prepare_save_job(const CroppableThumbnail &card, int index, const SaveRun &run,
                                           SaveJob &job) const
{
    if (!card.original_size.isValid())
        return QStringLiteral("图片未能加载: ") + card.load_error;
    const QRect box = card.get_crop_parameters_for_save();
    if (box.width() <= 0 || box.height() <= 0)
        return QStringLiteral("裁剪区域为空（输出尺寸无效，或宽高比相对图片过于极端）");

    // The naming rule, the format and the folder as they are now, when the card's turn comes.
    const FileNameParts name = split_file_name(run.names.at(index));
    const OutputFormat format = output_format(format_combo->currentText(), name.extension, card.original_format);
    const QString file_name = output_base_name(rename_combo->currentText(), index + 1, name.base) + format.extension;
    const QString target = QDir(output_directory).filePath(file_name);
    const QString existing = canonical(target);
    if (!existing.isEmpty()) {
        if (run.sources.contains(existing))
            return QStringLiteral("输出文件 %1 是一张源图片，不会覆盖它").arg(file_name);
        const auto earlier = run.written_by.constFind(existing);
        if (earlier != run.written_by.cend())
            return QStringLiteral("输出文件 %1 已由本次保存中的 '%2' 写入，不会覆盖它").arg(file_name, *earlier);
    }
    job = {card.image_path, card.source_stamp, box, run.size, QFileInfo(target).absoluteFilePath(),
           format.options, resize_threads()};
    return {};
}

void ImageCropperApp::_save_job_done(const std::shared_ptr<SaveRun> &run, int index, const QString &target,
                                     qint64 pixels, const QString &error)
{
    --run->running;
    run->pixels -= pixels;
    run->writing.remove(target);
    if (!run->wait)
        return;
    if (error.isEmpty())
        run->written_by.insert(canonical(target), run->names.at(index));
    _card_done(*run, index, error);
    _start_save_jobs(run);
}

void ImageCropperApp::_card_done(SaveRun &run, int index, const QString &error)
{
    if (error.isEmpty())
        ++run.successes;
    else
        run.errors[index] = error;
    ++run.done;
    progress_bar->setValue(run.done);
}
