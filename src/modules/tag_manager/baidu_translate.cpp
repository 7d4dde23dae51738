/*
 * Sends one text to Baidu's translation service and returns either the translation or an error
 * message. translate_with_baidu runs the steps in order: read the credentials, check the address,
 * sign and encode the query, post it and parse the answer. baidu_post waits in a local event loop
 * until the reply finishes or a deadline aborts it, so the caller gets a plain return value.
 * Credentials and the address override are read afresh for each translation.
 */
#include "modules/tag_manager/baidu_translate.h"

#include "modules/tag_manager/busy_cursor.h"

#include "config.h"
#include "kit/message_box.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

// Limit for the whole exchange; it converts to milliseconds without loss when passed to
// baidu_post.
constexpr std::chrono::seconds TIMEOUT(10);
// Replies are a few kilobytes; anything larger is not read into memory.
constexpr qsizetype MAX_REPLY_BYTES = 1024 * 1024;

// Prefix for address, transport and format failures. Errors reported by the service get a
// different prefix in baidu_parse_reply.
QString failed(const QString &why)
{
    return QStringLiteral("网络请求失败: ") + why;
}

// error_code and error_msg as the service sent them: a string unchanged, a number in decimal.
QString member_text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // JSON numbers arrive as doubles. Whole values below 1e15 are exact and fit qint64, so
        // 54001 prints as "54001"; the range test must come before the cast, which is undefined
        // for values that do not fit.
        if (number == std::trunc(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        // Seventeen significant digits keep different doubles distinct in the message.
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

// Made from the error kind only: Qt's own errorString() carries the whole URL, and with it
// the application id and the signature.
QString describe(QNetworkReply::NetworkError error, std::chrono::milliseconds timeout)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError: // the deadline aborts the reply
        // Dividing by 1000.0 keeps fractions: 10000 ms shows as 10 and 1500 ms as 1.5.
        return QStringLiteral("服务器在 %1 秒内没有响应").arg(double(timeout.count()) / 1000.0);
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝连接");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器关闭了连接");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("连接超时");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("无法建立安全连接 (证书无效或握手失败)");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("网络不可用");
    default:
        // Falls back to the enumerator's name, such as ProtocolFailure, which contains nothing
        // from the request.
        return QStringLiteral("网络错误 %1")
            .arg(QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error)));
    }
}

} // namespace

int baidu_salt()
{
    // The upper bound of bounded() is exclusive, hence 65537 to allow 65536.
    return int(QRandomGenerator::global()->bounded(32768, 65537));
}

QString baidu_sign(const BaiduRequest &request)
{
    // The raw text is signed, before percent-encoding, and the salt in the same decimal form that
    // the query sends. With appId "a", text "hi", salt 40000 and key "k", the hash covers
    // "ahi40000k".
    const QString signed_text = request.appId + request.text + QString::number(request.salt) + request.key;
    return QString::fromLatin1(QCryptographicHash::hash(signed_text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray baidu_query(const BaiduRequest &request)
{
    // Every value encoded here: a literal "+" would reach the server as a blank and break the
    // signature, and "&" or "=" in the text would add fields.
    const std::pair<const char *, QString> fields[] = {
        {"appid", request.appId}, {"q", request.text},
        {"from", request.from},   {"to", request.to},
        {"salt", QString::number(request.salt)}, {"sign", baidu_sign(request)},
    };
    QByteArray query;
    for (const auto &[name, value] : fields) {
        if (!query.isEmpty())
            query += '&';
        query += name;
        query += '=';
        // toPercentEncoding works on the UTF-8 form, the same bytes that were signed; "a b"
        // becomes "a%20b".
        query += QUrl::toPercentEncoding(value);
    }
    return query;
}

TranslationResult baidu_parse_reply(const QByteArray &body)
{
    // baidu_post stops reading one byte past the limit, so an oversized reply is refused here. A
    // body of exactly 1 MiB passes.
    if (body.size() > MAX_REPLY_BYTES)
        return {{}, failed(QStringLiteral("服务器的回复超过 1 MiB"))};
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError)
        return {{}, failed(QStringLiteral("回复不是有效的 JSON (%1)").arg(parse_error.errorString()))};
    if (!document.isObject())
        return {{}, failed(QStringLiteral("回复不是 JSON 对象"))};
    const QJsonObject reply = document.object();
    // The presence of trans_result decides success. Without it the reply counts as a service
    // error, even if it has neither error field.
    if (!reply.contains(QLatin1String("trans_result"))) {
        const QString code = reply.contains(QLatin1String("error_code"))
                                 ? member_text(reply.value(QLatin1String("error_code")))
                                 : QStringLiteral("N/A");
        const QString message = reply.contains(QLatin1String("error_msg"))
                                    ? member_text(reply.value(QLatin1String("error_msg")))
                                    : QStringLiteral("未知错误");
        return {{}, QStringLiteral("百度API错误 (") + code + QStringLiteral("): ") + message};
    }
    // toArray() gives an empty array for any other type, so a malformed trans_result is refused
    // just like an empty one.
    const QJsonArray entries = reply.value(QLatin1String("trans_result")).toArray();
    if (entries.isEmpty())
        return {{}, failed(QStringLiteral("trans_result 中没有翻译结果"))};
    // The service answers each line of the text with an entry of its own.
    QStringList lines;
    for (const QJsonValue &entry : entries) {
        // An entry that is not an object yields an undefined dst and fails the check below. One
        // bad entry rejects the whole reply, so a translation with missing lines is never
        // returned.
        const QJsonValue dst = entry.toObject().value(QLatin1String("dst"));
        if (!dst.isString())
            return {{}, failed(QStringLiteral("trans_result 的条目缺少 dst"))};
        lines.append(dst.toString());
    }
    return {lines.join(QLatin1Char('\n')), {}};
}

QUrl baidu_address(QString *error)
{
    const QString configured = qEnvironmentVariable(BAIDU_ADDRESS_VARIABLE);
    QUrl url(configured.isEmpty() ? QStringLiteral("https://fanyi-api.baidu.com") : configured, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool accepted = url.isValid() && !url.host().isEmpty()
                          && (scheme == QLatin1String("https")
                              || (scheme == QLatin1String("http") && QHostAddress(url.host()).isLoopback()));
    if (!accepted) {
        *error = QStringLiteral("服务地址 %1 无效: 只接受 https 地址，或回环地址上的 http")
                     .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemovePath));
        return {};
    }
    // Only scheme, host and port survive from the override; an ending of ":8443/x?y=1" keeps just
    // the port.
    url.setUserInfo({});
    url.setPath(QStringLiteral("/api/trans/vip/translate"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

TranslationResult baidu_post(const QUrl &address, const QByteArray &query, std::chrono::milliseconds timeout)
{
    QUrl url = address;
    // The query is already percent-encoded ASCII, so Latin-1 loses nothing and its escapes must
    // not be encoded again.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A redirect would carry the signed query to an address nobody checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    const BusyCursor busy;
    // The manager owns the reply and frees it on every return. It is declared before the loop and
    // the timer, so those go first and their connections cannot fire during its destruction.
    QNetworkAccessManager manager;
    // The parameters travel in the URL, so the body is empty.
    const QPointer<QNetworkReply> reply = manager.post(request, QByteArray());
    QByteArray body;
    const auto take = [&body, &reply] {
        // Asks for at most one byte beyond the limit: getting it proves the reply too large
        // without buffering the rest.
        body += reply->read(MAX_REPLY_BYTES + 1 - body.size());
        if (body.size() > MAX_REPLY_BYTES)
            reply->abort();
    };
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    // abort() also emits finished, so the deadline and the size limit end the loop the same way as
    // a complete reply.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // One deadline for the whole exchange, connecting to the last byte: a time-out per wait
    // would let a server that sends a byte now and then keep the window frozen for ever.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    bool expired = false;
    QObject::connect(&deadline, &QTimer::timeout, reply, [&expired, &reply] {
        expired = true;
        reply->abort();
    });
    deadline.start(timeout);
    // A quit() sent before exec() would be lost, leaving the loop waiting, so an already finished
    // reply skips it. Network and timer events still run inside.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The QPointer turns null if the reply was destroyed while the loop ran.
    if (!reply)
        return {{}, failed(QStringLiteral("请求被中断"))};
    // Collects bytes still buffered when the reply finished, unless the limit was already passed.
    if (body.size() <= MAX_REPLY_BYTES)
        take();

    // An answer with an HTTP error status is still read: the service's JSON decides. A reply
    // cut off by the deadline is no answer, whatever of it has come.
    const bool answered = !expired && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (reply->error() != QNetworkReply::NoError && !answered) {
        return {{}, failed(describe(reply->error(), timeout) + QStringLiteral(" (")
                           + address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) + QLatin1Char(')'))};
    }
    // An empty body is reported there as invalid JSON.
    return baidu_parse_reply(body);
}

TranslationResult translate_with_baidu(const QString &text_query, QWidget *parent_widget, const QString &from_lang,
                                       const QString &to_lang)
{
    LocalSecrets &settings = local_secrets_cfg();
    const QString app_id = settings.get(settings.baiduAppId).toString();
    const QString key = settings.get(settings.baiduAppKey).toString();
    // Both are needed: the application id is sent in the query, while the key enters only the
    // signature.
    if (app_id.isEmpty() || key.isEmpty()) {
        kit::MessageBox box(QStringLiteral("API 密钥缺失"),
                            QStringLiteral("请先在设置页面填写百度翻译的 App ID 和 App Key。"), parent_widget);
        box.exec();
        return {{}, QStringLiteral("API 密鑰未配置")};
    }
    QString address_error;
    const QUrl address = baidu_address(&address_error);
    // An empty URL is how baidu_address signals refusal; address_error is set only then.
    if (address.isEmpty())
        return {{}, failed(address_error)};
    // Filled by position, and the first five fields are all QString, so a swapped pair would still
    // compile. The salt is drawn anew for each request.
    const BaiduRequest request{app_id, key, text_query, from_lang, to_lang, baidu_salt()};
    return baidu_post(address, baidu_query(request), TIMEOUT);
}
