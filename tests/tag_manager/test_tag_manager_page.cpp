#include "modules/tag_manager/file_name_label.h"
#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/single_image_flip_view.h"
#include "modules/tag_manager/tag_manager_widget.h"

#include "kit/body_label.h"
#include "kit/combo_box.h"
#include "kit/icon_widget.h"
#include "kit/line_edit.h"
#include "kit/pips_pager.h"
#include "kit/popup_recorder.h"
#include "kit/primary_push_button.h"
#include "kit/push_button.h"
#include "kit/text_edit.h"
#include "kit/theme.h"
#include "kit/tree_view.h"

#include "common/file_fixture.h"
#include "page_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayoutItem>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

class TestTagManagerPage : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_host;
    TestPage *m_page = nullptr;
    std::unique_ptr<kit::PopupRecorder> m_popups;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    FolderState &state() { return folder_state(); }

    // a.png "a, b"; b.png "b1"; c.png without caption.
    void makeFolder()
    {
        for (const char *name : {"a.png", "b.png", "c.png"})
            writeImage(path(name));
        writeBytes(path("a.txt"), "a, b");
        writeBytes(path("b.txt"), "b1");
    }

    // Clicks as the user does: a disabled button ignores the click.
    static void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    void load()
    {
        m_page->answer = m_dir.path();
        click(m_page->btn_load_folder);
    }

    void type(const QString &text)
    {
        m_page->original_text_area->setFocus();
        QTextCursor cursor = m_page->original_text_area->textCursor();
        cursor.movePosition(QTextCursor::End);
        m_page->original_text_area->setTextCursor(cursor);
        m_page->original_text_area->insertPlainText(text);
    }

    QString title() const { return m_host->windowTitle(); }
    QString editor() const { return m_page->original_text_area->toPlainText(); }

private slots:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        resetFolderStateForTests();
        m_popups = std::make_unique<kit::PopupRecorder>();
        m_host = makePageHost(m_page);
        m_host->show();
    }

    void cleanup()
    {
        m_host.reset();
        m_popups.reset();
    }

    void freshPage()
    {
        QCOMPARE(m_page->objectName(), QStringLiteral("tagManagerInterface"));
        QVERIFY(m_page->btn_load_folder->isEnabled());
        for (QPushButton *b : {static_cast<QPushButton *>(m_page->btn_analyze), static_cast<QPushButton *>(m_page->btn_translate),
                               static_cast<QPushButton *>(m_page->btn_reverse_translate), static_cast<QPushButton *>(m_page->btn_save_translation),
                               static_cast<QPushButton *>(m_page->btn_add_tag_view), static_cast<QPushButton *>(m_page->btn_add_tag_all),
                               static_cast<QPushButton *>(m_page->btn_save_current), static_cast<QPushButton *>(m_page->btn_save_all),
                               static_cast<QPushButton *>(m_page->replace_button), static_cast<QPushButton *>(m_page->delete_button)})
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        QCOMPARE(m_page->translation_engine_combo->currentText(), QStringLiteral("本地翻译"));
        QCOMPARE(m_page->position_combobox->currentText(), QStringLiteral("Bottom"));
        QCOMPARE(m_page->image_filename_label->text(), QStringLiteral("请点击“导入文件夹”开始"));
        QVERIFY(m_page->original_text_area->isEnabled());
        QCOMPARE(state().category_icons.size(), 6);
        QCOMPARE(m_page->analysis_model->columnCount(), 3);
    }

    void categoryIconsFollowTheTheme()
    {
        // Ink of the icon: dark on the light theme, light on the dark one, also after a switch.
        const auto ink = [](const QIcon &icon) {
            const QImage image = icon.pixmap(32, 32).toImage();
            int darkest = 255 * 3, lightest = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() < 128)
                        continue;
                    const int sum = c.red() + c.green() + c.blue();
                    darkest = std::min(darkest, sum);
                    lightest = std::max(lightest, sum);
                }
            return std::pair{darkest, lightest};
        };
        const QIcon icon = state().category_icons.value(QStringLiteral("Color"));
        kit::setTheme(kit::Theme::DARK);
        QCOMPARE(ink(icon).first, 255 * 3);
        kit::setTheme(kit::Theme::LIGHT);
        QCOMPARE(ink(icon).second, 0);
    }

    void loadShowsTheFirstCaptionAtOnce()
    {
        for (const char *name : {"b.jpg", "A.PNG", "c.gif"})
            writeImage(path(name));
        writeBytes(path("notes.txt"), "not an image");
        writeBytes(path("A.txt"), "first, caption");
        m_host->show();
        // Loading again while the view stands on another image still shows image 0.
        for (int round = 0; round < 2; ++round) {
            load();
            QCOMPARE(state().all_images, (QStringList{path("A.PNG"), path("b.jpg")}));
            QCOMPARE(state().current_index, 0);
            QCOMPARE(m_page->image_filename_label->text(), QStringLiteral("A.PNG"));
            QCOMPARE(editor(), QStringLiteral("first, caption"));
            QCOMPARE(m_page->flipView->currentIndex(), 0);
            QCOMPARE(m_page->pager->pageNumber(), 2);
            QCOMPARE(m_page->pager->currentIndex(), 0);
            QVERIFY(m_page->btn_add_tag_all->isEnabled());
            m_page->pager->setCurrentIndex(1);
            QCOMPARE(state().current_index, 1);
            QCOMPARE(editor(), QStringLiteral("[未找到标签文件]"));
            QVERIFY(!m_page->original_text_area->isEnabled());
        }
        QVERIFY(m_popups->messageBoxes.isEmpty());
    }

    void folderWithoutImages()
    {
        makeFolder();
        load();
        m_page->translated_text_area->setPlainText(QStringLiteral("kept"));
        QTemporaryDir empty;
        m_page->answer = empty.path();
        click(m_page->btn_load_folder);
        QCOMPARE(m_popups->messageBoxes.size(), 1);
        QCOMPARE(m_popups->messageBoxes.last().title, QStringLiteral("无图片"));
        QCOMPARE(m_popups->messageBoxes.last().content, QStringLiteral("该文件夹下没有符合条件的图片文件"));
        QCOMPARE(m_page->image_filename_label->text(), QStringLiteral("请点击“导入文件夹”开始"));
        QCOMPARE(editor(), QString());
        QCOMPARE(m_page->translated_text_area->toPlainText(), QStringLiteral("kept"));
        QCOMPARE(m_page->pager->pageNumber(), 0);
        QCOMPARE(m_page->flipView->count(), 0);
        QCOMPARE(state().current_index, -1);
        QVERIFY(!m_page->btn_add_tag_all->isEnabled());
    }

    void unlistableFolderIsReported()
    {
        m_page->answer = path("gone");
        click(m_page->btn_load_folder);
        QCOMPARE(m_popups->messageBoxes.size(), 2);
        QCOMPARE(m_popups->messageBoxes.first().title, QStringLiteral("错误"));
        QVERIFY(m_popups->messageBoxes.first().content.startsWith(QStringLiteral("无法读取文件夹内容: ")));
        QCOMPARE(m_popups->messageBoxes.last().title, QStringLiteral("无图片"));
        QCOMPARE(state().base_folder, path("gone"));
    }

    void reloadAsksBeforeDroppingChanges()
    {
        makeFolder();
        load();
        type(QStringLiteral(", new"));
        QVERIFY(state().unsaved_changes.any());

        m_popups->queueAnswer(false);
        click(m_page->btn_load_folder);
        QCOMPARE(m_popups->messageBoxes.last().title, QStringLiteral("未保存的更改"));
        QCOMPARE(m_page->dialogs, 1); // the first load only
        QVERIFY(state().unsaved_changes.any());

        m_popups->queueAnswer(true);
        m_page->answer.clear(); // the dialog is cancelled
        click(m_page->btn_load_folder);
        QCOMPARE(m_page->dialogs, 2);
        QVERIFY(state().unsaved_changes.any());
        QCOMPARE(editor(), QStringLiteral("a, b, new"));

        m_popups->queueAnswer(true);
        load();
        QVERIFY(!state().unsaved_changes.any());
        QCOMPARE(editor(), QStringLiteral("a, b"));
        // The dropped changes take the title's mark with them.
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX"));
        QVERIFY(!m_page->btn_save_current->isEnabled());
        QVERIFY(!m_page->btn_save_all->isEnabled());
    }

    void titleMarks()
    {
        makeFolder();
        load();
        type(QStringLiteral("x"));
        type(QStringLiteral("y"));
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX *"));
        QVERIFY(m_page->btn_save_current->isEnabled());
        m_page->pager->setCurrentIndex(1);
        type(QStringLiteral("z"));
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX *"));

        click(m_page->btn_save_current); // removes every mark while others stay unsaved
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX"));
        QCOMPARE(readBytes(path("b.txt")), QByteArray("b1z"));
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("保存成功"));
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("b.txt 已保存"));
        QVERIFY(!m_page->btn_save_current->isEnabled());
        QVERIFY(m_page->btn_save_all->isEnabled());

        m_host->setWindowTitle(QString());
        type(QStringLiteral("w"));
        QCOMPARE(title(), QString());
    }

    void switchingCachesTheEditedCaption()
    {
        makeFolder();
        load();
        type(QStringLiteral(", edited"));
        m_page->pager->setCurrentIndex(1);
        QCOMPARE(state().pending_content.value(path("a.txt")), QStringLiteral("a, b, edited"));
        m_page->pager->setCurrentIndex(0);
        QCOMPARE(editor(), QStringLiteral("a, b, edited"));
        QVERIFY(state().unsaved_changes.value(path("a.txt")));
        type(QStringLiteral(", more"));
        m_page->pager->setCurrentIndex(1);
        m_page->pager->setCurrentIndex(0);
        type(QStringLiteral(", newest"));

        m_popups->queueAnswer(true);
        click(m_page->btn_save_all);
        QCOMPARE(m_popups->messageBoxes.last().content, QStringLiteral("即将保存 1 个文件的更改。是否继续？"));
        QCOMPARE(readBytes(path("a.txt")), QByteArray("a, b, edited, more, newest"));
        QVERIFY(state().pending_content.isEmpty());
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("1 个文件的更改已写入磁盘"));
        QVERIFY(!m_page->btn_save_all->isEnabled());
    }

    void addTagToView_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("result");
        QTest::newRow("top") << "Top" << "x, a, b";
        QTest::newRow("middle") << "Middle" << "a, x, b";
        QTest::newRow("bottom") << "Bottom" << "a, b, x";
    }
    void addTagToView()
    {
        QFETCH(QString, position);
        QFETCH(QString, result);
        makeFolder();
        load();
        m_page->tag_entry->setText(QStringLiteral("  x\u3000"));
        m_page->position_combobox->setCurrentText(position);
        click(m_page->btn_add_tag_view);
        QCOMPARE(editor(), result);
        QVERIFY(state().unsaved_changes.value(path("a.txt")));
        QVERIFY(state().pending_content.isEmpty());
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX *"));
        QCOMPARE(m_popups->infoBars.last().kind, kit::InfoBarIcon::INFORMATION);
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("标签 'x' 已添加到当前视图 (未保存)"));
        QCOMPARE(m_page->tag_entry->text(), QStringLiteral("  x\u3000"));
    }

    void addTagToViewLeavesPlaceholdersAlone()
    {
        makeFolder();
        load();
        m_page->pager->setCurrentIndex(2); // c.png has no caption
        m_page->tag_entry->setText(QStringLiteral("x"));
        click(m_page->btn_add_tag_view);
        QCOMPARE(editor(), QStringLiteral("[未找到标签文件]"));
        QVERIFY(m_popups->infoBars.isEmpty());
        QVERIFY(!QFile::exists(path("c.txt")));
    }

    void addTagToAll()
    {
        makeFolder();
        writeImage(path("a.jpg")); // shares a.txt with a.png
        writeBytes(path("bad.txt"), "\xff\xfe");
        writeImage(path("bad.png"));
        load();
        QCOMPARE(state().all_images.first(), path("a.jpg"));
        type(QStringLiteral(", typed")); // never cached: must not be lost
        m_page->tag_entry->setText(QStringLiteral("x"));
        m_page->position_combobox->setCurrentText(QStringLiteral("Top"));
        click(m_page->btn_add_tag_all);

        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("批量添加完成"));
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("已为 2 个文件在缓存中添加标签"));
        QCOMPARE(state().pending_content.value(path("a.txt")), QStringLiteral("x, a, b, typed"));
        QCOMPARE(state().pending_content.value(path("b.txt")), QStringLiteral("x, b1"));
        QVERIFY(!state().pending_content.contains(path("bad.txt")));
        QVERIFY(!state().unsaved_changes.value(path("bad.txt")));
        QCOMPARE(editor(), QStringLiteral("x, a, b, typed"));
        QCOMPARE(readBytes(path("b.txt")), QByteArray("b1")); // nothing written yet
        QVERIFY(!QFile::exists(path("c.txt")));

        // Without typed edits the title stays unmarked.
        m_host->setWindowTitle(QStringLiteral("QUORBEL TOOLBOX"));
        click(m_page->btn_add_tag_all);
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX"));
        QCOMPARE(state().pending_content.value(path("b.txt")), QStringLiteral("x, x, b1"));
    }

    void saveAllWithAFailure()
    {
        makeFolder();
        load();
        m_page->tag_entry->setText(QStringLiteral("x"));
        click(m_page->btn_add_tag_all);
        type(QStringLiteral(" shown"));
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX"));
        // Make b.txt unwritable: a folder in its place.
        QVERIFY(QFile::remove(path("b.txt")));
        QVERIFY(QDir(m_dir.path()).mkdir("b.txt"));
        m_host->setWindowTitle(QStringLiteral("QUORBEL TOOLBOX *"));

        m_popups->queueAnswer(true);
        click(m_page->btn_save_all);
        QCOMPARE(m_popups->messageBoxes.last().content, QStringLiteral("即将保存 2 个文件的更改。是否继续？"));
        QCOMPARE(readBytes(path("a.txt")), QByteArray("a, b, x shown"));
        const auto bars = m_popups->infoBars;
        QCOMPARE(bars.at(bars.size() - 2).content, QStringLiteral("1 个文件的更改已写入磁盘"));
        QCOMPARE(bars.last().kind, kit::InfoBarIcon::ERROR);
        QVERIFY(bars.last().content.contains(QLatin1String("1")));
        QVERIFY(state().unsaved_changes.value(path("b.txt")));
        QCOMPARE(state().pending_content.value(path("b.txt")), QStringLiteral("b1, x"));
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX *"));
        QVERIFY(m_page->btn_save_all->isEnabled());

        m_popups->queueAnswer(false); // Cancel writes nothing
        click(m_page->btn_save_all);
        QVERIFY(state().unsaved_changes.value(path("b.txt")));
    }

    void saveAllThatWroteNothingShowsOnlyTheFailure()
    {
        makeFolder();
        load();
        type(QStringLiteral("!"));
        QVERIFY(QFile::remove(path("a.txt")));
        QVERIFY(QDir(m_dir.path()).mkdir("a.txt"));
        m_popups->queueAnswer(true);
        click(m_page->btn_save_all);
        QCOMPARE(m_popups->messageBoxes.last().title, QStringLiteral("确认保存"));
        QCOMPARE(m_popups->infoBars.size(), 1);
        QCOMPARE(m_popups->infoBars.last().kind, kit::InfoBarIcon::ERROR);
        QVERIFY(state().unsaved_changes.value(path("a.txt")));
        QVERIFY(m_page->btn_save_all->isEnabled());
    }

    // Characters the editor's document stores in its own way reach the file as they were read.
    void captionCharactersSurviveTheEditor()
    {
        makeFolder();
        const QString loaded = QStringLiteral("a\u00A0b\nc\u2028d\u2029e");
        writeBytes(path("a.txt"), QString(loaded).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8());
        writeBytes(path("b.txt"), QStringLiteral("x\u00A0y\u2029").toUtf8());
        load();
        type(QStringLiteral(", f"));
        m_page->pager->setCurrentIndex(1); // caches a.txt from the editor
        m_page->tag_entry->setText(QStringLiteral("z"));
        click(m_page->btn_add_tag_view);
        QCOMPARE(m_page->original_text_area->text(), QStringLiteral("x\u00A0y, z"));
        click(m_page->btn_save_current);
        QCOMPARE(readBytes(path("b.txt")), QStringLiteral("x\u00A0y, z").toUtf8());

        m_page->pager->setCurrentIndex(0);
        m_popups->queueAnswer(true);
        click(m_page->btn_save_all);
        QCOMPARE(readBytes(path("a.txt")),
                 QStringLiteral("a\u00A0b\r\nc\u2028d\u2029e, f").toUtf8());
    }

    void linkToNothingIsAMissingCaption()
    {
        makeFolder();
        QVERIFY(QFile::link(path("nowhere.txt"), path("c.txt")));
        load();
        m_page->pager->setCurrentIndex(2);
        QCOMPARE(editor(), QStringLiteral("[未找到标签文件]"));
        QVERIFY(!m_page->original_text_area->isEnabled());
        QVERIFY(!state().current_txt_path);
        QVERIFY(!m_page->btn_add_tag_view->isEnabled());
    }

    void saveCurrentFailure()
    {
        makeFolder();
        load();
        type(QStringLiteral("!"));
        QVERIFY(QFile::remove(path("a.txt")));
        QVERIFY(QDir(m_dir.path()).mkdir("a.txt"));
        click(m_page->btn_save_current);
        QCOMPARE(m_popups->messageBoxes.last().title, QStringLiteral("保存失败"));
        QVERIFY(m_popups->messageBoxes.last().content.startsWith(QStringLiteral("无法保存文件：")));
        QVERIFY(state().unsaved_changes.value(path("a.txt")));
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX *"));
        QVERIFY(m_page->btn_save_current->isEnabled());
    }

    void unreadableCaptionIsNeverRewritten()
    {
        makeFolder();
        const QByteArray bad("caf\xE9, tag");
        writeBytes(path("a.txt"), bad);
        load();
        QVERIFY(editor().startsWith(QStringLiteral("[读取错误]: ")));
        QVERIFY(!m_page->original_text_area->isEnabled());
        QVERIFY(!m_page->btn_save_current->isEnabled());
        // Adding to the shown caption goes with the editor; adding to all stays.
        QVERIFY(!m_page->btn_add_tag_view->isEnabled());
        QVERIFY(m_page->btn_add_tag_all->isEnabled());
        m_page->pager->setCurrentIndex(1);
        QVERIFY(m_page->btn_add_tag_view->isEnabled());
        m_page->pager->setCurrentIndex(0);
        QVERIFY(!m_page->btn_add_tag_view->isEnabled());
        // Even a text set into the disabled editor is not tracked.
        m_page->original_text_area->setPlainText(QStringLiteral("replacement"));
        QVERIFY(!state().unsaved_changes.value(path("a.txt")));
        m_page->tag_entry->setText(QStringLiteral("x"));
        click(m_page->btn_add_tag_view);
        click(m_page->btn_add_tag_all);
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("已为 1 个文件在缓存中添加标签"));
        QVERIFY(!state().unsaved_changes.value(path("a.txt")));
        m_popups->queueAnswer(true);
        click(m_page->btn_save_all);
        click(m_page->btn_save_current);
        QCOMPARE(readBytes(path("a.txt")), bad);
        QCOMPARE(title(), QStringLiteral("QUORBEL TOOLBOX"));
    }

    void enablingFollowsTheTranslationPane()
    {
        m_page->translated_text_area->setPlainText(QStringLiteral(" "));
        QVERIFY(!m_page->btn_reverse_translate->isEnabled());
        makeFolder();
        load();
        QVERIFY(m_page->btn_translate->isEnabled());
        QVERIFY(!m_page->btn_save_translation->isEnabled());
        m_page->translated_text_area->setPlainText(QStringLiteral(" "));
        QVERIFY(m_page->btn_reverse_translate->isEnabled());
        QVERIFY(m_page->btn_save_translation->isEnabled());
        m_page->translated_text_area->clear();
        QVERIFY(!m_page->btn_reverse_translate->isEnabled());
        QVERIFY(!m_page->btn_save_translation->isEnabled());
    }

    void enablingFollowsTheTreeSelection()
    {
        makeFolder();
        load();
        m_page->analysis_model->appendRow(new QStandardItem(QStringLiteral("构图")));
        m_page->analysis_tree->setCurrentIndex(m_page->analysis_model->index(0, 0));
        QVERIFY(m_page->replace_button->isEnabled());
        QVERIFY(m_page->delete_button->isEnabled());
        m_page->analysis_tree->selectionModel()->clearSelection();
        QVERIFY(!m_page->replace_button->isEnabled());
    }

    void outOfRangeSwitch()
    {
        makeFolder();
        load();
        m_page->translated_text_area->setPlainText(QStringLiteral("t"));
        m_page->_on_image_switched(7);
        QCOMPARE(state().current_index, -1);
        QCOMPARE(m_page->image_filename_label->text(), QStringLiteral("请导入文件夹"));
        QCOMPARE(editor(), QString());
        QCOMPARE(m_page->translated_text_area->toPlainText(), QString());
    }

    // A name that cannot fit is elided in the middle and whole in the tooltip; the window keeps its width.
    void longFileNameKeepsTheWindowWidth()
    {
        const QString longName = QStringLiteral("b_") + QString(234, QLatin1Char('x')) + QStringLiteral(".png");
        QCOMPARE(longName.size(), 240);
        writeImage(path("a.png"));
        writeImage(path(longName));
        writeBytes(path(QString(longName).replace(QStringLiteral(".png"), QStringLiteral(".txt"))), "long, name");
        load();
        FileNameLabel *label = m_page->image_filename_label;
        for (int round = 0; round < 2; ++round) {
            m_page->pager->setCurrentIndex(1);
            QCoreApplication::sendPostedEvents();
            QCOMPARE(m_host->width(), 1200);
            QCOMPARE(m_page->findChild<QScrollArea *>()->horizontalScrollBar()->maximum(), 0);
            QCOMPARE(editor(), QStringLiteral("long, name"));
            QCOMPARE(label->toolTip(), longName);
            const QString shown = label->text();
            QVERIFY2(shown.startsWith(QStringLiteral("b_xx")) && shown.endsWith(QStringLiteral("xx.png"))
                         && shown.contains(QChar(0x2026)),
                     qPrintable(shown));
            QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
            QVERIFY(label->geometry().right() <= label->parentWidget()->contentsRect().right());

            // A wider pane shows more of the name.
            m_host->resize(1600, 800);
            QCoreApplication::sendPostedEvents();
            QVERIFY(label->text().size() > shown.size());
            QCOMPARE(label->toolTip(), longName);
            m_host->resize(1200, 800);

            m_page->pager->setCurrentIndex(0);
            QCoreApplication::sendPostedEvents();
            QCOMPARE(label->text(), QStringLiteral("a.png"));
            QCOMPARE(m_host->width(), 1200);
        }
        // The prompts are no file names: no tooltip.
        m_page->_on_image_switched(-1);
        QCOMPARE(label->text(), QStringLiteral("请导入文件夹"));
        QCOMPARE(label->toolTip(), QString());
    }

    // Below the page's room its controls keep their minimum sizes and the page scrolls.
    void controlsKeepTheirSize_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("600 x 400") << QSize(600, 400) << true;
        QTest::newRow("1024 x 600") << QSize(1024, 600) << false;
        QTest::newRow("1200 x 800") << QSize(1200, 800) << false;
    }
    void controlsKeepTheirSize()
    {
        QFETCH(QSize, window);
        QFETCH(bool, scrolls);
        makeFolder();
        load();
        m_host->resize(window);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_host->size(), window); // the page asks the window for no minimum size

        QList<QWidget *> controls{m_page->btn_load_folder, m_page->btn_analyze, m_page->translation_engine_combo,
                                  m_page->btn_translate, m_page->btn_reverse_translate, m_page->btn_save_translation,
                                  m_page->flipView, m_page->pager, m_page->image_filename_label, m_page->tag_entry,
                                  m_page->position_combobox, m_page->btn_add_tag_view, m_page->btn_add_tag_all,
                                  m_page->btn_save_current, m_page->btn_save_all, m_page->original_text_area,
                                  m_page->translated_text_area, m_page->analysis_tree, m_page->replace_entry,
                                  m_page->replace_button, m_page->delete_button};
        for (kit::BodyLabel *label : m_page->findChildren<kit::BodyLabel *>())
            if (!controls.contains(label))
                controls.append(label);
        for (kit::IconWidget *icon : m_page->findChildren<kit::IconWidget *>())
            controls.append(icon);

        QList<QRect> rects;
        for (QWidget *w : std::as_const(controls)) {
            const QString name = w->metaObject()->className() + QLatin1Char(' ') + w->property("text").toString();
            QVERIFY2(w->isVisibleTo(m_page), qPrintable(name));
            // The size the layouts grant at the least, which is what the user needs to see it whole.
            const QSize least = QWidgetItem(w).minimumSize();
            QVERIFY2(w->width() >= least.width() && w->height() >= least.height(),
                     qPrintable(name + QStringLiteral(" %1x%2 < %3x%4").arg(w->width()).arg(w->height())
                                .arg(least.width()).arg(least.height())));
            rects.append(QRect(w->mapTo(m_page, QPoint(0, 0)), w->size()));
        }
        for (qsizetype i = 0; i < rects.size(); ++i)
            for (qsizetype j = i + 1; j < rects.size(); ++j)
                QVERIFY2(!rects[i].intersects(rects[j]),
                         qPrintable(controls[i]->property("text").toString() + QStringLiteral(" / ")
                                    + controls[j]->property("text").toString()));

        auto *scroll = m_page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(scroll);
        const bool scrolled = scroll->horizontalScrollBar()->maximum() > 0 || scroll->verticalScrollBar()->maximum() > 0;
        QCOMPARE(scrolled, scrolls);
        if (scrolls) {
            // Every control can be scrolled into view.
            const QRect content = scroll->widget()->rect();
            for (QWidget *w : std::as_const(controls))
                QVERIFY(content.contains(QRect(w->mapTo(scroll->widget(), QPoint(0, 0)), w->size())));
        }
    }

    void captionsThatLookLikeMarkupStayPlain()
    {
        writeImage(path("<b>x&amp;<b>.png"));
        writeBytes(path("<b>x&amp;<b>.txt"), "<i>tag</i>, &amp;");
        load();
        QCOMPARE(editor(), QStringLiteral("<i>tag</i>, &amp;"));
        QCOMPARE(m_page->image_filename_label->text(), QStringLiteral("<b>x&amp;<b>.png"));
        QCOMPARE(m_page->image_filename_label->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TestTagManagerPage)
#include "test_tag_manager_page.moc"
