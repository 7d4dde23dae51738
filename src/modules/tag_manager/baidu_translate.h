#pragma once

#include "modules/tag_manager/translation_result.h"

#include <QByteArray>
#include <QString>

#include <chrono>

class QUrl;
class QWidget;

// Translates through Baidu's general text translation API. The credentials are read from the
// settings at every call; when either is missing a message box over parent_widget says so and
// nothing is sent. Waits (the window not answering user input) for the reply or the time-out.
TranslationResult translate_with_baidu(const QString &text_query, QWidget *parent_widget = nullptr,
                                       const QString &from_lang = QStringLiteral("en"),
                                       const QString &to_lang = QStringLiteral("zh"));

// Set to a scheme and host (and port) to send the requests elsewhere, read at every call;
// plain http is accepted only for a literal loopback address.
inline constexpr char BAIDU_ADDRESS_VARIABLE[] = "HALVANE_BAIDU_ADDRESS";

// The steps of one request, apart for the tests.
struct BaiduRequest
{
    QString appId;
    QString key;
    QString text;
    QString from;
    QString to;
    int salt = 0;
};
// A whole number from 32768 to 65536, both included.
int baidu_salt();
// Lower-case hex MD5 of the UTF-8 of appId + text + salt + key.
QString baidu_sign(const BaiduRequest &request);
// appid, q, from, to, salt, sign in that order, every value percent-encoded.
QByteArray baidu_query(const BaiduRequest &request);
// The translation is every trans_result entry's dst, joined by line breaks.
TranslationResult baidu_parse_reply(const QByteArray &body);
// The service's address with the request path; empty, with the reason in *error, when the
// override is refused.
QUrl baidu_address(QString *error);
// Posts the query to the address and reads the reply, the whole exchange limited to `timeout`.
TranslationResult baidu_post(const QUrl &address, const QByteArray &query, std::chrono::milliseconds timeout);
