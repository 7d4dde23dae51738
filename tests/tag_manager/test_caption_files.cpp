/*
 * Runs the caption functions on real files in a temporary folder and checks both what they return
 * and what they leave on disk. init() gives each test an empty folder and points the shared folder
 * state at it, since find_txt_path() takes the folder from that state and not from its argument.
 * Tests about permissions lean on AsOrdinaryUser, because root passes the very checks they are
 * after, and skip a case the current user cannot set up. The full-disk test mounts a small file
 * system of its own and moves the folder state there. The last tests cover tag editing, the
 * keyword tables, listing, ordering and the unsaved flags.
 */
#include "modules/tag_manager/caption_files.h"
#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/keyword_tables.h"

#include "common/file_fixture.h"
#include "common/small_tmpfs.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// Serves both as user id and as group id, for the switch in AsOrdinaryUser and for chown() alike,
// so a file given to it belongs to the user the test then acts as.
constexpr uid_t NOBODY = 65534;

// Goes by the effective id, which AsOrdinaryUser changes, so the answer is false while such an
// object is in force.
bool isRoot()
{
    return geteuid() == 0;
}

// Under root, acts as the user and group "nobody" for its lifetime, so that the file
// permissions apply as they do to an ordinary user.
class AsOrdinaryUser
{
public:
    AsOrdinaryUser()
    {
        // The group goes first: once the effective user is no longer root, the process may not
        // switch to a group of its choice. For an ordinary user nothing is changed.
        if (isRoot())
            m_dropped = setegid(NOBODY) == 0 && seteuid(NOBODY) == 0;
    }
    ~AsOrdinaryUser()
    {
        // The reverse order of the constructor: the user must be root again before the group can
        // be set back. This works because only the effective ids were changed, so the real user id
        // is still root's.
        if (m_dropped) {
            (void)seteuid(0);
            (void)setegid(0);
        }
    }
    // A copy would carry m_dropped along and bring root back at its own end, while the first
    // object is still meant to hold.
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

private:
    // True once both ids have changed. It keeps the destructor from touching the ids of a process
    // that did not start as root.
    bool m_dropped = false;
};

// Runs call on a thread of its own on which fallocate(2) fails as it does on a file system
// that cannot reserve room (a seccomp filter binds only the thread that installs it).
bool withoutFallocate(const std::function<void()> &call)
{
    // Written on the new thread and read after join(), which orders the two accesses, so a plain
    // bool will do.
    bool filtered = false;
    // A seccomp filter cannot be taken off again; it ends with its thread. The caller waits in
    // join() meanwhile, so the references captured here stay valid.
    std::thread([&] {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        // The four instructions load the system call number and compare it with fallocate. On a
        // match the jump skips 0 instructions and lands on the errno return; otherwise it skips 1
        // and lands on the one that allows the call. The structure merely points at the array,
        // which must therefore live until prctl() has taken it.
        const sock_fprog program{sizeof filter / sizeof filter[0], filter};
        // The first call is what lets a process without special rights install a filter, so it has
        // to come before the second.
        filtered = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                   && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
        // Without the filter the call is not made at all, and the false result lets the caller
        // fail instead of testing an ordinary fallocate().
        if (filtered)
            call();
    }).join();
    return filtered;
}

// Follows links. A path that cannot be examined gives st_mode 0, which then fails the comparison
// with the mode a test expects.
struct stat statOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

} // namespace

// Qt Test runs a slot once for each row its ..._data() partner adds, with init() before each run,
// so rows cannot see one another's files.
class TestCaptionFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void init()
    {
        // The folder itself goes as well, and with it the mode 0777 that one test gives it;
        // mkpath() then makes a new one under the same path.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        resetFolderStateForTests();
        // Assigned after the reset, which could otherwise undo it.
        folder_state().base_folder = m_dir.path();
    }

    void whiteSpace_data()
    {
        // Many rows sit on the edge of a range: U+001C and U+001F are blanks while U+001B is not,
        // and U+200A is one while U+200B is not. The row name is the code in hexadecimal, such as
        // "U+0085".
        QTest::addColumn<uint>("code");
        QTest::addColumn<bool>("space");
        for (uint c : {0x09u, 0x0Du, 0x1Cu, 0x1Fu, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u, 0x200Au,
                       0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u})
            QTest::addRow("U+%04X", c) << c << true;
        // U+FEFF counts as no blank, which is what lets a byte order mark survive trimming in the
        // later tests.
        for (uint c : {0x08u, 0x0Eu, 0x1Bu, 0x21u, 0x200Bu, 0xFEFFu, 0x180Eu, 0xFF0Cu})
            QTest::addRow("U+%04X", c) << c << false;
    }
    void whiteSpace()
    {
        QFETCH(uint, code);
        QFETCH(bool, space);
        QCOMPARE(is_caption_space(char32_t(code)), space);
        // One QChar holds the character because the codes in the table are all below U+10000. For
        // U+3000 the two outer characters go and "a" is left; for U+200B all three come back.
        const QString padded = QString(QChar(code)) + QStringLiteral("a") + QChar(code);
        QCOMPARE(strip_caption_space(padded), space ? QStringLiteral("a") : padded);
    }

    void findTxtPath_data()
    {
        // The text after the last dot is dropped, unless nothing but dots stands before it:
        // "cat.large.PNG" becomes "cat.large.txt", while ".png" and "..png" count as whole names
        // and get ".txt" added.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain") << "cat.png" << "cat.txt";
        QTest::newRow("several dots keep case") << "cat.large.PNG" << "cat.large.txt";
        QTest::newRow("only a leading dot") << ".png" << ".png.txt";
        QTest::newRow("only dots before") << "..png" << "..png.txt";
        QTest::newRow("no extension") << "photo" << "photo.txt";
        QTest::newRow("trailing dot") << "photo." << "photo.txt";
    }
    void findTxtPath()
    {
        QFETCH(QString, image);
        QFETCH(QString, caption);
        // Asked before the caption exists, so the answer has to come from the disk and not from
        // the name alone.
        QCOMPARE(find_txt_path(path(image)), std::nullopt);
        writeBytes(path(caption), "x");
        QCOMPARE(find_txt_path(path(image)), std::optional<QString>(path(caption)));
        // The caption is always sought in the loaded folder, not beside the image.
        QCOMPARE(find_txt_path(QStringLiteral("/elsewhere/") + image), std::optional<QString>(path(caption)));
    }

    void findTxtPathAcceptsAFolderAndJoinsOnce()
    {
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("photo.txt")));
        // Finding a caption goes by existence, so a folder of that name is found too; it is the
        // reading further down that turns it away with an error.
        QCOMPARE(find_txt_path(path("photo.png")), std::optional<QString>(path("photo.txt")));
        // The paths are compared as text, so joining with a second slash would fail here even
        // though the system would open the same file.
        folder_state().base_folder = m_dir.path() + QLatin1Char('/');
        QCOMPARE(find_txt_path(path("photo.png")), std::optional<QString>(path("photo.txt")));
        QVERIFY(read_file_content(path("photo.txt")).text == std::nullopt);
        QVERIFY(!read_file_content(path("photo.txt")).error.isEmpty());
    }

    void findTxtPathFollowsLinks()
    {
        writeBytes(path("real.txt"), "x");
        QVERIFY(QFile::link(path("real.txt"), path("linked.txt")));
        // The answer is the path of the link itself, not that of its target.
        QCOMPARE(find_txt_path(path("linked.png")), std::optional<QString>(path("linked.txt")));
        // A link to nothing is no caption: the editor shows the missing-caption text.
        QVERIFY(QFile::link(path("gone.txt"), path("dangling.txt")));
        QCOMPARE(find_txt_path(path("dangling.png")), std::nullopt);
    }

    void readFileContent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Both CR LF and a lone CR become one LF. In "a\rb\r\r\n" the first two CRs stand alone
        // and the third belongs to the LF, which gives "a\nb\n\n".
        QTest::newRow("LF") << QByteArray("a,\nb") << "a,\nb";
        QTest::newRow("CR LF") << QByteArray("a,\r\nb\r\n") << "a,\nb\n";
        QTest::newRow("lone CR") << QByteArray("a\rb\r\r\n") << "a\nb\n\n";
        QTest::newRow("BOM kept") << QByteArray("\xEF\xBB\xBF" "tag") << QString(QChar(0xFEFF)) + "tag";
        QTest::newRow("Chinese") << QByteArray("猫, 狗") << "猫, 狗";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("four-byte") << QByteArray("\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x80");
    }
    void readFileContent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        writeBytes(path("c.txt"), bytes);
        const ReadResult r = read_file_content(path("c.txt"));
        // An empty file gives a present but empty text. An absent text is kept for failure, so the
        // two must not be mixed up.
        QCOMPARE(r.text, std::optional<QString>(text));
        QVERIFY(r.error.isEmpty());
    }

    void readFileContentErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split because "b" is a hexadecimal digit and would otherwise be read as
        // part of the escape.
        QTest::newRow("invalid byte") << QByteArray("a\xff" "b");
        // E4 opens a sequence of three bytes and only two are there. The overlong row would decode
        // to "/" in a lenient reader, and the surrogate row to U+D800; strict UTF-8 has neither
        // form.
        QTest::newRow("truncated sequence") << QByteArray("a\xE4\xB8");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("Latin-1") << QByteArray("caf\xE9");
    }
    void readFileContentErrors()
    {
        QFETCH(QByteArray, bytes);
        writeBytes(path("bad.txt"), bytes);
        const ReadResult r = read_file_content(path("bad.txt"));
        // One bad byte voids the whole text: no readable part and no replacement characters are
        // handed out, which a later save would write over the original.
        QVERIFY(!r.text);
        QVERIFY(!r.error.isEmpty());
    }

    void readRefusesWhatIsNoCaption()
    {
        QVERIFY(!read_file_content(path("missing.txt")).text);
        // Opening a pipe waits for the other end by default, and here nobody holds it. The write
        // below would hang in the same way, so both have to notice the file type in time.
        QVERIFY(mkfifo(QFile::encodeName(path("fifo.txt")).constData(), 0600) == 0);
        QVERIFY(!read_file_content(path("fifo.txt")).text); // must not block
        QVERIFY(write_file_content(path("fifo.txt"), "x").has_value());

        // A link that leads out of the loaded folder is refused for reading and for writing, and
        // the target is compared afterwards to show that it was not touched.
        QTemporaryDir outside;
        writeBytes(outside.filePath("secret.txt"), "secret");
        QVERIFY(QFile::link(outside.filePath("secret.txt"), path("link.txt")));
        QVERIFY(!read_file_content(path("link.txt")).text);
        QVERIFY(write_file_content(path("link.txt"), "overwritten").has_value());
        QCOMPARE(readBytes(outside.filePath("secret.txt")), QByteArray("secret"));

        writeBytes(path("inside.txt"), "inside");
        QVERIFY(QFile::link(path("inside.txt"), path("inner-link.txt")));
        QCOMPARE(read_file_content(path("inner-link.txt")).text, std::optional<QString>("inside"));
        // A link that stays inside the folder is followed: the new text lands in its target, and
        // the link is still a link. Replacing the entry by name would have turned it into a plain
        // file.
        QCOMPARE(write_file_content(path("inner-link.txt"), "through the link"), std::nullopt);
        QVERIFY(QFileInfo(path("inner-link.txt")).isSymLink());
        QCOMPARE(readBytes(path("inside.txt")), QByteArray("through the link"));

        QFile big(path("big.txt"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Resizing gives 17 MiB without writing them. The content is NUL bytes, which are
        // well-formed UTF-8, so the encoding is no reason to refuse it.
        QVERIFY(big.resize(17 * 1024 * 1024));
        big.close();
        QVERIFY(!read_file_content(path("big.txt")).text);
    }

    void writeFileContent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Only LF is expanded on writing. A lone CR goes out as it is and comes back from
        // read_file_content() as LF, so such a text does not survive a round trip.
        QTest::newRow("LF to CR LF") << "a,\nb\n" << QByteArray("a,\r\nb\r\n");
        QTest::newRow("lone CR unchanged") << "a\rb" << QByteArray("a\rb");
        QTest::newRow("no BOM added") << "猫" << QByteArray("\xE7\x8C\xAB");
        QTest::newRow("BOM in text kept") << QString(QChar(0xFEFF)) + "x" << QByteArray("\xEF\xBB\xBFx");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void writeFileContent()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Longer than any text in the table, so a write that did not cut the file would leave a
        // visible tail.
        writeBytes(path("w.txt"), "old content that is longer");
        QCOMPARE(write_file_content(path("w.txt"), text), std::nullopt);
        QCOMPARE(readBytes(path("w.txt")), bytes);
        // A missing file is created.
        QCOMPARE(write_file_content(path("new.txt"), text), std::nullopt);
        QCOMPARE(readBytes(path("new.txt")), bytes);
    }

    void writeKeepsPermissionsAndFailsCleanly()
    {
        writeBytes(path("p.txt"), "old");
        QVERIFY(QFile::setPermissions(path("p.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QCOMPARE(write_file_content(path("p.txt"), "new"), std::nullopt);
        // Qt reports the owner's rights and the current user's rights in separate bits. The mask
        // drops the owner's group of bits, leaving user, group and others to compare.
        QCOMPARE(QFile::permissions(path("p.txt")) & 0x0FFF, QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);

        // A folder in place of the file makes the write fail even as root.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("d.txt")));
        const auto error = write_file_content(path("d.txt"), "x");
        QVERIFY(error.has_value() && !error->isEmpty());
        // Had the writer put a new file in place of whatever bears the name, the folder would be
        // gone.
        QVERIFY(QFileInfo(path("d.txt")).isDir());
        // Nothing half-written is left behind.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"p.txt"});
    }

    void writeRefusesACaptionThatMayNotBeWritten_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("othersFile");
        QTest::newRow("read-only") << 0444u << false;
        QTest::newRow("another user's, in a shared folder") << 0644u << true;
    }
    void writeRefusesACaptionThatMayNotBeWritten()
    {
        QFETCH(uint, mode);
        QFETCH(bool, othersFile);
        if (othersFile && !isRoot())
            QSKIP("making another user's file needs root");
        // The folder lets anyone create and rename files, as a shared folder does.
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777) == 0);
        // Since the folder is open to all, replacing the caption by a rename would succeed. The
        // refusal must therefore come from the permissions of the caption itself.
        const QString caption = path("r.txt");
        writeBytes(caption, "old");
        // The read-only row needs a file owned by the user who writes, so that the mode 0444 alone
        // is in the way. In the other row the file stays root's, and 0644 leaves "nobody" the
        // right to read.
        if (isRoot() && !othersFile)
            QVERIFY(::chown(QFile::encodeName(caption).constData(), NOBODY, NOBODY) == 0);
        QVERIFY(::chmod(QFile::encodeName(caption).constData(), mode) == 0);

        std::optional<QString> error;
        {
            // Ends with the block, so the checks below run with the original rights again.
            const AsOrdinaryUser user;
            error = write_file_content(caption, QStringLiteral("new"));
        }
        QVERIFY(error.has_value());
        QVERIFY2(error->contains(QString::fromLocal8Bit(std::strerror(EACCES))), qPrintable(*error));
        QCOMPARE(readBytes(caption), QByteArray("old"));
        // st_mode holds the file type as well: a plain file with mode 0644 has 0100644, and the
        // mask leaves 0644.
        QCOMPARE(statOf(caption).st_mode & 07777, mode_t(mode));
        // No temporary file may be left, although the folder would have allowed one.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"r.txt"});
    }

    void writeKeepsModeAndOwner_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::newRow("0644") << 0644u;
        QTest::newRow("0600") << 0600u;
        QTest::newRow("0664") << 0664u;
        QTest::newRow("0755") << 0755u;
        QTest::newRow("0444, root may write it") << 0444u;
    }
    void writeKeepsModeAndOwner()
    {
        QFETCH(uint, mode);
        // 0200 is the owner's right to write. 0444 lacks it, and root alone gets past that.
        if (!(mode & 0200) && !isRoot())
            QSKIP("only root may write a read-only file");
        const QString caption = path("m.txt");
        writeBytes(caption, "old");
        QVERIFY(::chmod(QFile::encodeName(caption).constData(), mode) == 0);
        // Root then writes a file that is not its own. A writer that makes a new file and renames
        // it would leave root as the owner unless it hands the file back.
        if (isRoot())
            QVERIFY(::chown(QFile::encodeName(caption).constData(), NOBODY, NOBODY) == 0);
        const struct stat before = statOf(caption);

        QCOMPARE(write_file_content(caption, QStringLiteral("new")), std::nullopt);
        const struct stat after = statOf(caption);
        QCOMPARE(readBytes(caption), QByteArray("new"));
        QCOMPARE(after.st_mode & 07777, mode_t(mode));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }

    void writeKeepsHardLinks()
    {
        writeBytes(path("a.txt"), "old");
        QVERIFY(::link(QFile::encodeName(path("a.txt")).constData(), QFile::encodeName(path("b.txt")).constData()) == 0);
        QCOMPARE(write_file_content(path("a.txt"), QStringLiteral("new\n")), std::nullopt);
        // The second name shows the new text only if the shared file itself was written. A rename
        // over a.txt would leave b.txt with "old", a link count of 1 and a different inode.
        QCOMPARE(readBytes(path("b.txt")), QByteArray("new\r\n"));
        QCOMPARE(statOf(path("a.txt")).st_nlink, nlink_t(2));
        QCOMPARE(statOf(path("a.txt")).st_ino, statOf(path("b.txt")).st_ino);
    }

    void newFileFollowsTheUmask_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::newRow("022") << 022u;
        QTest::newRow("002") << 002u;
        QTest::newRow("077") << 077u;
    }
    void newFileFollowsTheUmask()
    {
        QFETCH(uint, mask);
        // The mask belongs to the whole process, so it is put back before the first check: a
        // failing QCOMPARE leaves the slot at once and would pass the mask on to later tests.
        const mode_t previous = ::umask(mask);
        const auto error = write_file_content(path("fresh_translated.txt"), QStringLiteral("x"));
        ::umask(previous);
        QCOMPARE(error, std::nullopt);
        // 0666 less the masked bits: 022 gives 0644, 002 gives 0664 and 077 gives 0600.
        QCOMPARE(statOf(path("fresh_translated.txt")).st_mode & 07777, mode_t(0666 & ~mask));
    }

    // A full disk either refuses the write with the system's reason, leaving the caption as
    // it was, or (where the file is written in place and the new text needs no more room)
    // writes it whole.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("freeInode");
        QTest::addColumn<int>("room"); // bytes left free
        QTest::addColumn<bool>("fallocate"); // false: the file system cannot reserve room
        QTest::addColumn<bool>("longer");
        QTest::addColumn<bool>("written");
        // A caption with one name, owned by the writer, is replaced by a new file. That needs an
        // inode and room for the whole text, so even a shorter text is refused without an inode,
        // and one free page is far too little for eight.
        QTest::newRow("replaced, no inode left") << "replace" << false << 0 << true << true << false;
        QTest::newRow("replaced, no inode left, shorter text") << "replace" << false << 0 << true << false << false;
        QTest::newRow("replaced, an inode but no room") << "replace" << true << 0 << true << true << false;
        QTest::newRow("replaced, an inode and a page of room") << "replace" << true << 4096 << true << true << false;
        // With two names the file is written in place. The longer text needs one page more than
        // the old one, so no free page means refusal and exactly one page is enough; the shorter
        // text fits where the old one was.
        QTest::newRow("two hard links") << "links" << false << 0 << true << true << false;
        QTest::newRow("two hard links, shorter text") << "links" << false << 0 << true << false << true;
        QTest::newRow("two hard links, just room enough") << "links" << false << 4096 << true << true << true;
        // The same three outcomes are required when room cannot be reserved beforehand, including
        // the old text left whole on refusal.
        QTest::newRow("two hard links, no fallocate") << "links" << false << 0 << false << true << false;
        QTest::newRow("two hard links, no fallocate, shorter text") << "links" << false << 0 << false << false << true;
        QTest::newRow("two hard links, no fallocate, just room enough") << "links" << false << 4096 << false << true << true;
        // An inode is free here, but a new file would belong to the writer and not to the present
        // owner, so this caption too is written in place.
        QTest::newRow("another user's") << "owner" << true << 0 << true << true << false;
        QTest::newRow("another user's, shorter text") << "owner" << true << 0 << true << false << true;
        // Nobody but root can create an entry in this folder, which again leaves writing in place.
        QTest::newRow("closed folder") << "folder" << false << 0 << true << true << false;
        QTest::newRow("closed folder, shorter text") << "folder" << false << 0 << true << false << true;
    }
    void fullDisk()
    {
        QFETCH(QString, form);
        QFETCH(bool, freeInode);
        QFETCH(int, room);
        QFETCH(bool, fallocate);
        QFETCH(bool, longer);
        QFETCH(bool, written);
        QTemporaryDir folder;
        // 64 KiB are sixteen pages of 4096 bytes: seven for the caption and up to eight for a
        // replacement would still fit. It is the filling below that makes the disk full.
        SmallTmpfs disk(folder.path(), "size=64k,nr_inodes=4,mode=0777");
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.failure()));
        folder_state().base_folder = disk.path(QString());

        // Seven pages of tags, edited at the start as the user would.
        QByteArray old;
        for (int i = 0; old.size() < 7 * 4096; ++i)
            old += "tag" + QByteArray::number(i) + ", ";
        // Exactly 28672 bytes, so the last page has no slack and a single byte more needs an
        // eighth page.
        old.truncate(7 * 4096);
        // Nine characters are added or taken away, giving 28681 or 28663 bytes. The text is ASCII
        // without line breaks, so characters and bytes written agree in number.
        const QString text = longer ? QStringLiteral("new tag, ") + QString::fromLatin1(old)
                                    : QString::fromLatin1(old.mid(9));
        const QString caption = disk.path(QStringLiteral("c.txt"));
        writeBytes(caption, old);
        if (form == QLatin1String("links"))
            QVERIFY(::link(QFile::encodeName(caption).constData(), QFile::encodeName(disk.path("l.txt")).constData()) == 0);
        const bool ordinaryUser = form == QLatin1String("owner") || form == QLatin1String("folder");
        // The writer is "nobody" and the file is root's. Open to all, it can be refused for lack
        // of room and not for lack of rights.
        if (ordinaryUser)
            QVERIFY(::chmod(QFile::encodeName(caption).constData(), 0666) == 0);
        // Comes after the caption and its second name, which need an inode and room themselves.
        disk.fill(room, !freeInode);
        if (form == QLatin1String("folder"))
            QVERIFY(::chmod(QFile::encodeName(disk.path(QString())).constData(), 0555) == 0);
        // Taken after the filling, so whatever fill() left is part of the list and the comparison
        // at the end reveals only what the write added or removed.
        const QStringList entries = QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden);

        std::optional<QString> error;
        {
            // Optional, so that the other forms keep writing as root. It ends with the block, also
            // when the check inside fails and leaves the slot early.
            std::optional<AsOrdinaryUser> user;
            if (ordinaryUser)
                user.emplace();
            const auto write = [&] { error = write_file_content(caption, text); };
            if (fallocate)
                write();
            else
                QVERIFY(withoutFallocate(write));
        }
        if (written) {
            QCOMPARE(error, std::nullopt);
            QCOMPARE(readBytes(caption), text.toLatin1());
        } else {
            QVERIFY(error.has_value());
            // The message has to carry the system's text for a full disk, not just say that
            // writing failed.
            QVERIFY2(error->contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(*error));
            QCOMPARE(readBytes(caption), old);
        }
        QCOMPARE(statOf(caption).st_nlink, nlink_t(form == QLatin1String("links") ? 2 : 1));
        // The two forms written by "nobody" must leave the file root's as well.
        QCOMPARE(statOf(caption).st_uid, uid_t(0));
        QCOMPARE(QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden), entries);
    }

    void writeRefusesTextThatIsNotUnicode()
    {
        writeBytes(path("s.txt"), "keep");
        // Half of a surrogate pair has no UTF-8 form. The refusal has to come before the file is
        // opened for cutting, as the old content must survive.
        const QString lone = QString(QChar(0xD800));
        QVERIFY(write_file_content(path("s.txt"), lone).has_value());
        QCOMPARE(readBytes(path("s.txt")), QByteArray("keep"));
    }

    void applyTagModification_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("result");
        // The text is split at commas, the pieces are trimmed, empty ones dropped, and the rest
        // joined with ", ". The new tag goes in untrimmed and unsplit, and a tag already present
        // is added again.
        QTest::newRow("empty") << "" << "x" << "Middle" << "x";
        QTest::newRow("only commas") << " , ,, " << "x" << "Top" << "x";
        QTest::newRow("empties dropped") << "a,,b , ,c" << "x" << "Bottom" << "a, b, c, x";
        QTest::newRow("top trims") << "  a ,b  " << "x" << "Top" << "x, a, b";
        // The tag goes in at half the count, rounded down: 1 piece gives place 0, 2 and 3 pieces
        // give place 1, and 4 pieces give place 2.
        QTest::newRow("middle 1") << "a" << "x" << "Middle" << "x, a";
        QTest::newRow("middle 2") << "a, b" << "x" << "Middle" << "a, x, b";
        QTest::newRow("middle 3") << "a, b, c" << "x" << "Middle" << "a, x, b, c";
        QTest::newRow("middle 4") << "a, b, c, d" << "x" << "Middle" << "a, b, x, c, d";
        // The position is matched by exact spelling. Anything but "Top" and "Middle" appends.
        QTest::newRow("lower-case top appends") << "a" << "x" << "top" << "a, x";
        QTest::newRow("other text appends") << "a" << "x" << "Side" << "a, x";
        QTest::newRow("duplicates kept") << "a, b" << "b" << "Top" << "b, a, b";
        QTest::newRow("comma inside tag") << "a" << "x, y" << "Bottom" << "a, x, y";
        QTest::newRow("tag not trimmed") << "a" << " x " << "Bottom" << "a,  x ";
        QTest::newRow("line break stays inside a piece") << "a, b\nc, d" << "x" << "Bottom" << "a, b\nc, d, x";
        QTest::newRow("final line break dropped") << "a, b\n" << "x" << "Bottom" << "a, b, x";
        QTest::newRow("full-width comma") << "a，b" << "x" << "Bottom" << "a，b, x";
        QTest::newRow("ideographic spaces") << "\u3000a\u3000" << "x" << "Top" << "x, a";
        // The mark is no blank, so trimming leaves it on the first piece. Putting the tag simply
        // in front would move it into the middle of the text, where it no longer marks anything.
        QTest::newRow("BOM stays in front")
            << QString(QChar(0xFEFF)) + "a, b" << "x" << "Top" << QString(QChar(0xFEFF)) + "x, a, b";
    }
    void applyTagModification()
    {
        QFETCH(QString, content);
        QFETCH(QString, tag);
        QFETCH(QString, position);
        QFETCH(QString, result);
        QCOMPARE(apply_tag_modification(content, tag, position), result);
    }

    void keywordTables()
    {
        const KeywordTable &table = KEYWORD_CATEGORIES();
        QStringList keys;
        QList<qsizetype> counts;
        // Shared by all categories, so a word listed in two of them fails as much as one listed
        // twice in the same.
        QSet<QString> seen;
        int blanks = 0, hyphens = 0;
        for (const auto &[key, words] : table) {
            keys << key;
            counts << words.size();
            for (const QString &w : words) {
                QCOMPARE(w, w.toLower());
                QVERIFY2(!seen.contains(w), qPrintable(w));
                seen.insert(w);
                // Adds 0 or 1 for each word, so a word with both a space and an apostrophe counts
                // once.
                blanks += w.contains(QLatin1Char(' ')) || w.contains(QLatin1Char('\''));
                hyphens += w.contains(QLatin1Char('-'));
            }
        }
        QCOMPARE(keys, (QStringList{"Trigger Word", "Composition", "Subject", "Angle", "Color", "Style"}));
        QCOMPARE(counts, (QList<qsizetype>{0, 21, 24, 14, 21, 28}));
        // The sum of the counts above: 0 + 21 + 24 + 14 + 21 + 28.
        QCOMPARE(seen.size(), 108);
        QCOMPARE(blanks, 30);
        QCOMPARE(hyphens, 4);
        QSet<QString> names;
        for (const auto &[key, name] : CATEGORY_DISPLAY_NAMES())
            names.insert(name);
        // Collected in a set, so two categories with the same display name would give fewer than
        // six.
        QCOMPARE(names.size(), 6);
    }

    void listFolderImages()
    {
        for (const char *n : {"b.jpg", "A.PNG", "c.gif", "notes.txt", "d.JpEg", "e.webp", "f.bmp", ".hidden.png"})
            writeBytes(path(n), "x");
        QVERIFY(QDir(m_dir.path()).mkdir("sub.png")); // entries are not tested for being files
        QVERIFY(QDir(m_dir.path()).mkdir("nested"));
        writeBytes(path("nested/inner.png"), "x");
        const FolderListing listing = list_folder_images(m_dir.path());
        QVERIFY(listing.error.isEmpty());
        QStringList expected;
        // Code point order: "." comes before the capitals, and these before the small letters.
        // Endings match in either case, hidden files count, GIF is not among the types, and the
        // image in the nested folder is not looked for.
        for (const char *n : {".hidden.png", "A.PNG", "b.jpg", "d.JpEg", "e.webp", "f.bmp", "sub.png"})
            expected << path(n);
        QCOMPARE(listing.images, expected);
    }

    void listFolderImagesReportsTheFailure()
    {
        const FolderListing listing = list_folder_images(path("missing"));
        QVERIFY(listing.images.isEmpty());
        // An empty list alone could also mean a folder without images, so the error is what tells
        // the two apart, and it names the folder.
        QVERIFY(listing.error.contains(path("missing")));
    }

    void codePointOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("upper before lower") << "B.png" << "a.png";
        QTest::newRow("prefix first") << "a" << "a.png";
        // In UTF-16 the second string begins with the surrogate D83D, which is less than E000.
        // Comparing code units would therefore put it first; by code point U+E000 comes before
        // U+1F600.
        QTest::newRow("BMP private use before astral") << QString(QChar(0xE000)) << QString::fromUcs4(U"\U0001F600");
        QTest::newRow("CJK before astral") << QStringLiteral("猫") << QString::fromUcs4(U"\U00020000");
    }
    void codePointOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(code_point_less(a, b));
        QVERIFY(!code_point_less(b, a));
        // No string is less than itself. Sorting with std::sort relies on this and on the two
        // checks above.
        QVERIFY(!code_point_less(a, a));
    }

    void unsavedFlagsKeepFirstFlaggedOrder()
    {
        UnsavedFlags flags;
        flags.set("b", true);
        flags.set("a", true);
        flags.set("b", false);
        flags.set("c", true);
        flags.set("b", true);
        // "b" was flagged first, cleared and flagged again after "c", yet it keeps its first
        // place: clearing a flag does not forget the position.
        QCOMPARE(flags.flagged(), (QStringList{"b", "a", "c"}));
        QVERIFY(flags.any());
        for (const char *p : {"a", "b", "c"})
            flags.set(p, false);
        QVERIFY(!flags.any());
        QVERIFY(!flags.value("missing"));
    }
};

// Needs no display, as it creates a QCoreApplication. The include below brings in the meta-object
// code for a class that is declared in a source file.
QTEST_GUILESS_MAIN(TestCaptionFiles)
#include "test_caption_files.moc"
