#pragma once
// The one function through which every modal showing passes (forms' ShowModal, message boxes,
// message panels). Tests queue answers that act on the next modal widget, can intercept modal
// widgets (error sink), and read every message shown.
#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace platform {

// Modal results, numbered as the desktop run time numbers them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

int showModal(QDialog* dialog);

enum class MsgIcon { None, Information, Warning, Error, Question };

struct ShownMessage {
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::None;
    int fontSize = 0;   // 0: the box's default
    QString sound;      // "" none, "error", "ok"
    QString form;       // objectName of the dialog that showed it
    QString technical;  // the error's technical text behind the message, if any
};

// Standard message box. Buttons: QMessageBox::Ok, Yes|No, OkCancel...; returns mrOk, mrYes...
int MessageBox(const QString& text, const QString& caption, MsgIcon icon,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

namespace modal {

using Answer = std::function<void(QWidget* modalWidget)>;
// Acts on the next widget shown modally (called once it is the innermost modal and visible).
void answerNext(Answer a);
int pendingAnswers();
void clearAnswers();
// Interceptor: sees each modal widget before anything else; a result means "do not show,
// return this" (used by the error sink).
using Interceptor = std::function<std::optional<int>(QDialog*)>;
void setInterceptor(Interceptor i);
// Test mode: a modal widget without a queued answer is recorded and closed with mrCancel
// instead of waiting for a person.
void setTestMode(bool on);
bool testMode();
QStringList unanswered();  // objectName / title of each unanswered modal
void clearUnanswered();

// Every message shown passes here; an error (error icon or error sound) also goes to the
// system journal with its technical text.
void recordMessage(const ShownMessage& m);
std::vector<ShownMessage> messages();
void clearMessages();

// Innermost modal widget currently shown through showModal, or null.
QDialog* current();
int depth();

}  // namespace modal
}  // namespace platform
