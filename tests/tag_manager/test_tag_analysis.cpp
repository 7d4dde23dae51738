#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/keyword_tables.h"
#include "modules/tag_manager/tag_batch_edit.h"
#include "modules/tag_manager/tag_manager_widget.h"

#include "kit/line_edit.h"
#include "kit/popup_recorder.h"
#include "kit/push_button.h"
#include "kit/text_edit.h"
#include "kit/tree_view.h"
#include "platform/console.h"
#include "platform/program_folder.h"

#include "translate/package_store.h"
#include "translate/translation.h"

#include "common/file_fixture.h"
#include "page_fixture.h"
#include "local_package.h"

#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The tree as lines: a category's display name, then "keyword=count" per keyword row.
QStringList treeLines(const QStandardItemModel &model)
{
    QStringList lines;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QStandardItem *category = model.item(r, 0);
        lines << category->text();
        for (int k = 0; k < category->rowCount(); ++k)
            lines << category->child(k, 0)->text() + QLatin1Char('=') + category->child(k, 1)->text();
    }
    return lines;
}

} // namespace

class TestTagAnalysis : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_program; // the program folder, LLM/ in it when a test places the packages
    std::unique_ptr<QWidget> m_host;
    TestPage *m_page = nullptr;
    std::unique_ptr<kit::PopupRecorder> m_popups;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    FolderState &state() { return folder_state(); }
    QStandardItemModel &model() { return *m_page->analysis_model; }

    void load()
    {
        m_page->answer = m_dir.path();
        m_page->_load_folder();
    }

    void analyze()
    {
        QVERIFY(m_page->btn_analyze->isEnabled());
        QTest::mouseClick(m_page->btn_analyze, Qt::LeftButton);
    }

    // Clicks the cell of the tree row whose first cell reads `text`, in `column`.
    void clickRow(const QString &text, int column = 0)
    {
        const QModelIndexList found = model().match(model().index(0, 0), Qt::DisplayRole, text, 1,
                                                    Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!found.isEmpty(), qPrintable(text));
        const QModelIndex cell = found.first().siblingAtColumn(column);
        m_page->analysis_tree->scrollTo(cell);
        QTest::mouseClick(m_page->analysis_tree->viewport(), Qt::LeftButton, {},
                          m_page->analysis_tree->visualRect(cell).center());
        QVERIFY(m_page->analysis_tree->selectionModel()->isRowSelected(cell.row(), cell.parent()));
    }

    void typeReplacement(const QString &text)
    {
        m_page->replace_entry->clear();
        QTest::keyClicks(m_page->replace_entry, text);
    }

    void typeInEditor(const QString &text)
    {
        m_page->original_text_area->setFocus();
        QTextCursor cursor = m_page->original_text_area->textCursor();
        cursor.movePosition(QTextCursor::End);
        m_page->original_text_area->setTextCursor(cursor);
        QTest::keyClicks(m_page->original_text_area, text);
    }

    QString editor() const { return m_page->original_text_area->text(); }

    // Translations of the keyword rows, by keyword.
    QHash<QString, QString> translationCells()
    {
        QHash<QString, QString> cells;
        for (int r = 0; r < model().rowCount(); ++r)
            for (int k = 0; k < model().item(r, 0)->rowCount(); ++k)
                cells.insert(model().item(r, 0)->child(k, 0)->text(), model().item(r, 0)->child(k, 2)->text());
        return cells;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        platform::setProgramFolderForTests(m_program.path());
        console::setSink([](const QString &) {});
    }

    void cleanupTestCase()
    {
        console::setSink({});
        platform::setProgramFolderForTests({});
    }

    void init()
    {
        translate::resetDefaultPackageStore();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
        QDir(m_program.filePath(QStringLiteral("LLM"))).removeRecursively();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        resetFolderStateForTests();
        m_popups = std::make_unique<kit::PopupRecorder>();
        m_host = makePageHost(m_page, QSize(1400, 900));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void cleanup()
    {
        m_host.reset();
        m_popups.reset();
    }

    void countsTheFolder_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("tree");
        const auto none = QStringList();
        QTest::newRow("woman in red") << QStringList{"woman in red, smiling, red dress"}
                                      << QStringList{"颜色", "red=2", "主体", "woman=1", "触发词", "woman in red=1"};
        QTest::newRow("leading comma") << QStringList{", red"} << QStringList{"颜色", "red=1"};
        QTest::newRow("one line without commas")
            << QStringList{"  portrait of a cat  "} << QStringList{"构图", "portrait=1", "主体", "cat=1", "触发词", "portrait of a cat=1"};
        QTest::newRow("first line only for the trigger")
            << QStringList{"x y\nred, z"} << QStringList{"颜色", "red=1", "触发词", "x y=1"};
        QTest::newRow("RED and Red") << QStringList{"x, RED", "y, Red"} << QStringList{"颜色", "red=2", "触发词", "x=1", "y=1"};
        QTest::newRow("trigger words differ in case")
            << QStringList{"MyStyle, a", "mystyle, b", "MyStyle"} << QStringList{"触发词", "MyStyle=2", "mystyle=1"};
        QTest::newRow("trigger word that is a keyword")
            << QStringList{"Portrait, x"} << QStringList{"构图", "portrait=1", "触发词", "Portrait=1"};
        QTest::newRow("close-ups is not close-up")
            << QStringList{"t, close-ups, close-up"} << QStringList{"构图", "close-up=1", "触发词", "t=1"};
        QTest::newRow("red_hair and photorealistic")
            << QStringList{"t, red_hair, photorealistic, realistic2"} << QStringList{"风格", "photorealistic=1", "触发词", "t=1"};
        QTest::newRow("keywords with blanks never match")
            << QStringList{"t, medium shot, dutch angle"} << QStringList{"触发词", "t=1"};
        QTest::newRow("a non-ASCII letter ends a token")
            << QStringList{"t, 红red色"} << QStringList{"颜色", "red=1", "触发词", "t=1"};
        QTest::newRow("ties by first seen")
            << QStringList{"a, blue, red", "b, red, blue, green", "c, green, green"}
            << QStringList{"颜色", "green=3", "blue=2", "red=2", "触发词", "a=1", "b=1", "c=1"};
        QTest::newRow("category order")
            << QStringList{"cat, anime, portrait, red, profile"}
            << QStringList{"视角", "profile=1", "颜色", "red=1", "构图", "portrait=1", "风格", "anime=1", "主体", "cat=1", "触发词", "cat=1"};
        QTest::newRow("no keywords, no trigger words") << QStringList{", , smiling", "", " \n "} << none;
        QTest::newRow("byte-order mark before the trigger word")
            << QStringList{QStringLiteral("\uFEFFALLTOP, a"), "ALLTOP, b", QStringLiteral("\uFEFF red")}
            << QStringList{"颜色", "red=1", "触发词", "ALLTOP=2", "red=1"};
    }

    void countsTheFolder()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, tree);
        for (int i = 0; i < captions.size(); ++i) {
            writeImage(path(QStringLiteral("i%1.png").arg(i)));
            writeBytes(path(QStringLiteral("i%1.txt").arg(i)), captions[i].toUtf8());
        }
        writeImage(path(QStringLiteral("without caption.png")));
        load();
        analyze();
        QCOMPARE(treeLines(model()), tree);
        QCOMPARE(m_popups->infoBars.size(), 1);
        QCOMPARE(m_popups->infoBars.last().kind, kit::InfoBarIcon::SUCCESS);
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("分析完成"));
        QCOMPARE(m_popups->infoBars.last().content,
                 QStringLiteral("已完成对 %1 个文件的标签分析").arg(captions.size() + 1));
        QCOMPARE(model().columnCount(), 3);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(model().horizontalHeaderItem(c)->text(), (QStringList{"关键词", "次数", "翻译"}).at(c));
    }

    void treeRows()
    {
        // a.png and a.jpg share a.txt: counted once for each image.
        for (const char *name : {"a.png", "a.jpg", "b.png", "c.png"})
            writeImage(path(name));
        writeBytes(path("a.txt"), "Red, cat");
        writeBytes(path("b.txt"), "dog, red");
        writeBytes(path("c.txt"), "\xff\xfe red"); // unreadable: passed over
        load();
        analyze();
        QCOMPARE(treeLines(model()), (QStringList{"颜色", "red=3", "主体", "cat=2", "dog=1", "触发词", "Red=2", "dog=1"}));

        for (int r = 0; r < model().rowCount(); ++r) {
            const QModelIndex category = model().index(r, 0);
            QVERIFY(m_page->analysis_tree->isExpanded(category));
            const QString key = r == 0 ? "Color" : r == 1 ? "Subject" : "Trigger Word";
            QCOMPARE(model().item(r, 0)->icon().cacheKey(), state().category_icons.value(key).cacheKey());
            for (int c = 0; c < 3; ++c) {
                QVERIFY(!(model().item(r, c)->flags() & Qt::ItemIsEditable));
                if (c > 0)
                    QCOMPARE(model().item(r, c)->text(), QString());
            }
            const QStandardItem *item = model().item(r, 0);
            for (int k = 0; k < item->rowCount(); ++k) {
                QCOMPARE(item->child(k, 0)->textAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
                QCOMPARE(item->child(k, 1)->textAlignment(), Qt::AlignCenter);
                QCOMPARE(item->child(k, 2)->textAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
                QCOMPARE(item->child(k, 2)->text(), QStringLiteral("N/A"));
                for (int c = 0; c < 3; ++c)
                    QVERIFY(!(item->child(k, c)->flags() & Qt::ItemIsEditable));
            }
        }
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("已完成对 4 个文件的标签分析"));
        // The new columns keep their sizing: the keyword and translation columns share the width.
        const QHeaderView *header = m_page->analysis_tree->header();
        QCOMPARE(header->sectionResizeMode(0), QHeaderView::Stretch);
        QCOMPARE(header->sectionResizeMode(1), QHeaderView::ResizeToContents);
        QCOMPARE(header->sectionResizeMode(2), QHeaderView::Stretch);
        QVERIFY(!m_page->replace_button->isEnabled());
        QVERIFY(m_popups->messageBoxes.isEmpty());
    }

    void analysesCachedTextsButNotTyping()
    {
        for (const char *name : {"a.png", "b.png"})
            writeImage(path(name));
        writeBytes(path("a.txt"), "a, red");
        writeBytes(path("b.txt"), "b, blue");
        load();
        state().pending_content.insert(path("b.txt"), QStringLiteral("b, green"));
        typeInEditor(QStringLiteral(", cat")); // shown caption a: typed, not cached
        analyze();
        QCOMPARE(treeLines(model()), (QStringList{"颜色", "red=1", "green=1", "触发词", "a=1", "b=1"}));
        // After a switch the typed text is cached and counts.
        m_page->_on_image_switched(1);
        analyze();
        QCOMPARE(treeLines(model()), (QStringList{"颜色", "red=1", "green=1", "主体", "cat=1", "触发词", "a=1", "b=1"}));
    }

    void noImagesKeepsTheTree()
    {
        m_page->analysis_model->appendRow(new QStandardItem(QStringLiteral("kept")));
        m_page->_analyze_all_tags();
        QCOMPARE(model().rowCount(), 1);
        QVERIFY(m_popups->infoBars.isEmpty());
    }

    void targets_data()
    {
        QTest::addColumn<bool>("keywordRow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("member");
        QTest::newRow("keyword row") << true << "Portrait" << 1 << "portrait";
        QTest::newRow("trigger word row") << true << "MyStyle" << 1 << "mystyle";
        QTest::newRow("构图") << false << "构图" << 21 << "medium shot";
        QTest::newRow("风格") << false << "风格" << 28 << "ukiyo-e";
        QTest::newRow("视角") << false << "视角" << 14 << "bird's eye view";
        QTest::newRow("触发词") << false << "触发词" << 0 << "";
        QTest::newRow("a key is no display name") << false << "Composition" << 0 << "";
    }

    void targets()
    {
        QFETCH(bool, keywordRow);
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, member);
        const QSet<QString> got = batch_targets(keywordRow, text);
        QCOMPARE(got.size(), count);
        if (!member.isEmpty())
            QVERIFY(got.contains(member));
    }

    void rewrite_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("row"); // a keyword, or "cat:" and a display name
        QTest::addColumn<QString>("replacement"); // empty: delete
        QTest::addColumn<QString>("expected");
        QTest::newRow("replace Portrait") << "Portrait, smile" << "portrait" << "headshot" << "headshot, smile";
        QTest::newRow("delete Portrait") << "Portrait, smile" << "portrait" << "" << "smile";
        QTest::newRow("a tag holding the keyword") << "smile, portrait of a woman" << "portrait" << "headshot"
                                                   << "smile, portrait of a woman";
        QTest::newRow("category 构图") << "close-up, 1girl, portrait" << "cat:构图" << "headshot" << "headshot, 1girl";
        QTest::newRow("category by a blank keyword") << "Medium Shot, a" << "cat:构图" << "" << "a";
        QTest::newRow("unrelated repeats go on replace") << "x, x, portrait" << "portrait" << "y" << "x, y";
        QTest::newRow("and stay on delete") << "x, x, portrait" << "portrait" << "" << "x, x";
        QTest::newRow("repeats by exact text") << "Red, red, portrait" << "portrait" << "y" << "Red, red, y";
        QTest::newRow("targets by lower case") << "Red, red" << "red" << "crimson" << "crimson";
        QTest::newRow("replacement kept as typed") << "a, red" << "red" << "Crimson Red" << "a, Crimson Red";
        QTest::newRow("a tag twice, delete") << "red, x, red" << "red" << "" << "x";
        QTest::newRow("a tag twice, replace") << "red, x, red" << "red" << "y" << "y, x";
        QTest::newRow("replacement with a comma") << "red, x, blue, x, y" << "cat:颜色" << "x, y" << "x, y, x, y";
        QTest::newRow("rewritten without a target") << "a,b" << "red" << "y" << "a, b";
        QTest::newRow("empty pieces dropped") << "a, , b," << "red" << "" << "a, b";
        QTest::newRow("blanks only") << " \n\t " << "red" << "y" << "";
        QTest::newRow("empty") << "" << "red" << "" << "";
        QTest::newRow("line break inside a tag") << "a, b\nc" << "c" << "" << "a, b\nc";
        QTest::newRow("comma before a line break") << "a,\nb" << "b" << "y" << "a, y";
        QTest::newRow("unicode white space and case") << "\u3000ÉCLAIR\u3000, a" << "éclair" << "" << "a";
        // QStringLiteral: a QString made from UTF-8 bytes drops a leading mark.
        QTest::newRow("byte-order mark stays in front")
            << QStringLiteral("\uFEFFred, x") << "red" << "" << QStringLiteral("\uFEFFx");
    }

    void rewrite()
    {
        QFETCH(QString, caption);
        QFETCH(QString, row);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        const bool category = row.startsWith(QLatin1String("cat:"));
        const QSet<QString> targets = batch_targets(!category, category ? row.mid(4) : row);
        const BatchOperation op = replacement.isEmpty() ? BatchOperation::Delete : BatchOperation::Replace;
        QCOMPARE(rewrite_caption(caption, targets, op, replacement), expected);
    }

    void replaceThroughTheTree()
    {
        for (const char *name : {"a.png", "a.jpg", "b.png", "c.png", "d.png"})
            writeImage(path(name));
        writeBytes(path("a.txt"), "Portrait, smile");
        writeBytes(path("b.txt"), "smile, portrait of a woman, portrait");
        writeBytes(path("c.txt"), "\xff portrait"); // unreadable
        load();
        analyze();
        clickRow(QStringLiteral("portrait"), 1); // through its count cell
        QVERIFY(m_page->replace_button->isEnabled());
        QVERIFY(m_page->delete_button->isEnabled());
        typeReplacement(QStringLiteral(" Headshot "));
        m_popups->infoBars.clear();
        QTest::mouseClick(m_page->replace_button, Qt::LeftButton);

        QCOMPARE(m_popups->infoBars.size(), 2);
        QCOMPARE(m_popups->infoBars.first().kind, kit::InfoBarIcon::SUCCESS);
        QCOMPARE(m_popups->infoBars.first().title, QStringLiteral("批量操作完成"));
        QCOMPARE(m_popups->infoBars.first().content, QStringLiteral("已在缓存中修改 2 个文件")); // a.txt once
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("分析完成"));
        QCOMPARE(state().pending_content.value(path("a.txt")), QStringLiteral("Headshot, smile"));
        QCOMPARE(state().pending_content.value(path("b.txt")), QStringLiteral("smile, portrait of a woman, Headshot"));
        QVERIFY(!state().pending_content.contains(path("c.txt")));
        QVERIFY(state().unsaved_changes.value(path("a.txt")));
        QVERIFY(state().unsaved_changes.value(path("b.txt")));
        QVERIFY(!state().unsaved_changes.value(path("c.txt")));
        QCOMPARE(editor(), QStringLiteral("Headshot, smile"));
        QCOMPARE(m_host->windowTitle(), QStringLiteral("QUORBEL TOOLBOX"));
        QCOMPARE(readBytes(path("a.txt")), QByteArray("Portrait, smile"));
        QCOMPARE(readBytes(path("c.txt")), QByteArray("\xff portrait"));
        QVERIFY(!QFile::exists(path("d.txt")));
        QCOMPARE(m_page->replace_entry->text(), QStringLiteral(" Headshot "));
        // The tree is new: no selection, the buttons wait for one.
        QVERIFY(!m_page->analysis_tree->selectionModel()->hasSelection());
        QVERIFY(!m_page->replace_button->isEnabled());
        QVERIFY(treeLines(model()).contains(QStringLiteral("Headshot=2")));
        QVERIFY(m_page->btn_save_all->isEnabled());
        // Switching away and back shows the cached text.
        m_page->_on_image_switched(2);
        m_page->_on_image_switched(0);
        QCOMPARE(editor(), QStringLiteral("Headshot, smile"));
    }

    void deleteByCategory()
    {
        for (const char *name : {"a.png", "b.png"})
            writeImage(path(name));
        writeBytes(path("a.txt"), "x, close-up, 1girl, portrait");
        writeBytes(path("b.txt"), "y, red");
        load();
        analyze();
        clickRow(QStringLiteral("构图"), 2); // through an empty cell of the category row
        QTest::mouseClick(m_page->delete_button, Qt::LeftButton);
        QCOMPARE(m_popups->infoBars.at(1).content, QStringLiteral("已在缓存中修改 1 个文件"));
        QCOMPARE(state().pending_content.value(path("a.txt")), QStringLiteral("x, 1girl"));
        QVERIFY(!state().pending_content.contains(path("b.txt")));
        QCOMPARE(editor(), QStringLiteral("x, 1girl"));
    }

    void triggerWordCategoryDoesNothing()
    {
        writeImage(path("a.png"));
        writeBytes(path("a.txt"), "MyStyle, red");
        load();
        analyze();
        clickRow(QStringLiteral("触发词"));
        m_popups->infoBars.clear();
        // With an empty field the warning comes first.
        QTest::mouseClick(m_page->replace_button, Qt::LeftButton);
        QCOMPARE(m_popups->infoBars.size(), 1);
        QCOMPARE(m_popups->infoBars.last().kind, kit::InfoBarIcon::WARNING);
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("提示"));
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("请输入替换后的新标签"));
        typeReplacement(QStringLiteral("z"));
        QTest::mouseClick(m_page->replace_button, Qt::LeftButton);
        QTest::mouseClick(m_page->delete_button, Qt::LeftButton);
        QCOMPARE(m_popups->infoBars.size(), 1);
        QVERIFY(state().pending_content.isEmpty());
        QVERIFY(m_page->analysis_tree->selectionModel()->hasSelection());

        // Its keyword rows do act, without regard to letter case.
        writeImage(path("b.png"));
        writeBytes(path("b.txt"), "x, mystyle");
        load();
        analyze();
        clickRow(QStringLiteral("MyStyle"));
        typeReplacement(QStringLiteral("z")); // a load empties the field
        QTest::mouseClick(m_page->replace_button, Qt::LeftButton);
        QCOMPARE(state().pending_content.value(path("a.txt")), QStringLiteral("z, red"));
        QCOMPARE(state().pending_content.value(path("b.txt")), QStringLiteral("x, z"));
    }

    // The mark stays in front of the caption; the trigger word behind it is one row with the others.
    void triggerWordBehindAByteOrderMark()
    {
        for (const char *name : {"a.png", "b.png", "c.png"})
            writeImage(path(name));
        writeBytes(path("a.txt"), "\xEF\xBB\xBF" "ALLTOP, red");
        writeBytes(path("b.txt"), "\xEF\xBB\xBF" "ALLTOP,\r\ncat");
        writeBytes(path("c.txt"), "ALLTOP, dog");
        load();
        analyze();
        QVERIFY(treeLines(model()).contains(QStringLiteral("ALLTOP=3")));
        clickRow(QStringLiteral("ALLTOP"));
        QTest::mouseClick(m_page->delete_button, Qt::LeftButton);
        QCOMPARE(m_popups->infoBars.at(1).content, QStringLiteral("已在缓存中修改 3 个文件"));
        QVERIFY(!treeLines(model()).contains(QStringLiteral("ALLTOP=3")));
        QCOMPARE(editor(), QStringLiteral("\uFEFFred"));

        m_popups->queueAnswer(true);
        QTest::mouseClick(m_page->btn_save_all, Qt::LeftButton);
        QCOMPARE(readBytes(path("a.txt")), QByteArray("\xEF\xBB\xBF" "red"));
        QCOMPARE(readBytes(path("b.txt")), QByteArray("\xEF\xBB\xBF" "cat"));
        QCOMPARE(readBytes(path("c.txt")), QByteArray("dog"));
    }

    void typedEditsAreKept()
    {
        for (const char *name : {"a.png", "b.png"})
            writeImage(path(name));
        writeBytes(path("a.txt"), "Portrait, red");
        writeBytes(path("b.txt"), "b, red");
        load();
        analyze();
        typeInEditor(QStringLiteral(", portrait"));
        QCOMPARE(m_host->windowTitle(), QStringLiteral("QUORBEL TOOLBOX *"));
        clickRow(QStringLiteral("red"));
        QTest::mouseClick(m_page->delete_button, Qt::LeftButton);
        QCOMPARE(editor(), QStringLiteral("Portrait, portrait"));
        QCOMPARE(state().pending_content.value(path("a.txt")), QStringLiteral("Portrait, portrait"));
        QCOMPARE(state().pending_content.value(path("b.txt")), QStringLiteral("b"));
        QCOMPARE(m_host->windowTitle(), QStringLiteral("QUORBEL TOOLBOX *"));
        // The analysis after the run saw the typed tag.
        QVERIFY(treeLines(model()).contains(QStringLiteral("portrait=2")));

        // A run that leaves the shown caption alone keeps the typing too.
        typeInEditor(QStringLiteral(", cat"));
        clickRow(QStringLiteral("b"));
        QTest::mouseClick(m_page->delete_button, Qt::LeftButton);
        QCOMPARE(editor(), QStringLiteral("Portrait, portrait, cat"));
        QCOMPARE(state().pending_content.value(path("b.txt")), QString());
        QCOMPARE(m_popups->infoBars.at(m_popups->infoBars.size() - 2).content, QStringLiteral("已在缓存中修改 1 个文件"));
    }

    void startsFromTheCache()
    {
        // b.txt is cached as "x, red" while its file still holds "x".
        for (const char *name : {"a.png", "b.png"})
            writeImage(path(name));
        writeBytes(path("a.txt"), "a");
        writeBytes(path("b.txt"), "x");
        load();
        state().pending_content.insert(path("b.txt"), QStringLiteral("x, red"));
        state().unsaved_changes.set(path("b.txt"), true);
        analyze();
        clickRow(QStringLiteral("red"));
        QTest::mouseClick(m_page->delete_button, Qt::LeftButton);
        QCOMPARE(m_popups->infoBars.at(1).content, QStringLiteral("已在缓存中修改 1 个文件"));
        QCOMPARE(state().pending_content.value(path("b.txt")), QStringLiteral("x"));
        // Nothing left to change: the count is 0 and the analysis runs all the same.
        clickRow(QStringLiteral("x"));
        typeReplacement(QStringLiteral("x"));
        const qsizetype before = m_popups->infoBars.size();
        QTest::mouseClick(m_page->replace_button, Qt::LeftButton);
        QCOMPARE(m_popups->infoBars.size(), before + 2);
        QCOMPARE(m_popups->infoBars.at(before).content, QStringLiteral("已在缓存中修改 0 个文件"));
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("分析完成"));
    }

    void translationColumn()
    {
        writeLocalPackage(m_program.filePath(QStringLiteral("LLM/translate-en_zh-1_9.argosmodel")), QStringLiteral("en"),
                          QStringLiteral("zh"));
        writeLocalPackage(m_program.filePath(QStringLiteral("LLM/translate-zh_en-1_9.argosmodel")), QStringLiteral("zh"),
                          QStringLiteral("en"));
        for (const char *name : {"a.png", "b.png"})
            writeImage(path(name));
        writeBytes(path("a.txt"), "the fox, red, portrait");
        writeBytes(path("b.txt"), "red, hello world");
        load();
        analyze();
        QVERIFY(m_popups->messageBoxes.isEmpty());
        const std::shared_ptr<translate::Translation> en_zh = state().translators.value(QStringLiteral("en_zh"));
        QVERIFY(en_zh);
        // The three distinct row texts (red stands as a keyword and as a trigger word) went through
        // the engine together.
        QCOMPARE(en_zh->engineCalls(), 1);
        const QHash<QString, QString> cells = translationCells();
        QCOMPARE(cells.size(), 3);
        for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
            QVERIFY2(cell.value() != QLatin1String("N/A"), qPrintable(cell.key()));
            QCOMPARE(cell.value(), en_zh->translate(cell.key()));
        }
        QCOMPARE(en_zh->engineCalls(), 1);

        // The analysis again, and after a batch run: only the one new row reaches the engine.
        analyze();
        QCOMPARE(en_zh->engineCalls(), 1);
        QCOMPARE(translationCells(), cells);
        clickRow(QStringLiteral("portrait"));
        typeReplacement(QStringLiteral("close-up"));
        QTest::mouseClick(m_page->replace_button, Qt::LeftButton);
        QCOMPARE(en_zh->engineCalls(), 2);
        QVERIFY(translationCells().contains(QStringLiteral("close-up")));
        QCOMPARE(translationCells().value(QStringLiteral("close-up")), en_zh->translate(QStringLiteral("close-up")));
    }

    void withoutModelsEveryCellReadsNA()
    {
        writeImage(path("a.png"));
        writeBytes(path("a.txt"), "the fox, red");
        load();
        analyze();
        QVERIFY(state().translators.isEmpty());
        QCOMPARE(translationCells().values(), (QList<QString>{"N/A", "N/A"}));
        QVERIFY(m_popups->messageBoxes.isEmpty());
    }

    void aFailingSetUpIsShownAndTheRunGoesOn()
    {
        QDir().mkpath(m_program.filePath(QStringLiteral("LLM")));
        writeBytes(m_program.filePath(QStringLiteral("LLM/translate-en_zh-1_9.argosmodel")), "not a zip archive");
        writeImage(path("a.png"));
        writeBytes(path("a.txt"), "red");
        load();
        analyze();
        QCOMPARE(m_popups->messageBoxes.size(), 1);
        QCOMPARE(m_popups->messageBoxes.last().title, QStringLiteral("翻译错误"));
        QVERIFY(m_popups->messageBoxes.last().content.startsWith(QStringLiteral("翻译初始化失败: ")));
        QCOMPARE(m_popups->messageBoxes.last().parent.data(), static_cast<QWidget *>(m_page)); // over the page
        QCOMPARE(treeLines(model()), (QStringList{"颜色", "red=1", "触发词", "red=1"}));
        QCOMPARE(translationCells().value(QStringLiteral("red")), QStringLiteral("N/A"));
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("分析完成"));
    }
};

QTEST_MAIN(TestTagAnalysis)
#include "test_tag_analysis.moc"
