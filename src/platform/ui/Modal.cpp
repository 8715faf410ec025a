#include "platform/ui/Modal.h"

#include "platform/app/Journal.h"
#include "platform/app/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace platform {
namespace {
std::deque<modal::Answer> answers;
modal::Interceptor interceptor;
bool inTestMode = false;
QStringList unansweredList;
std::vector<ShownMessage> shown;
std::vector<QPointer<QDialog>> stack;

QString describe(QDialog* d) {
    QString name = d->objectName();
    QString title = d->windowTitle();
    if (auto* mb = qobject_cast<QMessageBox*>(d)) title = mb->text();
    return name.isEmpty() ? title : name + QStringLiteral(": ") + title;
}

// Runs the answer once the dialog is the innermost modal and visible.
void deliver(QPointer<QDialog> d, modal::Answer a, int tries) {
    if (!d) return;
    bool innermost = !stack.empty() && stack.back() == d;
    if ((!innermost || !d->isVisible()) && tries < 2000) {
        QTimer::singleShot(tries < 10 ? 0 : 5, d, [d, a, tries] { deliver(d, a, tries + 1); });
        return;
    }
    guard(d, [&] { a(d); });
}
}  // namespace

int showModal(QDialog* dialog) {
    if (interceptor) {
        if (auto r = interceptor(dialog)) return *r;
    }
    QPointer<QDialog> d(dialog);
    stack.push_back(d);
    // Shown first, so that whatever the form does while showing (processing pending messages
    // included) runs before an answer is armed and before the modal loop starts.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setResult(0);
    dialog->show();
    int r = 0;
    if (d && d->isVisible()) {
        if (!answers.empty()) {
            auto a = std::move(answers.front());
            answers.pop_front();
            QTimer::singleShot(0, dialog, [d, a] { deliver(d, a, 0); });
        } else if (inTestMode) {
            unansweredList << describe(dialog);
            QTimer::singleShot(0, dialog, [d] {
                if (d) d->done(mrCancel);
            });
        }
        r = dialog->exec();
    } else if (d) {
        r = d->result();  // closed while showing
    }
    std::erase_if(stack, [&](const QPointer<QDialog>& p) { return p.isNull() || p == d; });
    return r;
}

int MessageBox(const QString& text, const QString& caption, MsgIcon icon,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox::Icon qi = QMessageBox::NoIcon;
    switch (icon) {
        case MsgIcon::Information: qi = QMessageBox::Information; break;
        case MsgIcon::Warning: qi = QMessageBox::Warning; break;
        case MsgIcon::Error: qi = QMessageBox::Critical; break;
        case MsgIcon::Question: qi = QMessageBox::Question; break;
        default: break;
    }
    QMessageBox box(qi, caption, text, buttons, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    for (QAbstractButton* b : box.buttons()) {
        switch (box.standardButton(b)) {
            case QMessageBox::Ok: b->setObjectName(QStringLiteral("OK")); break;
            case QMessageBox::Cancel: b->setObjectName(QStringLiteral("Cancel")); break;
            case QMessageBox::Yes: b->setObjectName(QStringLiteral("Yes")); break;
            case QMessageBox::No: b->setObjectName(QStringLiteral("No")); break;
            default: break;
        }
    }
    modal::recordMessage({text, caption, icon, 0, QString(), box.objectName(), QString()});
    int r = showModal(&box);
    switch (r) {
        case QMessageBox::Ok: return mrOk;
        case QMessageBox::Cancel: return mrCancel;
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        case QMessageBox::Abort: return mrAbort;
        case QMessageBox::Retry: return mrRetry;
        case QMessageBox::Ignore: return mrIgnore;
        default: break;
    }
    // closed without a button (Esc / window close, or an answer calling done())
    if (r >= mrOk && r <= mrNo) return r;
    return buttons.testFlag(QMessageBox::Cancel) ? mrCancel : (buttons == QMessageBox::Ok ? mrOk : mrCancel);
}

namespace modal {

void answerNext(Answer a) { answers.push_back(std::move(a)); }
int pendingAnswers() { return int(answers.size()); }
void clearAnswers() { answers.clear(); }
void setInterceptor(Interceptor i) { interceptor = std::move(i); }
void setTestMode(bool on) { inTestMode = on; }
bool testMode() { return inTestMode; }
QStringList unanswered() { return unansweredList; }
void clearUnanswered() { unansweredList.clear(); }
// Messages shown, the latest of them: a station runs for weeks.
constexpr size_t kMensagensGuardadas = 1024;

void recordMessage(const ShownMessage& m) {
    if (m.icon == MsgIcon::Error || m.sound == QLatin1String("error")) journal::errorShown(m.text, m.technical, m.form);
    if (shown.size() >= kMensagensGuardadas) shown.erase(shown.begin(), shown.begin() + std::ptrdiff_t(shown.size() - kMensagensGuardadas + 1));
    shown.push_back(m);
}
std::vector<ShownMessage> messages() { return shown; }
void clearMessages() { shown.clear(); }

QDialog* current() {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (*it) return it->data();
    return nullptr;
}
int depth() { return int(stack.size()); }

}  // namespace modal
}  // namespace platform
