/*
 * Builds the scrolling settings page and ties its cards to two stores, the application settings
 * and the local secrets. The constructor creates the cards, _initWidget arranges them, and only
 * then are the handlers for failed saves and colour choices connected. Appearance cards receive
 * their config items directly, while the API fields are bound in both directions by hand. The
 * handlers of both stores share m_failingStores, which records the stores whose current run of
 * failures has already been announced.
 */
#include "modules/settings/setting_interface.h"

#include "config.h"
#include "kit/color_dialog.h"
#include "kit/combo_box_setting_card.h"
#include "kit/config_item.h"
#include "kit/expand_layout.h"
#include "kit/fluent_icon.h"
#include "kit/hyperlink_card.h"
#include "kit/info_bar.h"
#include "kit/options_setting_card.h"
#include "kit/password_line_edit.h"
#include "kit/push_setting_card.h"
#include "kit/setting_card_group.h"
#include "kit/switch_setting_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>

namespace {

constexpr char ACCOUNT_NAME[] = "QuorbelPellim";
// The about links: fixed web addresses.
constexpr char BILIBILI_URL[] = "https://space.bilibili.com/";
constexpr char GITHUB_URL[] = "https://github.com/QuorbelPellim";
constexpr char XHS_URL[] = "https://www.xiaohongshu.com/search_result?keyword=QuorbelPellim";
// Long enough to read a path and a reason; the bar comes once per run of failures.
constexpr int SAVE_FAILURE_DURATION = 5000;

} // namespace

SettingInterface::SettingInterface(QWidget *parent)
    : kit::SmoothScrollArea(parent)
{
    using kit::FluentIcon;
    using kit::icon;
    setStyleSheet(QStringLiteral("background: transparent;"));
    setObjectName(QStringLiteral("settingInterface"));

    scrollWidget = new QWidget;
    expandLayout = new kit::ExpandLayout(scrollWidget);

    AppSettings &settings = cfg();
    personalGroup = new kit::SettingCardGroup(QStringLiteral("个性化"), scrollWidget);
    themeCard = new kit::OptionsSettingCard(
        settings.themeMode, icon(FluentIcon::BRUSH), QStringLiteral("应用主题"), QStringLiteral("调整您的应用外观"),
        {QStringLiteral("浅色"), QStringLiteral("深色"), QStringLiteral("跟随系统设置")}, personalGroup);
    enableAcrylicCard = new kit::SwitchSettingCard(icon(FluentIcon::TRANSPARENT), QStringLiteral("启用亚克力效果"),
                                                   QStringLiteral("开启后有更好的视觉体验，但可能导致窗口卡顿"),
                                                   settings.enableAcrylicBackground, personalGroup);
    colorOptionCard = new kit::OptionsSettingCard(settings.colorOption, icon(FluentIcon::PALETTE),
                                                  QStringLiteral("主题色模式"),
                                                  QStringLiteral("选择使用应用默认颜色，或自定义一个颜色"),
                                                  {tr("默认颜色"), tr("自定义颜色")}, personalGroup);
    customColorCard = new kit::PushSettingCard(QStringLiteral("选择颜色"), icon(FluentIcon::PALETTE),
                                               QStringLiteral("自定义颜色"),
                                               QStringLiteral("点击按钮，选择一个你喜欢的颜色"), personalGroup);
    languageCard = new kit::ComboBoxSettingCard(
        settings.language, icon(FluentIcon::LANGUAGE), QStringLiteral("语言"), QStringLiteral("为界面设置您的首选语言"),
        {QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("跟随系统设置")}, personalGroup);

    // The API values live in a store of their own, so they are saved, and can fail to save,
    // separately from the settings above.
    LocalSecrets &secrets = local_secrets_cfg();
    apiGroup = new kit::SettingCardGroup(QStringLiteral("API 设置"), scrollWidget);
    baiduAppIdCard = _create_api_setting_card(QStringLiteral("Baidu App ID"), secrets.baiduAppId, &secrets, apiGroup);
    baiduAppKeyCard =
        _create_api_setting_card(QStringLiteral("Baidu App Key"), secrets.baiduAppKey, &secrets, apiGroup);

    aboutGroup = new kit::SettingCardGroup(QStringLiteral("关于"), scrollWidget);
    bilibiliCard = new kit::HyperlinkCard(QUrl(QString::fromLatin1(BILIBILI_URL)), QStringLiteral("Bilibili"),
                                          icon(FluentIcon::VIDEO), QString::fromLatin1(ACCOUNT_NAME),
                                          QStringLiteral("获取最新版本和教程"), aboutGroup);
    githubCard = new kit::HyperlinkCard(QUrl(QString::fromLatin1(GITHUB_URL)), QStringLiteral("GitHub"),
                                        icon(FluentIcon::CODE), QString::fromLatin1(ACCOUNT_NAME),
                                        QStringLiteral("欢迎来访我的代码仓库"), aboutGroup);
    xhsCard = new kit::HyperlinkCard(QUrl(QString::fromLatin1(XHS_URL)), QStringLiteral("小红书"),
                                     icon(FluentIcon::HEART), QString::fromLatin1(ACCOUNT_NAME),
                                     QStringLiteral("关注我的生活分享"), aboutGroup);

    copyrightLabel = new QLabel(QStringLiteral("© 2025 QuorbelPellim 保留所有权利 (Version 1.0.0)"), scrollWidget);
    copyrightLabel->setStyleSheet(QStringLiteral("color: grey; font-size: 11px;"));
    copyrightLabel->setAlignment(Qt::AlignCenter);

    // Must come after all cards, groups and the label exist, because it passes their pointers on
    // to the layouts.
    _initWidget();
    _showSaveFailures(&settings);
    _showSaveFailures(&secrets);
    // Sets the first visibility of the custom colour card from the stored option, before any
    // change signal arrives.
    onColorOptionChanged();
    connect(colorOptionCard, &kit::OptionsSettingCard::optionChanged, this, &SettingInterface::onColorOptionChanged);
    connect(customColorCard, &kit::PushSettingCard::clicked, this, &SettingInterface::showColorDialog);
}

void SettingInterface::_initWidget()
{
    setWidget(scrollWidget);
    setWidgetResizable(true);
    // The content is resized to the width of the viewport, so there is nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollWidget->setObjectName(QStringLiteral("scrollWidget"));

    // The casts give the braced list a single element type; the cards are of different classes,
    // and the loop could not deduce one otherwise.
    for (QWidget *card : {static_cast<QWidget *>(themeCard), static_cast<QWidget *>(enableAcrylicCard),
                          static_cast<QWidget *>(colorOptionCard), static_cast<QWidget *>(customColorCard),
                          static_cast<QWidget *>(languageCard)})
        personalGroup->addSettingCard(card);
    apiGroup->addSettingCard(baiduAppIdCard);
    apiGroup->addSettingCard(baiduAppKeyCard);

    expandLayout->setSpacing(28);
    expandLayout->setContentsMargins(30, 30, 30, 30);
    expandLayout->addWidget(personalGroup);
    expandLayout->addWidget(apiGroup);
    aboutGroup->addSettingCard(bilibiliCard);
    aboutGroup->addSettingCard(githubCard);
    aboutGroup->addSettingCard(xhsCard);
    expandLayout->addWidget(aboutGroup);
    expandLayout->addWidget(copyrightLabel);
}

// Reads the stored option and ignores the signal's argument, so the constructor can call it
// without one and get the same result.
void SettingInterface::onColorOptionChanged(const QVariant &)
{
    customColorCard->setVisible(cfg().get(cfg().colorOption).value<ColorOption>() == ColorOption::CUSTOM);
}

// Blocks in a modal dialog; cancelling leaves the stored colour untouched.
void SettingInterface::showColorDialog()
{
    const QColor stored = cfg().get(cfg().themeColor).value<QColor>();
    // An invalid stored colour cannot be shown, so the dialog then starts from white.
    kit::ColorDialog dialog(stored.isValid() ? stored : QColor(Qt::white), QStringLiteral("选择一个颜色"), window(),
                            kit::ColorDialog::Alpha::Off);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Compared as RGB: the same colour in another colour spec is no change.
    const QColor chosen = QColor::fromRgb(dialog.color().rgb());
    // The validity test matters here as well: with no valid stored colour, accepting the initial
    // white still saves it.
    if (stored.isValid() && stored.rgb() == chosen.rgb())
        return;
    cfg().set(cfg().themeColor, chosen);
}

// One bar for a run of failed saves, not one per keystroke; a save that succeeds ends the
// run. A failure while the window is hidden (the login, before it shows) starts no run:
// nobody would see its bar.
void SettingInterface::_showSaveFailures(kit::ConfigBase *store)
{
    // Runs are tracked per store, so a failing secrets store does not silence a failure of the
    // settings. Using this as the context ends the connection when the page is destroyed.
    connect(store, &kit::ConfigBase::saved, this, [this, store] { m_failingStores.remove(store); });
    connect(store, &kit::ConfigBase::saveFailed, this, [this, store](const QString &message) {
        // Three failed saves in a row show one bar; after a successful save the next failure shows
        // another. window() is looked up when the signal arrives, since the page may have been put
        // into its window after construction. Returning before the insert lets the first failure
        // with a visible window show its bar.
        if (m_failingStores.contains(store) || !window()->isVisible())
            return;
        m_failingStores.insert(store);
        kit::InfoBar::error(QStringLiteral("保存失败"), message, window(), SAVE_FAILURE_DURATION);
    });
}

// Builds a card with a password field bound both ways to configItem: edits are written to
// config_object, and changes of the item from elsewhere update the field. The card gets
// parent_group as its parent, but _initWidget is what adds it to the group.
kit::SettingCard *SettingInterface::_create_api_setting_card(const QString &title, kit::ConfigItem *configItem,
                                                             kit::ConfigBase *config_object,
                                                             kit::SettingCardGroup *parent_group)
{
    auto *field = new kit::PasswordLineEdit(parent_group);
    // Filled before the connections are made, so loading the stored value does not write it back.
    field->setText(configItem->value().toString());
    auto *card = new kit::SettingCard(kit::icon(kit::FluentIcon::CLOUD), title, QString(), parent_group);
    card->hBoxLayout()->addWidget(field);
    // Writes at every change of the text, not when editing ends, which is why a store that cannot
    // save may fail on each keystroke. The lambda keeps plain pointers, so the item and its store
    // must outlive the page.
    connect(field, &QLineEdit::textChanged, this,
            [configItem, config_object](const QString &text) { config_object->set(configItem, text); });
    // The edit comes back as the same text: setting it again would move the cursor to the end.
    connect(configItem, &kit::ConfigItem::valueChanged, field, [field](const QVariant &value) {
        // The comparison also ends the round trip: an edit sets the item, the item reports the new
        // value, and the field already holds that text.
        if (field->text() != value.toString())
            field->setText(value.toString());
    });
    return card;
}
