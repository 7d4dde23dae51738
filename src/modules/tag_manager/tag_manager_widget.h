#pragma once

#include <QWidget>

class QSplitter;
class QStandardItemModel;
class QVBoxLayout;

namespace kit {
class ComboBox;
class HorizontalPipsPager;
class LineEdit;
class PrimaryPushButton;
class PushButton;
class TextEdit;
class TreeView;
}
class FileNameLabel;
class SingleImageFlipView;

// The tag-manager page: a top bar over three columns (images, the shown caption's editing,
// the tag analysis). Its operations share the program's one FolderState.
class TagManagerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TagManagerWidget(QWidget *parent = nullptr);

    bool _is_first_show = true;
    kit::PrimaryPushButton *btn_load_folder = nullptr;
    kit::PushButton *btn_analyze = nullptr;
    kit::ComboBox *translation_engine_combo = nullptr;
    kit::PushButton *btn_translate = nullptr;
    kit::PushButton *btn_reverse_translate = nullptr;
    kit::PushButton *btn_save_translation = nullptr;
    QSplitter *splitter = nullptr;
    SingleImageFlipView *flipView = nullptr;
    kit::HorizontalPipsPager *pager = nullptr;
    FileNameLabel *image_filename_label = nullptr;
    kit::LineEdit *tag_entry = nullptr;
    kit::ComboBox *position_combobox = nullptr;
    kit::PushButton *btn_add_tag_view = nullptr;
    kit::PushButton *btn_add_tag_all = nullptr;
    kit::PrimaryPushButton *btn_save_current = nullptr;
    kit::PushButton *btn_save_all = nullptr;
    kit::TextEdit *original_text_area = nullptr;
    kit::TextEdit *translated_text_area = nullptr;
    kit::TreeView *analysis_tree = nullptr;
    QStandardItemModel *analysis_model = nullptr;
    kit::LineEdit *replace_entry = nullptr;
    kit::PushButton *replace_button = nullptr;
    kit::PushButton *delete_button = nullptr;

    void _update_ui_state();

    // Folder, browsing, editing and saving.
    void _load_folder(bool checked = false);
    void _on_image_switched(int index);
    void _load_image_and_tags(int index_to_load);
    void _on_text_area_change();
    void _add_tag_to_current_view(bool checked = false);
    void _add_tag_to_all(bool checked = false);
    void _save_current_txt_file(bool checked = false);
    void _save_all_changes(bool checked = false);

    // Translation, analysis and batch edits of tags.
    void _translate_content(bool checked = false);
    void _reverse_translate_content(bool checked = false);
    void _save_translation(bool checked = false);
    void _analyze_all_tags(bool checked = false);
    void _handle_replace_action(bool checked = false);
    void _handle_delete_action(bool checked = false);
    // operation_type "替换" replaces, any other text deletes.
    void _handle_batch_operation(const QString &operation_type);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_create_header_widget(const QIcon &icon, const QString &text);
    void _create_top_bar(QVBoxLayout *layout);
    void _create_left_column(QSplitter *splitter);
    void _create_center_column(QSplitter *splitter);
    void _create_right_column(QSplitter *splitter);
    void setAnalysisColumns();
    void _load_icons();
    void _connect_signals();

    // The folder dialog; tests answer it instead.
    virtual QString chooseFolder(const QString &startFolder);
    // Stores the editor's typed text of a flagged shown caption, so operations over all
    // captions start from what the user sees.
    void cacheShownCaption();
    // Caches a caption that an operation over all captions changed, flags it unsaved, and shows
    // the new text when it is the shown caption.
    void storeChangedCaption(const QString &txt_path, const QString &text);
    void removeTitleMark();
};
