/*
 * Tests caption translation from the single request up to the buttons of the page. FakeService
 * plays the online translator on a loopback port, and init() puts its address into the environment
 * variable that the client reads. For the local engine, small packages are built once and copied
 * into the program folder by the tests that want them. A test either calls the client functions
 * directly or loads an image with its caption, clicks a button and compares the panes, the
 * recorded popups, the request received and the files. init() and cleanup() rebuild the service,
 * the popup recorder and the page around each run.
 */
#include "modules/tag_manager/baidu_translate.h"
#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/local_translators.h"
#include "modules/tag_manager/tag_manager_widget.h"

#include "config.h"
#include "kit/combo_box.h"
#include "kit/popup_recorder.h"
#include "kit/primary_push_button.h"
#include "kit/push_button.h"
#include "kit/text_edit.h"
#include "platform/console.h"
#include "platform/program_folder.h"

#include "translate/package_store.h"
#include "translate/translation.h"

#include "common/file_fixture.h"
#include "page_fixture.h"
#include "local_package.h"

#include <QCryptographicHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

// Stands in for the online service on a loopback port: records each request and answers it
// with the canned reply, or stays silent, or drops the connection unanswered, or sends the
// reply a byte at a time (all of it, or the body after a prompt head).
class FakeService : public QObject
{
public:
    // Read when the head of a request is complete, so a test has to set it before it sends
    // anything.
    enum class Mode { Answer, Silent, HangUp, Drip, DripBody };

    FakeService()
    {
        // Without a port number the system picks a free one, which address() then reads back.
        // Fixed ports could clash with other programs.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, hence the loop.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Counted on connecting, before a byte has arrived, so a test that expects 0 also
                // rules out a connection without a request.
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Stays in force for later requests until it is called again.
    void answer(const QByteArray &body, int status = 200)
    {
        m_body = body;
        m_status = status;
    }
    // The fields of the last request's query, as sent (still percent-encoded).
    QList<std::pair<QByteArray, QByteArray>> fields() const
    {
        QList<std::pair<QByteArray, QByteArray>> result;
        // The request line reads "POST /path?query HTTP/1.1", so the second word is the target. At
        // least one request must have arrived, as last() needs a non-empty list.
        const QByteArray target = requests.last().split(' ').value(1);
        // Cut at the first "=", so "from=en" gives "from" and "en". Nothing is decoded, which lets
        // a test look at the escapes themselves.
        for (const QByteArray &field : target.mid(target.indexOf('?') + 1).split('&'))
            result.append({field.left(field.indexOf('=')), field.mid(field.indexOf('=') + 1)});
        return result;
    }
    QString field(const char *name) const
    {
        for (const auto &[key, value] : fields()) {
            // Undoes percent escapes but leaves "+" alone. "C%2B%2B" comes back as "C++", while a
            // blank sent as "+" would show up as a plus sign and fail the comparison. A name that
            // is not there gives an empty string.
            if (key == name)
                return QUrl::fromPercentEncoding(value);
        }
        return {};
    }

    Mode mode = Mode::Answer;
    int connections = 0;
    // Filled also when no answer follows, in the silent and hang-up modes.
    QList<QByteArray> requests; // head and body of each

private:
    void serve(QTcpSocket *socket)
    {
        // Kept for each socket, because a head may arrive in several pieces, each with its own
        // signal.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // The blank line ends the head. A body is not waited for, since the client announces a
        // length of 0.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        requests.append(buffer);
        if (mode == Mode::Silent)
            return;
        if (mode == Mode::HangUp) {
            socket->disconnectFromHost();
            return;
        }
        // The length tells the client how much is still to come, so a dripping reply is
        // recognisably unfinished until its last byte.
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: application/json\r\n"
                                "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n";
        const QByteArray response = head + m_body;
        // How much goes out at once: the whole reply, the head alone, or nothing. The timer below
        // sends the rest.
        qsizetype sent = mode == Mode::Answer ? response.size() : mode == Mode::DripBody ? head.size() : 0;
        socket->write(response.left(sent));
        if (sent == response.size()) {
            // Closes after the bytes already written have gone out, so the reply is not cut.
            socket->disconnectFromHost();
            return;
        }
        // A child of the socket, so it stops with it when the client gives up and the connection
        // is deleted.
        auto *drip = new QTimer(socket);
        // The lambda has its own copy of the reply and of the counter, as both locals are gone
        // when the timer first fires; "mutable" lets it advance the counter.
        connect(drip, &QTimer::timeout, socket, [socket, drip, response, sent]() mutable {
            socket->write(response.mid(sent++, 1));
            if (sent == response.size()) {
                drip->stop();
                socket->disconnectFromHost();
            }
        });
        // At 20 ms a byte, the 64 bytes of a one-character reply take about 1.3 s, well beyond the
        // 300 ms that the time-out test allows.
        drip->start(20);
    }

    QTcpServer m_server;
    QByteArray m_body = "{}";
    int m_status = 200;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// One entry for each line, as the service answers a text of several lines. Going through
// QJsonDocument keeps quotes and line breaks in the text from spoiling the JSON.
QByteArray reply(const QStringList &lines)
{
    QByteArray body = R"({"from":"en","to":"zh","trans_result":[)";
    for (qsizetype i = 0; i < lines.size(); ++i) {
        body += (i ? "," : "") + QJsonDocument(QJsonObject{{QStringLiteral("src"), QStringLiteral("s")},
                                                           {QStringLiteral("dst"), lines[i]}})
                                     .toJson(QJsonDocument::Compact);
    }
    return body + "]}";
}

// The names under which packages are placed in LLM/. A test may put a different package under such
// a name, since the languages are stated in its metadata.
const char PACKAGE_EN_ZH[] = "translate-en_zh-1_9.argosmodel";
const char PACKAGE_ZH_EN[] = "translate-zh_en-1_9.argosmodel";

} // namespace

class TestCaptionTranslation : public QObject
{
    Q_OBJECT
    QTemporaryDir m_program; // the program folder, with LLM/ in it
    // The originals stay here, because tests overwrite or replace the copies in LLM/.
    QTemporaryDir m_work;    // packages built once
    QTemporaryDir m_images;
    // What the program printed to the console since init(), through the sink set in
    // initTestCase().
    QStringList m_lines;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<kit::PopupRecorder> m_popups;
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host through the layout of the window; it is not to be used between cleanup() and
    // the next init().
    TestPage *m_page = nullptr;

    QString image(const QString &name) const { return m_images.filePath(name); }
    QString llm(const char *file) const { return m_program.filePath(QStringLiteral("LLM/") + QLatin1String(file)); }
    QString built(const QString &name) const { return m_work.filePath(name); }

    void buildPackage(const QString &file, const QString &from, const QString &to, int positions = 0,
                      const std::map<std::string, float> &fill = {})
    {
        // The length of the file name is the seed of the random weights. The five-letter names all
        // give seed 5, so renaming a package changes what its model says.
        writeLocalPackage(m_work.filePath(file), from, to, positions, fill);
    }

    void placePackage(const QString &builtName, const char *file)
    {
        QDir().mkpath(m_program.filePath(QStringLiteral("LLM")));
        // QFile::copy() does not overwrite, so an earlier copy has to go first. The folder is made
        // anew above because init() removes it.
        QFile::remove(llm(file));
        QVERIFY(QFile::copy(built(builtName), llm(file)));
    }

    void setCredentials(const QString &id, const QString &key)
    {
        // The client looks these up when it is called, so a test can change them between two
        // clicks on the same page.
        LocalSecrets &settings = local_secrets_cfg();
        settings.set(settings.baiduAppId, id, false);
        settings.set(settings.baiduAppKey, key, false);
    }

    // a.png with the caption "hello world, the fox", shown.
    void showCaption(const QByteArray &caption = "hello world, the fox")
    {
        writeImage(image(QStringLiteral("a.png")));
        writeBytes(image(QStringLiteral("a.txt")), caption);
        load();
    }
    void load()
    {
        // The page asks for a folder through the dialog that TestPage replaces, and this is the
        // answer it gets.
        m_page->answer = m_images.path();
        m_page->_load_folder();
    }

    // The tests of the local engine do not call this: a new page starts with that engine.
    void useEngine(const QString &engine) { m_page->translation_engine_combo->setCurrentText(engine); }
    void click(QPushButton *button)
    {
        // A disabled button ignores the click without a word, and the test would then fail
        // somewhere less telling. Its label is given as the message.
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString editor() const { return m_page->original_text_area->text(); }
    QString pane() const { return m_page->translated_text_area->text(); }
    // In the order in which the boxes appeared.
    QStringList boxTitles() const
    {
        QStringList titles;
        for (const auto &box : m_popups->messageBoxes)
            titles << box.title;
        return titles;
    }

private slots:
    void initTestCase()
    {
        // Sends the standard folders to a place of their own. init() deletes the application data
        // folder, which would otherwise be the user's real one.
        QStandardPaths::setTestModeEnabled(true);
        // Set before the settings store is created, so that nothing is looked up in the real
        // program folder.
        platform::setProgramFolderForTests(m_program.path());
        console::setSink([this](const QString &line) { m_lines << line; });
        resetSettingsStoreForTests();
        QString error;
        QVERIFY2(createSettingsStore(&error), qPrintable(error));
        buildPackage(QStringLiteral("en_zh"), QStringLiteral("en"), QStringLiteral("zh"));
        buildPackage(QStringLiteral("zh_en"), QStringLiteral("zh"), QStringLiteral("en"));
        // Has no Chinese side, for the test in which a package is there but of no use.
        buildPackage(QStringLiteral("en_de"), QStringLiteral("en"), QStringLiteral("de"));
        // The source may be at most 8 tokens long, so an ordinary caption can exceed it.
        buildPackage(QStringLiteral("short"), QStringLiteral("en"), QStringLiteral("zh"), 8);
        // Finite weights whose products overflow: the scores turn infinite while decoding.
        buildPackage(QStringLiteral("overflow"), QStringLiteral("en"), QStringLiteral("zh"), 0,
                     {{"decoder/projection/weight", 3e38f}});
    }

    void cleanupTestCase()
    {
        resetSettingsStoreForTests();
        // The sink holds a pointer to this object and must not outlive it.
        console::setSink({});
        platform::setProgramFolderForTests({});
    }

    void init()
    {
        resetFolderStateForTests();
        // The store is dropped before the folder with the installed packages is deleted, so no
        // test works with packages whose files are gone.
        translate::resetDefaultPackageStore();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
        QDir(m_program.filePath(QStringLiteral("LLM"))).removeRecursively();
        QDir(m_images.path()).removeRecursively();
        QDir().mkpath(m_images.path());
        m_lines.clear();
        m_service = std::make_unique<FakeService>();
        // Each service has a port of its own, so the address has to be handed over anew every
        // time.
        qputenv(BAIDU_ADDRESS_VARIABLE, m_service->address().toUtf8());
        setCredentials(QStringLiteral("2015063000000001"), QStringLiteral("12345678"));
        // Made before the page, and in cleanup() taken down after it, so that it is there for
        // whatever the page shows in its lifetime.
        m_popups = std::make_unique<kit::PopupRecorder>();
        m_host = makePageHost(m_page);
        m_host->show();
        // Clicks are sent to a real window, which has to be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void cleanup()
    {
        // The page goes first, while the recorder and the service it may still use are alive. The
        // variable is cleared last, as its address is dead by then.
        m_host.reset();
        m_popups.reset();
        m_service.reset();
        qunsetenv(BAIDU_ADDRESS_VARIABLE);
    }

    // The service's own example of a signature.
    void signsAsTheServiceDocuments()
    {
        // With the salt given, the result is fixed: the MD5 sum, in small hexadecimal digits, of
        // id, text, salt and key joined in this order. The languages do not enter into it.
        const BaiduRequest request{QStringLiteral("2015063000000001"), QStringLiteral("12345678"),
                                   QStringLiteral("apple"), QStringLiteral("en"), QStringLiteral("zh"), 1435660288};
        QCOMPARE(baidu_sign(request), QStringLiteral("f89f9594663708c1605f3d736d01d2d4"));
    }

    void saltCoversBothEnds()
    {
        // Starting values outside the range on the far side, so the first salt replaces both.
        int low = 1 << 30, high = 0;
        // The range has 32769 values, so with even odds each is drawn about 30 times in a million.
        // Missing one of the ends by chance is practically ruled out, which makes the exact
        // comparison below reliable.
        for (int i = 0; i < 1000000; ++i) {
            const int salt = baidu_salt();
            low = std::min(low, salt);
            high = std::max(high, salt);
        }
        QCOMPARE(low, 32768);
        QCOMPARE(high, 65536);
    }

    void requestCarriesTheTextExactly_data()
    {
        QTest::addColumn<QString>("text");
        // These characters have a meaning in a query: "+" may be read as a blank, "&" and "="
        // separate fields, "#" ends the query and "%" opens an escape. Unescaped, each would
        // change the text that arrives.
        QTest::newRow("plus") << "C++";
        QTest::newRow("field separators") << "a & b = c";
        QTest::newRow("fragment and percent") << "# 100%";
        QTest::newRow("chinese") << "中文标签";
        QTest::newRow("line break") << "line one\nline two";
        QTest::newRow("everything") << "+ & = # % 中 \n";
    }
    void requestCarriesTheTextExactly()
    {
        QFETCH(QString, text);
        m_service->answer(reply({QStringLiteral("好")}));
        const TranslationResult result = translate_with_baidu(text, m_host.get(), QStringLiteral("zh"), QStringLiteral("en"));
        QCOMPARE(result.error, QString());
        QCOMPARE(result.translation, QStringLiteral("好"));
        // One call, one request: no retry and no probing beforehand.
        QCOMPARE(m_service->requests.size(), 1);
        const QByteArray request = m_service->requests.last();
        QVERIFY2(request.startsWith("POST /api/trans/vip/translate?"), request.constData());
        QVERIFY(request.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
        // All parameters travel in the query. The body is empty, so the request has to end with
        // the blank line after the head.
        QVERIFY(request.contains("\r\nContent-Length: 0\r\n"));
        QVERIFY(request.endsWith("\r\n\r\n"));

        QList<QByteArray> names;
        for (const auto &[name, value] : m_service->fields()) {
            names << name;
            // Only unreserved characters and escapes: nothing the server could read otherwise.
            for (const char c : value)
                QVERIFY2(QByteArray("-._~%").contains(c) || std::isalnum(static_cast<unsigned char>(c)), value.constData());
        }
        // The order counts here as well, not just the presence of the names.
        QCOMPARE(names, (QList<QByteArray>{"appid", "q", "from", "to", "salt", "sign"}));
        QCOMPARE(m_service->field("appid"), QStringLiteral("2015063000000001"));
        QCOMPARE(m_service->field("q"), text);
        QCOMPARE(m_service->field("from"), QStringLiteral("zh"));
        QCOMPARE(m_service->field("to"), QStringLiteral("en"));
        // The client draws the salt itself, so the test takes it from the request and works out
        // the signature with it.
        const int salt = m_service->field("salt").toInt();
        QVERIFY(salt >= 32768 && salt <= 65536);
        // The signature covers the plain text in UTF-8, not its escaped form. Signing the escaped
        // text would go unnoticed with "abc" but fail for the rows here.
        const QByteArray signedText = (QStringLiteral("2015063000000001") + text + QString::number(salt) + QStringLiteral("12345678")).toUtf8();
        QCOMPARE(m_service->field("sign").toLatin1(), QCryptographicHash::hash(signedText, QCryptographicHash::Md5).toHex());
        // The key takes part in the signature but must not appear in the request itself.
        QVERIFY(!request.contains("12345678"));
    }

    void replyHandling_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("error"); // a trailing "…" asks for the beginning only
        const QString failed = QStringLiteral("网络请求失败: …");
        QTest::newRow("one entry") << 200 << reply({QStringLiteral("你好")}) << "你好" << "";
        QTest::newRow("an entry per line") << 200 << reply({QStringLiteral("一"), QStringLiteral("二")}) << "一\n二" << "";
        // A usable result counts whatever the HTTP status says; the status alone is no failure.
        QTest::newRow("HTTP 500 with trans_result") << 500 << reply({QStringLiteral("好")}) << "好" << "";
        QTest::newRow("empty list") << 200 << QByteArray(R"({"trans_result":[]})") << "" << failed;
        QTest::newRow("entry without dst") << 200 << QByteArray(R"({"trans_result":[{"src":"a"}]})") << "" << failed;
        // One entry without a text voids the whole answer, so a caption cannot silently lose a
        // line.
        QTest::newRow("second entry without dst")
            << 200 << QByteArray(R"({"trans_result":[{"dst":"a"},{"src":"b"}]})") << "" << failed;
        QTest::newRow("error code as number") << 200 << QByteArray(R"({"error_code":54003,"error_msg":"Invalid Access Limit"})")
                                              << "" << "百度API错误 (54003): Invalid Access Limit";
        // The code is accepted as a number and as a string, and reads the same in the message.
        // Where it is missing "N/A" stands in, and a fixed text replaces a missing message.
        QTest::newRow("error code as string") << 401 << QByteArray(R"({"error_code":"52003","error_msg":"UNAUTHORIZED USER"})")
                                              << "" << "百度API错误 (52003): UNAUTHORIZED USER";
        QTest::newRow("only error_msg") << 200 << QByteArray(R"({"error_msg":"busy"})") << "" << "百度API错误 (N/A): busy";
        QTest::newRow("empty object") << 200 << QByteArray("{}") << "" << "百度API错误 (N/A): 未知错误";
        QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad gateway</html>") << "" << failed;
        QTest::newRow("array") << 200 << QByteArray(R"([{"dst":"a"}])") << "" << failed;
        // The text alone has 1 MiB, and the JSON around it carries the body over the limit.
        QTest::newRow("over 1 MiB") << 200 << reply({QString(1024 * 1024, QLatin1Char('x'))}) << ""
                                    << "网络请求失败: 服务器的回复超过 1 MiB";
    }
    void replyHandling()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, translation);
        QFETCH(QString, error);
        m_service->answer(body, status);
        const TranslationResult result = translate_with_baidu(QStringLiteral("text"), m_host.get());
        QCOMPARE(result.translation, translation);
        // The mark at the end is cut off and the rest must open the message. As error.size() still
        // counts the mark, at least two characters of detail have to follow the opening.
        if (error.endsWith(QChar(0x2026)))
            QVERIFY2(result.error.startsWith(error.chopped(1)) && result.error.size() > error.size(), qPrintable(result.error));
        else
            QCOMPARE(result.error, error);
        // A failed request is merely returned. Showing it is left to the page, or the user would
        // see the same error twice.
        QVERIFY(m_popups->messageBoxes.isEmpty());
    }

    void networkFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("why");
        // The reason states the 300 ms passed to baidu_post() below, given in seconds.
        QTest::newRow("silent past the time-out") << int(FakeService::Mode::Silent) << "服务器在 0.3 秒内没有响应";
        // Each byte comes well within the time-out, the whole reply long after it.
        QTest::newRow("dripping") << int(FakeService::Mode::Drip) << "服务器在 0.3 秒内没有响应";
        QTest::newRow("dripping after a prompt head") << int(FakeService::Mode::DripBody) << "服务器在 0.3 秒内没有响应";
        QTest::newRow("hung up without answer") << int(FakeService::Mode::HangUp) << "服务器关闭了连接";
        // No mode of the service but a sign for the test to take the service down.
        QTest::newRow("nobody listening") << -1 << "服务器拒绝连接";
    }
    void networkFailures()
    {
        QFETCH(int, mode);
        QFETCH(QString, why);
        m_service->answer(reply({QStringLiteral("好")}));
        // Copied before the service may be deleted, as the port is read from it.
        QString address = m_service->address();
        if (mode < 0)
            m_service.reset(); // the port is free again
        else
            m_service->mode = FakeService::Mode(mode);
        QUrl url(address + QStringLiteral("/api/trans/vip/translate"));
        const BaiduRequest request{QStringLiteral("2015063000000001"), QStringLiteral("12345678"),
                                   QStringLiteral("text"), QStringLiteral("en"), QStringLiteral("zh"), 40000};
        // Called one level below translate_with_baidu(), where the time-out can be given; the test
        // need not wait for the regular one.
        const TranslationResult result = baidu_post(url, baidu_query(request), std::chrono::milliseconds(300));
        QCOMPARE(result.translation, QString());
        // The address without the query: the id and the signature stay out of the message.
        QCOMPARE(result.error, QStringLiteral("网络请求失败: ") + why + QStringLiteral(" (") + url.toString() + QLatin1Char(')'));
    }

    void addressOverride_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::newRow("default") << "" << "https://fanyi-api.baidu.com/api/trans/vip/translate";
        // Only scheme, host and port are taken over. User name, path and query are dropped, and
        // the fixed path of the service is put in.
        QTest::newRow("https elsewhere") << "https://user:pw@api.example/x?y=1"
                                         << "https://api.example/api/trans/vip/translate";
        // Plain HTTP is accepted for a loopback address written as a number. The name "localhost"
        // is refused, as what it stands for depends on name lookup.
        QTest::newRow("http on IPv4 loopback") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/api/trans/vip/translate";
        QTest::newRow("http on IPv6 loopback") << "http://[::1]:9" << "http://[::1]:9/api/trans/vip/translate";
        QTest::newRow("http elsewhere") << "http://api.example" << "";
        QTest::newRow("http on a name") << "http://localhost:8080" << "";
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << "";
        QTest::newRow("no host") << "https:///path" << "";
    }
    void addressOverride()
    {
        QFETCH(QString, configured);
        QFETCH(QString, address);
        // The variable is removed here, so this row shows what happens when nothing is configured,
        // not when the value is empty.
        if (configured.isEmpty())
            qunsetenv(BAIDU_ADDRESS_VARIABLE);
        else
            qputenv(BAIDU_ADDRESS_VARIABLE, configured.toUtf8());
        QString error;
        QCOMPARE(baidu_address(&error).toString(), address);
        // Either an address or an error, and not both or neither. A refused address is an empty
        // URL.
        QCOMPARE(error.isEmpty(), !address.isEmpty());
        if (address.isEmpty()) {
            // The refusal must reach the caller as an ordinary error. The setting is not passed
            // over in favour of the default address.
            const TranslationResult result = translate_with_baidu(QStringLiteral("text"));
            QCOMPARE(result.error, QStringLiteral("网络请求失败: ") + error);
            QVERIFY(!error.contains(QLatin1String("pw")));
        }
    }

    void missingCredentialsSendNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("no key") << "2015063000000001" << "";
        QTest::newRow("no id") << "" << "12345678";
        QTest::newRow("neither") << "" << "";
    }
    void missingCredentialsSendNothing()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        setCredentials(id, key);
        const TranslationResult result = translate_with_baidu(QStringLiteral("text"), m_host.get());
        QCOMPARE(result.translation, QString());
        QCOMPARE(result.error, QStringLiteral("API 密鑰未配置"));
        QCOMPARE(m_popups->messageBoxes.size(), 1);
        QCOMPARE(m_popups->messageBoxes[0].title, QStringLiteral("API 密钥缺失"));
        QCOMPARE(m_popups->messageBoxes[0].content, QStringLiteral("请先在设置页面填写百度翻译的 App ID 和 App Key。"));
        // The box belongs to the widget handed in by the caller.
        QCOMPARE(m_popups->messageBoxes[0].parent.data(), m_host.get());
        // Lets the event loop run, so that the service could accept a connection. Without this
        // wait the count would be 0 in any case.
        QTest::qWait(50);
        QCOMPARE(m_service->connections, 0);
    }

    void onlineBothWaysThroughTheButtons()
    {
        showCaption("  hello world, the fox \n");
        useEngine(QStringLiteral("百度翻译"));
        m_service->answer(reply({QStringLiteral("你好世界 ,狐狸")}));
        click(m_page->btn_translate);
        // The blanks and the line break around the caption are not sent. The file keeps them, as
        // the comparison near the end shows.
        QCOMPARE(m_service->field("q"), QStringLiteral("hello world, the fox"));
        QCOMPARE(m_service->field("from"), QStringLiteral("en"));
        QCOMPARE(m_service->field("to"), QStringLiteral("zh"));
        // Checked right after the click, so the whole translation has to be over when the click
        // returns. The blank before the comma has moved behind it.
        QCOMPARE(pane(), QStringLiteral("你好世界, 狐狸"));
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("翻译成功"));
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("已使用 百度翻译 完成翻译"));
        QCOMPARE(m_popups->infoBars.last().parent.data(), m_host.get());
        // Translating into the pane changes nothing in the caption, so it must not ask to be
        // saved.
        QVERIFY(!folder_state().unsaved_changes.value(image(QStringLiteral("a.txt"))));

        m_service->answer(reply({QStringLiteral("hello world ,fox"), QStringLiteral("second line")}));
        click(m_page->btn_reverse_translate);
        // The way back starts from the text in the pane, as tidied above, and not from the
        // caption.
        QCOMPARE(m_service->field("q"), QStringLiteral("你好世界, 狐狸"));
        QCOMPARE(m_service->field("from"), QStringLiteral("zh"));
        QCOMPARE(m_service->field("to"), QStringLiteral("en"));
        // Every line of the answer: a multi-line caption keeps all its lines.
        QCOMPARE(editor(), QStringLiteral("hello world, fox\nsecond line"));
        QCOMPARE(pane(), QStringLiteral("你好世界, 狐狸"));
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("反向翻译成功"));
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("已使用 百度翻译 完成翻译"));
        // The editor has a new text that is not on disk yet: the caption is flagged under its
        // path, the title gets its star, the save button comes alive, and the file still holds the
        // old bytes.
        QVERIFY(folder_state().unsaved_changes.value(image(QStringLiteral("a.txt"))));
        QCOMPARE(m_host->windowTitle(), QStringLiteral("QUORBEL TOOLBOX *"));
        QVERIFY(m_page->btn_save_current->isEnabled());
        QCOMPARE(readBytes(image(QStringLiteral("a.txt"))), QByteArray("  hello world, the fox \n"));
        QVERIFY(m_popups->messageBoxes.isEmpty());
    }

    void commasAreNormalised_data()
    {
        QTest::addColumn<QString>("translated");
        QTest::addColumn<QString>("shown");
        // Blanks of any kind around a comma, line breaks included, become nothing before it and
        // one space after it. The ends of the whole text are then trimmed.
        QTest::newRow("blanks, tabs, line breaks") << " 红色 ,蓝色\t,\t绿色 \n,\n 黄色 " << "红色, 蓝色, 绿色, 黄色";
        QTest::newRow("ideographic space") << "甲\u3000,\u3000乙" << "甲, 乙";
        QTest::newRow("leading comma stays") << " ,甲" << ", 甲";
        // The comma first gets its space, and the trimming takes it away again: "甲 , " becomes "甲,
        // " and then "甲,".
        QTest::newRow("trailing comma is bare") << "甲 , " << "甲,";
        // Each comma is treated by itself, so an empty piece stays visible as ", , " instead of
        // disappearing.
        QTest::newRow("two commas in a row") << "甲,,乙" << "甲, , 乙";
        QTest::newRow("commas apart by blanks") << "甲 , , 乙" << "甲, , 乙";
        // The rule is for the ASCII comma alone. The full-width one keeps even the blanks around
        // it.
        QTest::newRow("full-width comma untouched") << "甲 ， 乙" << "甲 ， 乙";
        QTest::newRow("line break without comma") << "甲\n乙" << "甲\n乙";
    }
    void commasAreNormalised()
    {
        QFETCH(QString, translated);
        QFETCH(QString, shown);
        showCaption();
        useEngine(QStringLiteral("百度翻译"));
        m_service->answer(reply({translated}));
        click(m_page->btn_translate);
        QCOMPARE(pane(), shown);
    }

    void onlineErrors()
    {
        showCaption();
        useEngine(QStringLiteral("百度翻译"));
        setCredentials(QStringLiteral("id"), QString());
        click(m_page->btn_translate);
        // Two boxes: the first comes from the client, which names the settings to fill in, and the
        // second from the page, which reports the returned error like any other.
        QCOMPARE(boxTitles(), (QStringList{QStringLiteral("API 密钥缺失"), QStringLiteral("翻译错误")}));
        QCOMPARE(m_popups->messageBoxes[1].content, QStringLiteral("API 密鑰未配置"));
        QCOMPARE(m_popups->messageBoxes[1].parent.data(), m_host.get());
        // Square brackets mark the text in the pane as an error and not a translation.
        QCOMPARE(pane(), QStringLiteral("[API 密鑰未配置]"));
        QVERIFY(m_popups->infoBars.isEmpty());

        // Chinese to English shows the error in the box only; neither pane changes.
        setCredentials(QStringLiteral("id"), QStringLiteral("key"));
        m_service->answer(R"({"error_code":"54001","error_msg":"Invalid Sign"})");
        // The pane still holds the bracketed error, and that text is what gets sent here; the
        // canned reply does not depend on it.
        click(m_page->btn_reverse_translate);
        QCOMPARE(m_popups->messageBoxes.last().title, QStringLiteral("翻译错误"));
        QCOMPARE(m_popups->messageBoxes.last().content, QStringLiteral("百度API错误 (54001): Invalid Sign"));
        QCOMPARE(pane(), QStringLiteral("[API 密鑰未配置]"));
        QCOMPARE(editor(), QStringLiteral("hello world, the fox"));
        QVERIFY(!folder_state().unsaved_changes.value(image(QStringLiteral("a.txt"))));
    }

    void emptyInputDoesNothing()
    {
        // The ideographic space counts as blank too. The button stays enabled with such a caption,
        // so the check has to be made after the click.
        showCaption(" \t\u3000\n");
        useEngine(QStringLiteral("百度翻译"));
        click(m_page->btn_translate);
        QTest::qWait(50);
        QCOMPARE(m_service->connections, 0);
        QVERIFY(m_popups->messageBoxes.isEmpty());
        QVERIFY(m_popups->infoBars.isEmpty());
    }

    void reverseLeavesAnUnreadableCaptionAlone()
    {
        showCaption("\xff\xfe not UTF-8");
        // The editor shows a notice in place of the caption that could not be decoded. A
        // translation written there could be saved over the original bytes, so the way back must
        // do nothing, even with text in the pane.
        QVERIFY(!m_page->original_text_area->isEnabled());
        const QString shown = editor();
        useEngine(QStringLiteral("百度翻译"));
        m_page->translated_text_area->setPlainText(QStringLiteral("译文"));
        click(m_page->btn_reverse_translate);
        QTest::qWait(50);
        QCOMPARE(m_service->connections, 0);
        QCOMPARE(editor(), shown);
        QVERIFY(folder_state().unsaved_changes.flagged().isEmpty());
    }

    void localFirstPressSetsUpSecondReusesIt()
    {
        placePackage(QStringLiteral("en_zh"), PACKAGE_EN_ZH);
        placePackage(QStringLiteral("zh_en"), PACKAGE_ZH_EN);
        showCaption("the fox, hello");
        // One press in one direction sets up both, as the two entries below show. The packages are
        // installed into the store on the way.
        click(m_page->btn_translate);
        QVERIFY(m_popups->messageBoxes.isEmpty());
        const auto toChinese = folder_state().translators.value(QStringLiteral("en_zh"));
        const auto toEnglish = folder_state().translators.value(QStringLiteral("zh_en"));
        QVERIFY(toChinese && toEnglish);
        QCOMPARE(toChinese->toCode(), QStringLiteral("zh"));
        QCOMPARE(toEnglish->toCode(), QStringLiteral("en"));
        QCOMPARE(translate::defaultPackageStore().installedPackages().size(), 2);
        const QString translated = pane();
        QVERIFY(!translated.isEmpty());
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("翻译成功"));
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("已使用 本地翻译 完成翻译"));

        // Installing again would now fail: the second press must not touch the files.
        writeBytes(llm(PACKAGE_EN_ZH), "not a package");
        // The installed packages and the loaded translators are independent of these files, so
        // spoiling them harms nothing unless they are read again.
        writeBytes(llm(PACKAGE_ZH_EN), "not a package");
        m_page->translated_text_area->clear();
        m_popups->infoBars.clear();
        click(m_page->btn_translate);
        QVERIFY(m_popups->messageBoxes.isEmpty());
        QCOMPARE(pane(), translated);
        // The very same object, not an equal one: the model was not loaded a second time.
        QCOMPARE(folder_state().translators.value(QStringLiteral("en_zh")), toChinese);

        click(m_page->btn_reverse_translate);
        QVERIFY(m_popups->messageBoxes.isEmpty());
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("反向翻译成功"));
        QVERIFY(folder_state().unsaved_changes.value(image(QStringLiteral("a.txt"))));
        // The local engine must not reach for the network at any point.
        QCOMPARE(m_service->connections, 0);
    }

    void localWithoutModelsDoesNothing_data()
    {
        QTest::addColumn<QString>("package"); // placed as the en_zh file; empty: none
        QTest::newRow("no packages") << "";
        // Placed under the name of the English-Chinese file, this package installs, but its
        // metadata offers German.
        QTest::newRow("no Chinese") << "en_de";
    }
    void localWithoutModelsDoesNothing()
    {
        QFETCH(QString, package);
        if (!package.isEmpty())
            placePackage(package, PACKAGE_EN_ZH);
        showCaption();
        click(m_page->btn_translate);
        QCOMPARE(pane(), QString());
        QCOMPARE(editor(), QStringLiteral("hello world, the fox"));
        QVERIFY(m_popups->messageBoxes.isEmpty());
        // Missing models are not treated as an error: no box, no bar, and both texts stay as they
        // are. The console line below is the one trace.
        QVERIFY(m_popups->infoBars.isEmpty());
        QVERIFY(folder_state().translators.isEmpty());
        // One line for a user who started the program from a terminal.
        QCOMPARE(m_lines.size(), 1);
        // The line has to name the folder where the models belong, written with the separators of
        // the system.
        QVERIFY2(m_lines[0].contains(QDir::toNativeSeparators(m_program.filePath(QStringLiteral("LLM")))),
                 qPrintable(m_lines[0]));
    }

    void localSetupFailureIsShownOverThePage()
    {
        writeBytes(llm(PACKAGE_EN_ZH), "not a package");
        showCaption();
        click(m_page->btn_translate);
        QCOMPARE(boxTitles(), QStringList{QStringLiteral("翻译错误")});
        QVERIFY(m_popups->messageBoxes[0].content.startsWith(QStringLiteral("翻译初始化失败: ")));
        // The opening has 9 characters, so this asks for at least two more that tell the reason.
        QVERIFY(m_popups->messageBoxes[0].content.size() > 10);
        // This box is shown over the page itself, while those of the client and of failed
        // translations are shown over the window.
        QCOMPARE(m_popups->messageBoxes[0].parent.data(), m_page);
        QCOMPARE(pane(), QString());
        QVERIFY(folder_state().translators.isEmpty());
    }

    void localMissingDirection()
    {
        placePackage(QStringLiteral("en_zh"), PACKAGE_EN_ZH);
        showCaption();
        click(m_page->btn_translate);
        QVERIFY(!pane().isEmpty());
        // The key is present with an empty pointer: the direction was looked for and not found.
        // Code that reads the map has to test the value and not just the key.
        QVERIFY(folder_state().translators.contains(QStringLiteral("zh_en")));
        QVERIFY(!folder_state().translators.value(QStringLiteral("zh_en")));
        click(m_page->btn_reverse_translate);
        QCOMPARE(boxTitles(), QStringList{QStringLiteral("翻译错误")});
        // Reported when the missing direction is asked for. The set-up on the first press was
        // content with one direction.
        QCOMPARE(m_popups->messageBoxes[0].content, QStringLiteral("本地中译英翻译器不可用"));
        QCOMPARE(editor(), QStringLiteral("hello world, the fox"));
    }

    void localEngineErrorIsShown_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<QString>("expected");
        // Eighteen words, each a single token of the small vocabulary, against 8 positions. The
        // text is refused and not cut to fit.
        QTest::newRow("input too long") << QStringLiteral("short")
                                        << QByteArray("the fox the fox the fox the fox the fox the fox the fox the fox the fox")
                                        << QStringLiteral("Argos 翻译出错: input longer than the model's 8 positions");
        // The weights are finite, so the package loads without complaint. The trouble shows only
        // while decoding, and has to end in an error instead of a random text.
        QTest::newRow("non-finite scores") << QStringLiteral("overflow") << QByteArray("hello world, the fox")
                                           << QStringLiteral("Argos 翻译出错: the model gives NaN or infinite scores for this text");
    }

    void localEngineErrorIsShown()
    {
        QFETCH(QString, package);
        QFETCH(QByteArray, caption);
        QFETCH(QString, expected);
        placePackage(package, PACKAGE_EN_ZH);
        placePackage(QStringLiteral("zh_en"), PACKAGE_ZH_EN);
        showCaption(caption);
        click(m_page->btn_translate);
        QCOMPARE(boxTitles(), QStringList{QStringLiteral("翻译错误")});
        const QString error = m_popups->messageBoxes[0].content;
        QCOMPARE(error, expected);
        // The pane repeats the message of the box in brackets, as it does for the online engine.
        QCOMPARE(pane(), QLatin1Char('[') + error + QLatin1Char(']'));
        QVERIFY(m_popups->infoBars.isEmpty());
    }

    void savesTheTranslationBesideTheCaption()
    {
        // Two dots, to show that only the last ending is cut: "a.b.png" leads to
        // "a.b_translated.txt", not "a_translated.txt".
        writeImage(image(QStringLiteral("a.b.png")));
        writeBytes(image(QStringLiteral("a.b.txt")), "caption");
        load();
        // Nothing to save while the pane is empty. Setting a text is enough to enable the button,
        // which click() checks.
        QVERIFY(!m_page->btn_save_translation->isEnabled());
        m_page->translated_text_area->setPlainText(QStringLiteral("  译文\n第二行 \n"));
        click(m_page->btn_save_translation);
        // Outer blanks and the final line break are dropped, and the inner LF is written as CR LF,
        // as in captions.
        QCOMPARE(readBytes(image(QStringLiteral("a.b_translated.txt"))), QByteArray("译文\r\n第二行"));
        QCOMPARE(m_popups->infoBars.last().title, QStringLiteral("保存成功"));
        QCOMPARE(m_popups->infoBars.last().content, QStringLiteral("翻译已保存到 a.b_translated.txt"));

        m_page->translated_text_area->setPlainText(QStringLiteral("新"));
        // An earlier translation of the same image is replaced without a question, and the shorter
        // text leaves no rest of the old one.
        click(m_page->btn_save_translation);
        QCOMPARE(readBytes(image(QStringLiteral("a.b_translated.txt"))), QByteArray("新"));
        QVERIFY(m_popups->messageBoxes.isEmpty());
        QCOMPARE(readBytes(image(QStringLiteral("a.b.txt"))), QByteArray("caption"));
    }

    void saveRefusesAnotherImagesCaption()
    {
        writeImage(image(QStringLiteral("a.png")));
        // Makes a_translated.txt the caption of this second image, while the first image would
        // save its translation under the same name.
        writeImage(image(QStringLiteral("a_translated.jpg")));
        writeBytes(image(QStringLiteral("a.txt")), "caption a");
        writeBytes(image(QStringLiteral("a_translated.txt")), "caption of the other image");
        load();
        // Makes sure that the first image is the one shown, as the clash exists only from its
        // side.
        QCOMPARE(folder_state().current_txt_path, image(QStringLiteral("a.txt")));
        m_page->translated_text_area->setPlainText(QStringLiteral("译文"));
        click(m_page->btn_save_translation);
        QCOMPARE(boxTitles(), QStringList{QStringLiteral("保存失败")});
        QCOMPARE(m_popups->messageBoxes[0].content,
                 QStringLiteral("无法保存翻译文件：a_translated.txt 是图片 a_translated.jpg 的标签文件，保存翻译会覆盖它"));
        // Refused before writing, so the caption of the other image is intact; no bar may claim
        // success either.
        QCOMPARE(readBytes(image(QStringLiteral("a_translated.txt"))), QByteArray("caption of the other image"));
        QVERIFY(m_popups->infoBars.isEmpty());
    }

    void saveFailureIsShown()
    {
        showCaption();
        QDir().mkpath(image(QStringLiteral("a_translated.txt"))); // a folder stands in the way
        m_page->translated_text_area->setPlainText(QStringLiteral("译文"));
        click(m_page->btn_save_translation);
        QCOMPARE(boxTitles(), QStringList{QStringLiteral("保存失败")});
        // Only the opening is compared, as the rest is the reason reported for the failed write.
        QVERIFY(m_popups->messageBoxes[0].content.startsWith(QStringLiteral("无法保存翻译文件：")));
        QVERIFY(m_popups->infoBars.isEmpty());
    }
};

// Creates a full QApplication, which the widgets need, so this test requires a display or a
// platform plugin that does without one.
QTEST_MAIN(TestCaptionTranslation)
#include "test_caption_translation.moc"
