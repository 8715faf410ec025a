#include "platform/ui/Widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

namespace platform {

QValidator::State CaseValidator::validate(QString& input, int&) const {
    if (case_ == CharCase::Upper) input = input.toUpper();
    else if (case_ == CharCase::Lower) input = input.toLower();
    return Acceptable;
}

void setCharCase(QLineEdit* edit, CharCase c) {
    edit->setValidator(c == CharCase::Normal ? nullptr : new CaseValidator(c, edit));
}

WaitCursor::WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::BusyCursor);
}

WaitCursor::~WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
}

namespace {
QString& lastClip() {
    static QString s;
    return s;
}
}  // namespace

void setClipboardText(const QString& text) {
    lastClip() = text;
    if (auto* cb = QGuiApplication::clipboard()) cb->setText(text);
}

QString clipboardText() {
    if (auto* cb = QGuiApplication::clipboard()) {
        QString t = cb->text();
        if (!t.isEmpty()) return t;
    }
    return lastClip();
}

}  // namespace platform
