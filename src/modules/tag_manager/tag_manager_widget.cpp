/*
 * Builds the tag manager page and carries out its actions on the loaded folder. Captions move
 * between three places: the file, the cache of pending texts in folder_state(), and the editor,
 * which holds the newest text of the shown caption. Edits only flag a caption as unsaved; its text
 * enters the cache when another image is shown or a batch run starts, and reaches the disk on
 * saving. Batch runs therefore call cacheShownCaption() first, and _update_ui_state() derives the
 * buttons' enabled state from the shared state after a change.
 */
#include "modules/tag_manager/tag_manager_widget.h"

#include "modules/tag_manager/baidu_translate.h"
#include "modules/tag_manager/caption_files.h"
#include "modules/tag_manager/file_name_label.h"
#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/keyword_tables.h"
#include "modules/tag_manager/local_translators.h"
#include "modules/tag_manager/single_image_flip_view.h"
#include "modules/tag_manager/tag_analysis.h"
#include "modules/tag_manager/tag_batch_edit.h"

#include "kit/body_label.h"
#include "kit/combo_box.h"
#include "kit/fluent_icon.h"
#include "kit/icon_widget.h"
#include "kit/info_bar.h"
#include "kit/line_edit.h"
#include "kit/message_box.h"
#include "kit/pips_pager.h"
#include "kit/primary_push_button.h"
#include "kit/push_button.h"
#include "kit/smooth_scroll_area.h"
#include "kit/text_edit.h"
#include "kit/tree_view.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <optional>

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// A modal box over the host window with "OK" and "Cancel"; true when OK closed it.
bool ask(const QString &title, const QString &text, QWidget *parent)
{
    kit::MessageBox box(title, text, parent);
    return box.exec() == 1;
}

// Each ASCII comma with the white space around it becomes ", "; then the ends are trimmed.
// White space after one comma is not also taken as before the next: ",," gives ", , ".
QString normalize_commas(const QString &text)
{
    // Traced for "a ,b , c": the space after "a" is held, the comma drops it and writes ", ", and
    // the same happens after "b", giving "a, b, c". Held space is written out only when another
    // character follows, so the gap in "red car" survives.
    QString out;
    out.reserve(text.size() + 8);
    QString held; // white space kept back until it is known whether a comma follows
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char(',')) {
            held.clear();
            out += QStringLiteral(", ");
            // Steps over the comma first, then over the white space behind it.
            for (++i; i < text.size() && is_caption_space(text[i].unicode()); ++i) {
            }
        } else if (is_caption_space(c.unicode())) {
            held += c;
            ++i;
        } else {
            out += held;
            held.clear();
            out += c;
            ++i;
        }
    }
    return strip_caption_space(out);
}

enum class Direction { ToChinese, ToEnglish };

// Runs the engine the box names; nothing when the local models are not set up (a set-up
// failure has been shown already).
std::optional<TranslationResult> run_engine(const QString &engine, const QString &text, Direction direction,
                                            QWidget *page)
{
    // The engine is recognised by a part of its name, so the texts put into the combo box have to
    // keep containing these words.
    const bool to_chinese = direction == Direction::ToChinese;
    if (engine.contains(QStringLiteral("本地翻译"))) {
        if (!init_translators(page))
            return std::nullopt;
        // Holds a shared pointer of its own, so the translation stays alive for the whole run.
        const auto translation = folder_state().translators.value(to_chinese ? QStringLiteral("en_zh")
                                                                             : QStringLiteral("zh_en"));
        // Set-up can succeed and still leave a null entry for a direction; that is reported as an
        // error instead of being dereferenced.
        if (!translation)
            return TranslationResult{{}, to_chinese ? QStringLiteral("本地英译中翻译器不可用")
                                                    : QStringLiteral("本地中译英翻译器不可用")};
        return translate_locally(*translation, text);
    }
    if (engine.contains(QStringLiteral("百度翻译"))) {
        return translate_with_baidu(text, page->window(), to_chinese ? QStringLiteral("en") : QStringLiteral("zh"),
                                    to_chinese ? QStringLiteral("zh") : QStringLiteral("en"));
    }
    // A name that matches neither engine ends like a missing set-up: the callers do nothing.
    return std::nullopt;
}

// The image of the folder whose caption file is txt_path, if any.
std::optional<QString> image_with_caption(const QString &txt_path)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    // For "cat_translated.txt" the stem is "cat_translated". The prefix test below is a cheap
    // filter that also lets "cat_translated2.png" through; comparing the full caption paths
    // settles it.
    const QString stem = fileName(txt_path).chopped(4); // without ".txt"
    for (const QString &image : std::as_const(folder_state().all_images)) {
        // Only images named like the stem can have this caption; only they are looked up.
        if (!fileName(image).startsWith(stem, sensitivity))
            continue;
        const std::optional<QString> caption = find_txt_path(image);
        if (caption && caption->compare(txt_path, sensitivity) == 0)
            return image;
    }
    return std::nullopt;
}

// The caption files of the folder's images, each once (two images may share one), in image order.
QStringList distinct_caption_files()
{
    // With "a.png" and "a.jpg" both using "a.txt", a batch run over the images would edit that
    // caption twice, for instance adding a tag two times.
    QStringList files;
    QSet<QString> seen;
    for (const QString &image : std::as_const(folder_state().all_images)) {
        const std::optional<QString> txt = find_txt_path(image);
        if (txt && !seen.contains(*txt)) {
            seen.insert(*txt);
            files.append(*txt);
        }
    }
    return files;
}

// The caption's text as the operations over all captions see it: the cached text, else the
// file's, else (unreadable) the empty text.
QString caption_text(const QString &txt_path)
{
    const FolderState &state = folder_state();
    // The cache comes first because it holds text newer than the file. For the shown caption that
    // is true only after cacheShownCaption() has run.
    if (const auto cached = state.pending_content.constFind(txt_path); cached != state.pending_content.cend())
        return *cached;
    // An unreadable file counts as having no tags, so analysis finds nothing in it and a batch
    // edit sees no change to store.
    return read_file_content(txt_path).text.value_or(QString());
}

} // namespace

// The order matters: the columns create the widgets that _connect_signals() and _update_ui_state()
// use without null checks.
TagManagerWidget::TagManagerWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tagManagerInterface"));
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // A window smaller than the controls scrolls the page instead of squeezing them together.
    auto *scroll = new kit::SmoothScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setCornerWidget(new QWidget); // the style's own corner is a framed box between the bars
    pageLayout->addWidget(scroll);
    // Has no parent yet; the scroll area takes it over in setWidget() below, once its layout is in
    // place.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 10, 10, 10);

    _create_top_bar(layout);
    splitter = new QSplitter(Qt::Horizontal);
    layout->addWidget(splitter, 1);
    _create_left_column(splitter);
    _create_center_column(splitter);
    _create_right_column(splitter);
    splitter->setHandleWidth(1);
    // The indexes follow the order in which the columns were added: images, captions, analysis.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 3);
    scroll->setWidget(content);

    _load_icons();
    _connect_signals();
    // No signal has fired yet, so the buttons get their first enabled state here.
    _update_ui_state();
}

QWidget *TagManagerWidget::_create_header_widget(const QIcon &icon, const QString &text)
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 5);
    layout->setSpacing(8);
    layout->addWidget(new kit::IconWidget(icon));
    layout->addWidget(new kit::BodyLabel(text));
    layout->addStretch();
    return header;
}

void TagManagerWidget::_create_top_bar(QVBoxLayout *pageLayout)
{
    // Created without a parent, as are the controls below; adding them to a layout gives them one,
    // which then deletes them.
    auto *bar = new QWidget;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 5);
    using kit::FluentIcon;
    btn_load_folder = new kit::PrimaryPushButton(kit::icon(FluentIcon::FOLDER), QStringLiteral(" 导入文件夹"));
    btn_analyze = new kit::PushButton(kit::icon(FluentIcon::IOT), QStringLiteral(" 分析所有标签"));
    translation_engine_combo = new kit::ComboBox;
    // run_engine() looks for these words in the current text, so a renamed entry must be changed
    // there as well.
    translation_engine_combo->addItems({QStringLiteral("本地翻译"), QStringLiteral("百度翻译")});
    btn_translate = new kit::PushButton(kit::icon(FluentIcon::LANGUAGE), QStringLiteral(" 翻译 (英->中)"));
    btn_reverse_translate = new kit::PushButton(kit::icon(FluentIcon::LANGUAGE), QStringLiteral(" 翻译 (中->英)"));
    btn_save_translation = new kit::PushButton(kit::icon(FluentIcon::SAVE), QStringLiteral(" 保存翻译结果"));
    layout->addWidget(btn_load_folder);
    layout->addWidget(btn_analyze);
    layout->addSpacing(20);
    layout->addWidget(new kit::BodyLabel(QStringLiteral("翻译引擎:")));
    layout->addWidget(translation_engine_combo);
    layout->addWidget(btn_translate);
    layout->addWidget(btn_reverse_translate);
    layout->addWidget(btn_save_translation);
    layout->addStretch(1);
    pageLayout->addWidget(bar);
}

void TagManagerWidget::_create_left_column(QSplitter *columns)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 5, 0);
    flipView = new SingleImageFlipView(this);
    pager = new kit::HorizontalPipsPager(this);
    image_filename_label = new FileNameLabel(QStringLiteral("请点击“导入文件夹”开始"));
    image_filename_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(flipView, 1);
    layout->addWidget(pager);
    layout->addWidget(image_filename_label);
    columns->addWidget(column);
}

void TagManagerWidget::_create_center_column(QSplitter *columns)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(5, 0, 5, 0);

    auto *grid = new QWidget;
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    tag_entry = new kit::LineEdit;
    tag_entry->setPlaceholderText(QStringLiteral("要添加的标签"));
    tag_entry->setClearButtonEnabled(true);
    position_combobox = new kit::ComboBox;
    // These texts are passed on as the position. apply_tag_modification() knows "Top" and "Middle"
    // and takes anything else as the end.
    position_combobox->addItems({QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
    position_combobox->setCurrentText(QStringLiteral("Bottom"));
    using kit::FluentIcon;
    btn_add_tag_view = new kit::PushButton(kit::icon(FluentIcon::ADD_TO), QStringLiteral(" 添加到当前"));
    btn_add_tag_all = new kit::PushButton(kit::icon(FluentIcon::ADD), QStringLiteral(" 添加到所有"));
    btn_save_current = new kit::PrimaryPushButton(kit::icon(FluentIcon::SAVE), QStringLiteral(" 保存当前"));
    btn_save_all = new kit::PushButton(kit::icon(FluentIcon::SAVE_AS), QStringLiteral(" 保存所有更改"));
    // The grid has five columns. In the first row the tag entry spans two of them; the button rows
    // split the same five into two and three.
    gridLayout->addWidget(new kit::BodyLabel(QStringLiteral("标签:")), 0, 0);
    gridLayout->addWidget(tag_entry, 0, 1, 1, 2);
    gridLayout->addWidget(new kit::BodyLabel(QStringLiteral("位置:")), 0, 3);
    gridLayout->addWidget(position_combobox, 0, 4);
    gridLayout->addWidget(btn_add_tag_view, 1, 0, 1, 2);
    gridLayout->addWidget(btn_add_tag_all, 1, 2, 1, 3);
    gridLayout->addWidget(btn_save_current, 2, 0, 1, 2);
    gridLayout->addWidget(btn_save_all, 2, 2, 1, 3);
    layout->addWidget(grid);

    layout->addWidget(_create_header_widget(kit::icon(FluentIcon::DOCUMENT), QStringLiteral("原始内容 (.txt)")));
    original_text_area = new kit::TextEdit;
    layout->addWidget(original_text_area, 1);
    layout->addWidget(_create_header_widget(kit::icon(FluentIcon::SYNC), QStringLiteral("翻译结果")));
    translated_text_area = new kit::TextEdit;
    layout->addWidget(translated_text_area, 1);
    columns->addWidget(column);
}

void TagManagerWidget::_create_right_column(QSplitter *columns)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(5, 0, 0, 0);
    layout->addWidget(_create_header_widget(kit::icon(kit::FluentIcon::SEARCH), QStringLiteral("标签分析")));

    analysis_tree = new kit::TreeView(this);
    analysis_model = new QStandardItemModel(this);
    // Setting the model creates the selection model that _connect_signals() listens to. Setting
    // another model later would bring a new selection model without that connection, so the
    // analysis clears and refills this one.
    analysis_tree->setModel(analysis_model);
    setAnalysisColumns();
    layout->addWidget(analysis_tree, 1);

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    replace_entry = new kit::LineEdit;
    replace_entry->setPlaceholderText(QStringLiteral("替换为新标签"));
    replace_entry->setClearButtonEnabled(true);
    replace_button = new kit::PushButton(kit::icon(kit::FluentIcon::EDIT), QStringLiteral(" 替换选中"));
    delete_button = new kit::PushButton(kit::icon(kit::FluentIcon::DELETE), QStringLiteral(" 删除选中"));
    rowLayout->addWidget(replace_entry, 1);
    rowLayout->addWidget(replace_button);
    rowLayout->addWidget(delete_button);
    layout->addWidget(row);
    columns->addWidget(column);
}

void TagManagerWidget::setAnalysisColumns()
{
    analysis_model->setHorizontalHeaderLabels(
        {QStringLiteral("关键词"), QStringLiteral("次数"), QStringLiteral("翻译")});
    // Set again whenever the columns are made anew: the header forgets the modes of removed sections.
    QHeaderView *header = analysis_tree->header();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // The count column takes just the width it needs; the keyword and translation columns share
    // the rest.
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
}

void TagManagerWidget::_load_icons()
{
    // The icons follow the theme, so the analysis tree stays readable after a switch.
    const QHash<QString, kit::FluentIcon> chosen{
        {QStringLiteral("Trigger Word"), kit::FluentIcon::TAG},
        {QStringLiteral("Composition"), kit::FluentIcon::TILES},
        {QStringLiteral("Subject"), kit::FluentIcon::PEOPLE},
        {QStringLiteral("Angle"), kit::FluentIcon::VIDEO},
        {QStringLiteral("Color"), kit::FluentIcon::PALETTE},
        {QStringLiteral("Style"), kit::FluentIcon::BRUSH},
    };
    // Goes through the keyword table, not the map above, so a category without a chosen icon still
    // gets an entry, the question icon.
    for (const auto &[key, words] : KEYWORD_CATEGORIES())
        folder_state().category_icons.insert(key, kit::icon(chosen.value(key, kit::FluentIcon::QUESTION)));
}

void TagManagerWidget::_connect_signals()
{
    connect(btn_load_folder, &QPushButton::clicked, this, &TagManagerWidget::_load_folder);
    // Pager and view drive each other. The exchange ends only because setting an index that is
    // already current brings no further change.
    connect(pager, &kit::HorizontalPipsPager::currentIndexChanged, flipView, &kit::FlipView::setCurrentIndex);
    connect(flipView, &kit::FlipView::currentIndexChanged, pager, &kit::HorizontalPipsPager::setCurrentIndex);
    connect(flipView, &kit::FlipView::currentIndexChanged, this, &TagManagerWidget::_on_image_switched);
    connect(btn_analyze, &QPushButton::clicked, this, &TagManagerWidget::_analyze_all_tags);
    connect(btn_translate, &QPushButton::clicked, this, &TagManagerWidget::_translate_content);
    connect(btn_reverse_translate, &QPushButton::clicked, this, &TagManagerWidget::_reverse_translate_content);
    connect(btn_save_translation, &QPushButton::clicked, this, &TagManagerWidget::_save_translation);
    connect(btn_add_tag_view, &QPushButton::clicked, this, &TagManagerWidget::_add_tag_to_current_view);
    connect(btn_add_tag_all, &QPushButton::clicked, this, &TagManagerWidget::_add_tag_to_all);
    connect(btn_save_current, &QPushButton::clicked, this, &TagManagerWidget::_save_current_txt_file);
    connect(btn_save_all, &QPushButton::clicked, this, &TagManagerWidget::_save_all_changes);
    connect(original_text_area, &QTextEdit::textChanged, this, &TagManagerWidget::_on_text_area_change);
    // The translation buttons depend on whether this area holds text, so its changes go straight
    // to the state update. The caption editor has a slot of its own because an edit there also
    // flags the caption.
    connect(translated_text_area, &QTextEdit::textChanged, this, &TagManagerWidget::_update_ui_state);
    connect(analysis_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TagManagerWidget::_update_ui_state);
    connect(replace_button, &QPushButton::clicked, this, &TagManagerWidget::_handle_replace_action);
    connect(delete_button, &QPushButton::clicked, this, &TagManagerWidget::_handle_delete_action);
}

void TagManagerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor runs before the layout has given the view its real size, so the page size is
    // set at the first show. Later changes arrive through the view's own resize event.
    if (_is_first_show) {
        flipView->setItemSize(flipView->size());
        _is_first_show = false;
    }
}

// The one place that enables and disables the action buttons. It reads the shared state and the
// widgets and changes neither the captions nor the flags, so it can be called after any step.
void TagManagerWidget::_update_ui_state()
{
    const FolderState &state = folder_state();
    const bool hasImages = !state.all_images.isEmpty();
    const bool captionShown = state.current_txt_path.has_value();
    const bool translation = !translated_text_area->text().isEmpty();
    const bool selection = analysis_tree->selectionModel()->hasSelection();
    btn_analyze->setEnabled(hasImages);
    btn_translate->setEnabled(captionShown);
    // Translating back needs a text to translate and a caption to receive it.
    btn_reverse_translate->setEnabled(captionShown && translation);
    btn_save_translation->setEnabled(captionShown && translation);
    // A caption that could not be read is shown disabled, and no tag may be added to it.
    btn_add_tag_view->setEnabled(captionShown && original_text_area->isEnabledTo(this));
    btn_add_tag_all->setEnabled(hasImages);
    // The left side guards the right: the path is dereferenced only when there is one.
    btn_save_current->setEnabled(captionShown && state.unsaved_changes.value(*state.current_txt_path));
    btn_save_all->setEnabled(state.unsaved_changes.any());
    replace_button->setEnabled(selection && hasImages);
    delete_button->setEnabled(selection && hasImages);
}

// Gives an empty string when the dialog is cancelled, which _load_folder() takes as leaving the
// loaded folder as it is.
QString TagManagerWidget::chooseFolder(const QString &startFolder)
{
    // Parented to the window, not the page: the page's ancestors carry a transparent
    // background rule that would cascade into the dialog and make it unreadable.
    return QFileDialog::getExistingDirectory(window(), QStringLiteral("选择图片文件夹"), startFolder);
}

void TagManagerWidget::_load_folder(bool)
{
    FolderState &state = folder_state();
    // Asked before anything is touched. Refusing here, or cancelling the folder dialog next, keeps
    // the old folder with its unsaved texts.
    if (state.unsaved_changes.any()
        && !ask(QStringLiteral("未保存的更改"),
                                 QStringLiteral("当前有未保存的更改，加载新文件夹将丢失它们。是否继续？"),
                                 window()))
        return;
    const QString folder = chooseFolder(state.base_folder.isEmpty() ? QDir::homePath() : state.base_folder);
    if (folder.isEmpty())
        return;

    state.all_images.clear();
    state.current_index = -1;
    state.base_folder = folder;
    // The path and the flags have to go before the first image is shown: _on_image_switched()
    // caches the editor's text for a flagged path, which would carry a caption of the old folder
    // into the new state.
    state.current_txt_path.reset();
    state.unsaved_changes.clear();
    state.pending_content.clear();
    // The dropped changes took the title's mark with them.
    removeTitleMark();
    // clear() removes the columns and their headers too; _analyze_all_tags() sets them up again.
    analysis_model->clear();
    replace_entry->clear();

    FolderListing listing = list_folder_images(folder);
    if (!listing.error.isEmpty())
        ask(QStringLiteral("错误"), QStringLiteral("无法读取文件夹内容: ") + listing.error, window());
    // After a listing error the list is empty, so the branch for an empty folder below puts the
    // prompt back.
    state.all_images = std::move(listing.images);

    flipView->clear();
    if (state.all_images.isEmpty()) {
        ask(QStringLiteral("无图片"), QStringLiteral("该文件夹下没有符合条件的图片文件"), window());
        image_filename_label->setPrompt(QStringLiteral("请点击“导入文件夹”开始"));
        // The caption path is already reset, so the text change this causes flags nothing.
        original_text_area->clear();
        pager->setPageNumber(0);
    } else {
        flipView->addImages(state.all_images);
        flipView->setItemSize(flipView->size());
        pager->setPageNumber(int(state.all_images.size()));
        // Called directly, so that the first caption loads even if the view reports no index
        // change. Should the view report index 0 as well, the same caption is merely loaded again.
        _on_image_switched(0);
    }
    _update_ui_state();
}

void TagManagerWidget::_on_image_switched(int index)
{
    FolderState &state = folder_state();
    // Covers an index of -1 and one left over from a longer list.
    if (index < 0 || index >= state.all_images.size()) {
        image_filename_label->setPrompt(QStringLiteral("请导入文件夹"));
        original_text_area->clear();
        translated_text_area->clear();
        state.current_index = -1;
        return;
    }
    // Must come before the load below, which replaces both the caption path and the editor's text;
    // typing not cached by then would be lost.
    cacheShownCaption();
    state.current_index = index;
    _load_image_and_tags(index);
    _update_ui_state();
}

void TagManagerWidget::cacheShownCaption()
{
    FolderState &state = folder_state();
    // An unflagged caption is left out of the cache, so it is read from its file the next time it
    // is shown.
    if (state.current_txt_path && state.unsaved_changes.value(*state.current_txt_path))
        state.pending_content.insert(*state.current_txt_path, original_text_area->text());
}

// The common end of the batch runs: the new text goes into the cache under its path and waits
// there for a save. Nothing is written to disk here.
void TagManagerWidget::storeChangedCaption(const QString &txt_path, const QString &text)
{
    FolderState &state = folder_state();
    state.pending_content.insert(txt_path, text);
    // Flagged before the editor changes, so the change does not mark the window title.
    state.unsaved_changes.set(txt_path, true);
    // Comparing with an empty optional is false, so without a shown caption only the cache and the
    // flag change.
    if (txt_path == state.current_txt_path)
        original_text_area->setPlainText(text);
}

void TagManagerWidget::_load_image_and_tags(int index_to_load)
{
    FolderState &state = folder_state();
    if (index_to_load < 0 || index_to_load >= state.all_images.size())
        return;
    const QString image = state.all_images.at(index_to_load);
    // Loading sets the editor's text, which would otherwise reach _on_text_area_change() like
    // typing. Only the editor is silenced; clearing the translation below still updates the
    // buttons.
    const QSignalBlocker blocker(original_text_area);
    image_filename_label->setFileName(fileName(image));
    state.current_txt_path = find_txt_path(image);

    QString text;
    bool editable = true;
    if (!state.current_txt_path) {
        text = QStringLiteral("[未找到标签文件]");
        // The placeholder goes into the same editor as a caption. Disabling the editor is what
        // keeps it from being edited, flagged or given a tag.
        editable = false;
    } else if (const auto cached = state.pending_content.constFind(*state.current_txt_path);
               cached != state.pending_content.cend()) {
        // Unsaved text wins over the file, so going away from an image and back keeps the edits.
        text = *cached;
    } else {
        ReadResult read = read_file_content(*state.current_txt_path);
        if (read.text) {
            text = std::move(*read.text);
        } else {
            text = QStringLiteral("[读取错误]: ") + read.error;
            editable = false;
        }
    }
    original_text_area->setPlainText(text);
    original_text_area->setEnabled(editable);
    // The translation belonged to the caption shown before; left in place, it could be saved under
    // this one's name.
    translated_text_area->clear();
    // _on_text_area_change() ignores an unmodified document, so a freshly loaded caption has to
    // start as one.
    original_text_area->document()->setModified(false);
}

void TagManagerWidget::_on_text_area_change()
{
    FolderState &state = folder_state();
    // A disabled editor holds a placeholder or an error text, never a caption to save.
    if (!state.current_txt_path || !original_text_area->isEnabled()
        || !original_text_area->document()->isModified())
        return;
    // Only the first edit after a load or save goes further; later keystrokes stop here, and the
    // title is not touched again.
    if (state.unsaved_changes.value(*state.current_txt_path))
        return;
    state.unsaved_changes.set(*state.current_txt_path, true);
    const QString title = window()->windowTitle();
    // Another caption may have set the mark already, so it is not added twice.
    if (!title.isEmpty() && !title.endsWith(QLatin1String(" *")))
        window()->setWindowTitle(title + QStringLiteral(" *"));
    _update_ui_state();
}

void TagManagerWidget::_add_tag_to_current_view(bool)
{
    // The button is disabled in these cases too; the test keeps the slot right when it is called
    // another way.
    if (!folder_state().current_txt_path || !original_text_area->isEnabled())
        return;
    const QString tag = strip_caption_space(tag_entry->text());
    if (tag.isEmpty())
        return;
    // The change runs through the editor, whose signal flags the caption; the cache gets it later.
    // With "a, b" and "Middle" the index is 2 / 2 = 1, so the result is "a, tag, b".
    original_text_area->setPlainText(
        apply_tag_modification(original_text_area->text(), tag, position_combobox->currentText()));
    kit::InfoBar::info(QStringLiteral("成功"), QStringLiteral("标签 '") + tag + QStringLiteral("' 已添加到当前视图 (未保存)"),
                       window());
}

void TagManagerWidget::_add_tag_to_all(bool)
{
    FolderState &state = folder_state();
    if (state.all_images.isEmpty())
        return;
    const QString tag = strip_caption_space(tag_entry->text());
    if (tag.isEmpty())
        return;
    const QString position = position_combobox->currentText();
    // The loop below reads the cache and the files, not the editor. Without this step the tag
    // would be added to an older text, which would then replace what was typed.
    cacheShownCaption();

    int modified_count = 0;
    for (const QString &txt : distinct_caption_files()) {
        QString text;
        if (const auto cached = state.pending_content.constFind(txt); cached != state.pending_content.cend()) {
            text = *cached;
        } else {
            // Read directly instead of through caption_text(), which gives an empty text for an
            // unreadable file. Here that would make the new tag the whole caption, and a later
            // save would write it over the file.
            ReadResult read = read_file_content(txt);
            if (!read.text)
                continue;
            text = std::move(*read.text);
        }
        storeChangedCaption(txt, apply_tag_modification(text, tag, position));
        ++modified_count;
    }
    kit::InfoBar::success(QStringLiteral("批量添加完成"),
                          QStringLiteral("已为 %1 个文件在缓存中添加标签").arg(modified_count), window());
    _update_ui_state();
}

// The counterpart of the mark that _on_text_area_change() appends; an empty title is left alone.
void TagManagerWidget::removeTitleMark()
{
    QString title = window()->windowTitle();
    if (!title.isEmpty())
        window()->setWindowTitle(title.remove(QStringLiteral(" *")));
}

void TagManagerWidget::_save_current_txt_file(bool)
{
    FolderState &state = folder_state();
    if (!state.current_txt_path || !state.unsaved_changes.value(*state.current_txt_path))
        return;
    const QString path = *state.current_txt_path;
    // Saves the editor's text, since the cache may be older than the last keystrokes. On failure
    // the flag and the cache stay as they are, so the save can be tried again.
    if (const auto error = write_file_content(path, original_text_area->text())) {
        ask(QStringLiteral("保存失败"), QStringLiteral("无法保存文件：") + *error, window());
    } else {
        state.unsaved_changes.set(path, false);
        // The file now holds the text; with the entry gone, the next visit reads it from there.
        state.pending_content.remove(path);
        // Makes the next edit count as a new change after this save.
        original_text_area->document()->setModified(false);
        removeTitleMark();
        kit::InfoBar::success(QStringLiteral("保存成功"), fileName(path) + QStringLiteral(" 已保存"), window());
    }
    _update_ui_state();
}

void TagManagerWidget::_save_all_changes(bool)
{
    FolderState &state = folder_state();
    // A copy of the list, so clearing flags inside the loop does not disturb the iteration.
    const QStringList files_to_save = state.unsaved_changes.flagged();
    if (files_to_save.isEmpty())
        return;
    if (!ask(QStringLiteral("确认保存"),
                              QStringLiteral("即将保存 %1 个文件的更改。是否继续？").arg(files_to_save.size()),
                              window()))
        return;

    int saved_count = 0;
    int failed_count = 0;
    for (const QString &path : files_to_save) {
        QString text;
        // The shown caption is taken from the editor, which can be ahead of the cache; the others
        // were cached when they were left or changed by a batch run.
        if (path == state.current_txt_path) {
            text = original_text_area->text();
        } else if (const auto cached = state.pending_content.constFind(path); cached != state.pending_content.cend()) {
            text = *cached;
        } else {
            // A flagged path without any text to write is passed over: it stays flagged and counts
            // neither as saved nor as failed.
            continue;
        }
        if (write_file_content(path, text)) {
            // A failure does not stop the run. With three captions and one failure, two are
            // written and the third keeps its flag and text for another try.
            ++failed_count;
            continue;
        }
        state.unsaved_changes.set(path, false);
        state.pending_content.remove(path);
        ++saved_count;
    }
    // A save that wrote nothing is no success: the failure bar stands alone.
    if (saved_count > 0 || failed_count == 0) {
        kit::InfoBar::success(QStringLiteral("全部保存"),
                              QStringLiteral("%1 个文件的更改已写入磁盘").arg(saved_count), window());
    }
    if (failed_count > 0) {
        kit::InfoBar::error(QStringLiteral("部分保存失败"),
                            QStringLiteral("%1 个文件无法写入，仍保留未保存的更改").arg(failed_count), window());
    }
    // The mark stays while any caption is still unsaved.
    if (!state.unsaved_changes.any())
        removeTitleMark();
    _update_ui_state();
}

void TagManagerWidget::_translate_content(bool)
{
    const QString engine = translation_engine_combo->currentText();
    const QString text = strip_caption_space(original_text_area->text());
    if (text.isEmpty())
        return;
    const std::optional<TranslationResult> result = run_engine(engine, text, Direction::ToChinese, this);
    // No result means there is nothing to report here, so the old translation stays.
    if (!result)
        return;
    if (!result->error.isEmpty()) {
        ask(QStringLiteral("翻译错误"), result->error, window());
        // The error also goes into the translation area, in brackets, and replaces the earlier
        // translation there.
        translated_text_area->setPlainText(QLatin1Char('[') + result->error + QLatin1Char(']'));
        return;
    }
    if (result->translation.isEmpty())
        return;
    // Brings the separators into the ", " form of the tag lists. The text change enables the
    // buttons for translating back and saving.
    translated_text_area->setPlainText(normalize_commas(result->translation));
    kit::InfoBar::success(QStringLiteral("翻译成功"), QStringLiteral("已使用 ") + engine + QStringLiteral(" 完成翻译"),
                          window());
}

void TagManagerWidget::_reverse_translate_content(bool)
{
    // A disabled editor shows why the image has no readable caption: nothing may replace it.
    if (!original_text_area->isEnabled())
        return;
    const QString engine = translation_engine_combo->currentText();
    const QString text = strip_caption_space(translated_text_area->text());
    if (text.isEmpty())
        return;
    const std::optional<TranslationResult> result = run_engine(engine, text, Direction::ToEnglish, this);
    if (!result)
        return;
    // Unlike the forward direction, the error is shown only in a box: text put into this editor
    // would count as an edit of the caption.
    if (!result->error.isEmpty()) {
        ask(QStringLiteral("翻译错误"), result->error, window());
        return;
    }
    // An empty answer would wipe the caption, so it is dropped.
    if (result->translation.isEmpty())
        return;
    // A change like any edit: the caption becomes unsaved.
    original_text_area->setPlainText(normalize_commas(result->translation));
    kit::InfoBar::success(QStringLiteral("反向翻译成功"),
                          QStringLiteral("已使用 ") + engine + QStringLiteral(" 完成翻译"), window());
}

void TagManagerWidget::_save_translation(bool)
{
    const FolderState &state = folder_state();
    if (!state.current_txt_path)
        return;
    const QString text = strip_caption_space(translated_text_area->text());
    if (text.isEmpty())
        return;
    const QString &caption = *state.current_txt_path;
    // For "cat.txt" the target is "cat_translated.txt" in the same folder.
    const QString target = caption.chopped(4) + QStringLiteral("_translated.txt"); // caption paths end in ".txt"
    std::optional<QString> error;
    // If the folder also holds "cat_translated.png", that target can be its caption, and saving
    // would replace its tags. The save is then refused with an error naming both files.
    if (const std::optional<QString> image = image_with_caption(target)) {
        error = QStringLiteral("%1 是图片 %2 的标签文件，保存翻译会覆盖它").arg(fileName(target), fileName(*image));
    } else {
        error = write_file_content(target, text);
    }
    if (error) {
        ask(QStringLiteral("保存失败"), QStringLiteral("无法保存翻译文件：") + *error, window());
        return;
    }
    kit::InfoBar::success(QStringLiteral("保存成功"), QStringLiteral("翻译已保存到 ") + fileName(target), window());
}

void TagManagerWidget::_analyze_all_tags(bool)
{
    const FolderState &state = folder_state();
    if (state.all_images.isEmpty())
        return;
    // In this order: clearing drops the columns, so labels and resize modes are set again
    // afterwards, before any rows arrive.
    analysis_model->clear();
    setAnalysisColumns();
    init_translators(this); // without models every translation reads "N/A"
    // Fetched after the set-up, which fills the map that state refers to. A missing entry gives a
    // null pointer, which translate_rows() accepts.
    const std::shared_ptr<translate::Translation> translator = state.translators.value(QStringLiteral("en_zh"));

    TagCounter counter;
    // Goes by image, not by distinct file, so a caption shared by two images is counted for both.
    for (const QString &image : state.all_images) {
        if (const std::optional<QString> txt = find_txt_path(image))
            counter.add_caption(caption_text(*txt));
    }
    const std::vector<CategoryCount> results = counter.results();
    // The translations are made first, in one batch of distinct words, and then looked up by text
    // while the rows are built.
    fill_analysis_model(*analysis_model, results, translate_rows(translator.get(), row_texts(results)), state.category_icons);
    analysis_tree->expandAll();
    kit::InfoBar::success(QStringLiteral("分析完成"),
                          QStringLiteral("已完成对 %1 个文件的标签分析").arg(state.all_images.size()), window());
    _update_ui_state();
}

void TagManagerWidget::_handle_replace_action(bool)
{
    // The word is the operation's key as well: _handle_batch_operation() compares it and takes any
    // other text as a deletion.
    _handle_batch_operation(QStringLiteral("替换"));
}

void TagManagerWidget::_handle_delete_action(bool)
{
    _handle_batch_operation(QStringLiteral("删除"));
}

void TagManagerWidget::_handle_batch_operation(const QString &operation_type)
{
    // One row is acted on, the one of the first selected cell.
    const QModelIndexList selected = analysis_tree->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // The row's first cell, so that a click on a count or translation acts on its keyword.
    const QStandardItem *item = analysis_model->itemFromIndex(selected.first().siblingAtColumn(0));
    if (!item)
        return;
    const BatchOperation operation =
        operation_type == QStringLiteral("替换") ? BatchOperation::Replace : BatchOperation::Delete;
    const QString replacement_tag = strip_caption_space(replace_entry->text());
    // Deletion needs no replacement, so an empty entry stops only the replace operation.
    if (operation == BatchOperation::Replace && replacement_tag.isEmpty()) {
        kit::InfoBar::warning(QStringLiteral("提示"), QStringLiteral("请输入替换后的新标签"), window());
        return;
    }
    // Top-level items have no parent, which marks category rows; keyword rows sit below one. The
    // item is read here for the last time, because the new analysis at the end deletes it.
    const QSet<QString> target_keywords = batch_targets(item->parent() != nullptr, item->text());
    // Reached for the trigger-word category, which stands for no fixed tags.
    if (target_keywords.isEmpty())
        return;

    // Otherwise the run would rewrite the older text and put it into the editor over the typing.
    cacheShownCaption();
    int modified_count = 0;
    for (const QString &txt : distinct_caption_files()) {
        const QString text = caption_text(txt);
        const QString updated = rewrite_caption(text, target_keywords, operation, replacement_tag);
        // Whole texts are compared, so a caption is also stored when only its spacing changes, as
        // when "a,b" is joined again as "a, b".
        if (updated == text)
            continue;
        storeChangedCaption(txt, updated);
        ++modified_count;
    }
    kit::InfoBar::success(QStringLiteral("批量操作完成"), QStringLiteral("已在缓存中修改 %1 个文件").arg(modified_count),
                          window());
    _update_ui_state();
    // Comes last, as it rebuilds the tree from the cached texts: the counts show the edit although
    // nothing has been saved yet.
    _analyze_all_tags();
}
