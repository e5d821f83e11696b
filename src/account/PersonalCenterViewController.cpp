/*
 * Shows the signed-in user's avatar, name, credit and credit title, with a column of rows that
 * open the user's forum pages, change the password or sign out. viewDidLoad fetches the avatar and
 * credit on a worker thread and hands each result to the main thread, where it is dropped if the
 * screen is gone or the session has ended. A password change runs in steps: the dialog's check
 * validates the fields, reads the stored password without blocking, sends the change on a worker
 * thread, then stores the new password and logs in at the forum. Signing out ends the session
 * before clearing the stored values and pushing the guide screen.
 */
#include "account/PersonalCenterViewController.h"

#include <QPalette>
#include <QStringDecoder>
#include <QUrl>

#include "account/AccountClient.h"
#include "account/AccountForm.h"
#include "account/ForumLogin.h"
#include "account/GetAvatar.h"
#include "account/LoginStore.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Colors.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace account {

namespace {

// The alter-password reply must be exactly this number for the change to count; any other number
// is reported as a failure.
constexpr qint64 kPasswordChanged = 400017;

// A null string, which store::uid() gives when no uid is stored, becomes nothing; any other string
// is passed on as a value.
std::optional<QString> optionalUid() {
    const QString uid = store::uid();
    return uid.isNull() ? std::nullopt : std::optional<QString>(uid);
}

}  // namespace

// Bounds are inclusive upper limits: 49 gets the second title, 50 the third, 9999 the sixth, 10000
// the seventh; from 50000 up the last, and any negative count the first.
QString creditTitle(int c) {
    if (c < 0) return QStringLiteral("称号：Vesklen");
    if (c <= 49) return QStringLiteral("称号：Tarrow");
    if (c <= 299) return QStringLiteral("称号：Ferrask");
    if (c <= 999) return QStringLiteral("称号：Copel");
    if (c <= 4999) return QStringLiteral("称号：Argenn");
    if (c <= 9999) return QStringLiteral("称号：Aurvik");
    if (c <= 49999) return QStringLiteral("称号：Regollo");
    return QStringLiteral("称号：Elvarro");
}

// Nothing when the transport failed or the body is not valid UTF-8, which setCredit shows as null;
// an empty body gives an empty non-null string instead.
std::optional<QString> creditText(const platform::UrlResponse& response) {
    if (!response.transportOk) return std::nullopt;
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(response.body);
    if (decode.hasError()) return std::nullopt;
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString myCollectionUrl() {
    return forumServerRoot() +
           QStringLiteral("/forum/home.php?mod=space&do=favorite&view=me&type=thread&mobile=2");
}
QString myThemeUrl() {
    return forumServerRoot() +
           QStringLiteral("/forum/home.php?mod=space&do=thread&view=me&mobile=2");
}
QString myReplyUrl() {
    return forumServerRoot() +
           QStringLiteral("/forum/forum.php?mod=guide&view=my&type=replay&mobile=2");
}
// The uid fills the pattern's %@ through fillPattern; an absent uid is passed as nothing.
QString myBlacklistUrl(const std::optional<QString>& uid) {
    return forumServerRoot() +
           fillPattern(QStringLiteral("/forum/home.php?mod=space&uid=%@&do=friend&view=blacklist"
                                      "&quickforward=1&start=&mobile=2"),
                       {uid});
}

PersonalCenterViewController::PersonalCenterViewController() = default;

void PersonalCenterViewController::loadView() {
    auto* v = form::makePage();
    setView(v);

    imageViewHead = new platform::ImageView(v);
    imageViewHead->setObjectName(QStringLiteral("imageViewHead"));
    imageViewHead->setCornerRadius(45);
    imageViewHead->setAccessibleName(QStringLiteral("头像"));

    auto makeLabel = [v](const char* name) {
        auto* l = new platform::Label(QString(), v);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    labelID = makeLabel("labelID");
    labelID->setFontSize(18, true);
    labelTitle = makeLabel("labelTitle");
    labelGold = makeLabel("labelGold");

    // Each title is also the button's object name, which button() looks up, and the order here is
    // the order layout stacks the rows in.
    const struct {
        const char* title;
        void (PersonalCenterViewController::*action)(QObject*);
    } rows[] = {{"我的收藏", &PersonalCenterViewController::myCollection},
                {"我的主题", &PersonalCenterViewController::myTheme},
                {"我的回复", &PersonalCenterViewController::myReply},
                {"我的黑名单", &PersonalCenterViewController::myBlacklist},
                {"修改密码", &PersonalCenterViewController::alterPassword},
                {"注销", &PersonalCenterViewController::signOut}};
    for (const auto& row : rows) {
        auto* b = new platform::Button(QString::fromUtf8(row.title), v);
        b->setObjectName(QString::fromUtf8(row.title));
        b->setBackgroundColor(platform::colors::white());
        b->setTitleColor(platform::colors::blue());
        b->setFontSize(16);
        b->setFocusPolicy(Qt::StrongFocus);
        // Copied out because the table is local to loadView; the lambda keeps its own copy of the
        // member pointer.
        const auto action = row.action;
        // `clicked` comes from a tap, Space on the focused button and the accessibility press.
        connect(b, &QAbstractButton::clicked, this, [this, b, action] { (this->*action)(b); });
    }
}

// Looks only at the view's direct children by object name, so a title from the rows table finds
// its row; before the view is loaded it gives null.
platform::Button* PersonalCenterViewController::button(const QString& title) const {
    return isViewLoaded() ? const_cast<PersonalCenterViewController*>(this)
                                ->view()
                                ->findChild<platform::Button*>(title, Qt::FindDirectChildrenOnly)
                          : nullptr;
}

void PersonalCenterViewController::viewDidLayoutSubviews() {
    const QRect column = contentColumn();
    const int x = column.x(), w = column.width();
    // The 90-wide avatar is centred: in a 320-wide column at x 0 it starts at 115.
    imageViewHead->setGeometry(x + (w - 90) / 2, 84, 90, 90);
    labelID->setGeometry(x + 20, 182, w - 40, 26);
    labelTitle->setGeometry(x + 20, 212, w / 2 - 20, 26);
    labelGold->setGeometry(x + w / 2, 212, w / 2 - 20, 26);
    // The rows are the view's only direct buttons, in their order.
    int y = 256;
    for (auto* row :
         view()->findChildren<platform::Button*>(QString(), Qt::FindDirectChildrenOnly)) {
        row->setGeometry(x + 20, y, w - 40, 44);
        // Rows are 44 high with 8 between, so the sixth row starts at 256 + 5 × 52 = 516.
        y += 52;
    }
}

void PersonalCenterViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("个人中心"));
    // The uid is read here: the defaults are not shared with other threads.
    const std::optional<QString> uid = optionalUid();
    QPointer<PersonalCenterViewController> self(this);
    // A screen gone by then takes nothing, nor one whose user has signed out meanwhile.
    const quint64 asked = store::session();
    const auto takes = [self, asked] { return self && store::sessionGoesOn(asked); };
    // The worker gets only copies and the guarded pointer; every use of the screen or the store's
    // values happens in the main-thread blocks.
    platform::detachNewThread([self, uid, takes] {
        // Avatar, user name, then credit and title together, each handed to the main
        // thread without waiting.
        const QImage avatar = GetAvatar().getImageWithUID(uid, QStringLiteral("big"));
        platform::performOnMainThread([self, avatar, takes] {
            if (takes()) self->setAvatar(avatar);
        });
        platform::performOnMainThread([self, takes] {
            // The name is read from the defaults on the main thread, when it is shown.
            if (takes() && self->labelID) self->labelID->setText(store::username());
        });
        // Blocks this worker thread only; the credit is posted after the avatar and name
        // hand-offs.
        const platform::UrlResponse credit = loadSynchronously(
            QUrl::fromEncoded(accountUrlString(kCreditPattern, {uid}).toLatin1()));
        const std::optional<QString> text = creditText(credit);
        platform::performOnMainThread([self, text, takes] {
            if (takes()) self->setCredit(text);
        });
    });
}

void PersonalCenterViewController::setAvatar(const QImage& image) {
    // A null image clears the avatar rather than being converted.
    if (imageViewHead)
        imageViewHead->setImage(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void PersonalCenterViewController::setCredit(const std::optional<QString>& text) {
    if (!text) {
        // Both labels show the literal text null when the load or the decoding failed.
        if (labelGold) labelGold->setText(QStringLiteral("null"));
        if (labelTitle) labelTitle->setText(QStringLiteral("null"));
    } else {
        if (labelGold) labelGold->setText(*text);
        // The text is wrapped as a successful response so intValue reads it as it reads a reply
        // body; what it gives decides the title.
        platform::UrlResponse asNumber;
        asNumber.transportOk = true;
        asNumber.body = text->toUtf8();
        if (labelTitle) labelTitle->setText(creditTitle(intValue(asNumber)));
    }
    // Counts finished credit hand-offs; avatar and name are not counted.
    ++m_userDataLoads;
}

void PersonalCenterViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    auto* nav = navigationController();
    // Only a hidden bar is changed; a visible one is left alone.
    if (nav && nav->isNavigationBarHidden()) nav->setNavigationBarHidden(false, false);
}

void PersonalCenterViewController::didReceiveMemoryWarning() {
    ViewController::didReceiveMemoryWarning();
}

void PersonalCenterViewController::openOwnPage(const QString& title, const QString& url) {
    // Kept until prepareForSegue copies them into the AboutMe destination.
    nsTitle = title;
    nsUrl = url;
    performSegue(QStringLiteral("AboutMe"), this);
}

void PersonalCenterViewController::myCollection(QObject*) {
    openOwnPage(QStringLiteral("我的收藏"), myCollectionUrl());
}
void PersonalCenterViewController::myTheme(QObject*) {
    openOwnPage(QStringLiteral("我的主题"), myThemeUrl());
}
void PersonalCenterViewController::myReply(QObject*) {
    openOwnPage(QStringLiteral("我的回复"), myReplyUrl());
}
void PersonalCenterViewController::myBlacklist(QObject*) {
    openOwnPage(QStringLiteral("我的黑名单"), myBlacklistUrl(optionalUid()));
}

void PersonalCenterViewController::prepareForSegue(platform::StoryboardSegue& segue, QObject*) {
    // Other segues get no values from this screen.
    if (segue.identifier() != QLatin1String("AboutMe")) return;
    segue.setDestinationValue("nsTitle", nsTitle);
    segue.setDestinationValue("nsUrl", nsUrl);
}

void PersonalCenterViewController::creatAlertWithMessage(const QString& message) {
    presentViewController(platform::makeNoticeAlert(message), true);
}

void PersonalCenterViewController::alterPassword(QObject*) {
    auto* dialog = new platform::StyledAlertView;
    dialog->setHorizontalButtons(true);
    // checkPasswordChange reads these as old, new and confirmation, in this order, and refuses any
    // other count.
    for (const QString& placeholder :
         {QStringLiteral("原密码"), QStringLiteral("新密码"), QStringLiteral("确认密码")}) {
        platform::TextField* field = dialog->addTextField(placeholder);
        field->setSecureTextEntry(true);
        field->setInputMethodHints(field->inputMethodHints() | Qt::ImhEmailCharactersOnly);
    }
    QPointer<PersonalCenterViewController> self(this);
    // The check answers through its callback, possibly long after returning, since the stored
    // password and the service reply both arrive asynchronously.
    dialog->addButtonWithCheck(
        QStringLiteral("确定"),
        [self] {
            if (!self) return;
            // After the dialog has closed, so that the notice is not closed with it.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) self->creatAlertWithMessage(QStringLiteral("密码修改成功！"));
                },
                Qt::QueuedConnection);
        },
        [self](platform::StyledAlertView::CheckAnswer answer) {
            if (self)
                self->checkPasswordChange(std::move(answer));
            else
                answer(false);
        });
    dialog->setCustomViewColor(platform::colors::blue());
    // checkPasswordChange reads the fields through this and refuses when it is null.
    m_passwordDialog = dialog;
    dialog->showEdit(this, QStringLiteral("密码修改"), QString(), QStringLiteral("取消"), 0);
}

void PersonalCenterViewController::checkPasswordChange(
    platform::StyledAlertView::CheckAnswer answer) {
    const auto fields =
        m_passwordDialog ? m_passwordDialog->textFields() : QList<platform::TextField*>{};
    if (fields.size() != 3) return answer(false);
    const QString oldPassword = fields[0]->text();
    const QString newPassword = fields[1]->text();
    const QString confirmation = fields[2]->text();
    // Lengths are in UTF-16 units, each at least 6: a 5-character old password is refused before
    // the keyring is asked.
    if (oldPassword.size() < 6 || newPassword.size() < 6 || confirmation.size() < 6) {
        creatAlertWithMessage(QStringLiteral("输入信息有误！"));
        return answer(false);
    }
    // Checked only after the length test, so a short confirmation gets the length message instead.
    if (newPassword != confirmation) {
        creatAlertWithMessage(QStringLiteral("两次输入的新密码不一致！"));
        return answer(false);
    }
    // The stored password comes without blocking: the keyring may be prompting.
    QPointer<PersonalCenterViewController> self(this);
    store::passwordAsync(this,
                         [self, oldPassword, newPassword, answer](std::optional<QString> stored) {
                             if (!self) return answer(false);
                             // A missing or refused stored password counts as a mismatch.
                             if (!stored || *stored != oldPassword) {
                                 self->creatAlertWithMessage(QStringLiteral("原始密码不一致！"));
                                 return answer(false);
                             }
                             self->sendPasswordChange(newPassword, answer);
                         });
}

void PersonalCenterViewController::sendPasswordChange(
    const QString& newPassword, platform::StyledAlertView::CheckAnswer answer) {
    const QUrl url = QUrl::fromEncoded(
        accountUrlString(kAlterPasswordPattern, {optionalUid(), newPassword}).toLatin1());
    QPointer<PersonalCenterViewController> self(this);
    // Taken at sending, so the answer is judged against the login it was asked in.
    const quint64 asked = store::session();
    platform::detachNewThread([self, url, newPassword, answer, asked] {
        // The load blocks only this worker thread; numberValue turns the response into the number
        // compared with kPasswordChanged.
        const qint64 number = numberValue(loadSynchronously(url));
        platform::performOnMainThread([self, number, newPassword, answer, asked] {
            // A screen gone by then still answers the dialog, with false.
            if (self)
                self->passwordChangeAnswered(asked, number, newPassword, answer);
            else
                answer(false);
        });
    });
}

void PersonalCenterViewController::passwordChangeAnswered(
    quint64 asked, qint64 number, const QString& newPassword,
    platform::StyledAlertView::CheckAnswer answer) {
    // Answered after a sign-out: the change belongs to a login that has ended, and nothing
    // of it is stored or sent on.
    if (!store::sessionGoesOn(asked)) return answer(false);
    if (number != kPasswordChanged) {
        creatAlertWithMessage(QStringLiteral("密码修改失败！"));
        return answer(false);
    }
    // A store that refuses the new password is told to the user, and no later start tries
    // the old one.
    store::storePassword(asked, newPassword);
    // The forum login with the new password; nobody waits for it or looks at its outcome.
    const QString name = store::username();
    // Started without a callback, unlike the login screen's forum login.
    webView = ForumLogin::shared()->start(
        name.isNull() ? std::nullopt : std::optional<QString>(name), newPassword, this);
    // Answered true without waiting for the password store's answer.
    answer(true);
}

void PersonalCenterViewController::signOut(QObject*) {
    auto* alert = new platform::AlertController(QStringLiteral("注销"),
                                                QStringLiteral("是否要注销当前用户？"));
    QPointer<PersonalCenterViewController> self(this);
    alert->addAction({QStringLiteral("确定"), platform::AlertActionStyle::Default, [self] {
                          if (self) self->signOutConfirmed();
                      }});
    alert->addAction({QStringLiteral("取消"), platform::AlertActionStyle::Cancel, {}});
    presentViewController(alert, true);
}

void PersonalCenterViewController::signOutConfirmed() {
    // Answers still on their way belong to the session that ends here.
    store::endSession();
    // Each step runs whatever the one before it did.
    platform::UserDefaults::standard().removePersistentDomain();
    // Started without context or callback, so sign-out does not wait; the store takes its calls
    // one at a time, so a password write asked earlier finishes first.
    platform::Keychain::removeAsync(QString::fromLatin1(store::kPasswordItem), nullptr, {});
    platform::WebDataStore::removeAllCookies();
    platform::WebDataStore::removeAllCachedResponses();
    auto* nav = navigationController();
    if (!nav) return;
    // The navigation controller's storyboard first, then this screen's, then the main one; with
    // none, the values are cleared and the screen stays.
    platform::Storyboard* board = nav->storyboard() ? nav->storyboard() : storyboard();
    if (!board) board = platform::Storyboard::main();
    if (!board) return;
    // A missing GuideView identifier leaves the cleared screen in place.
    if (auto* guide = board->instantiateViewControllerWithIdentifier(QStringLiteral("GuideView")))
        nav->pushViewController(guide, true);
}

}  // namespace account
