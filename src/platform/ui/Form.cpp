#include "platform/ui/Form.h"

#include "platform/app/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace platform {
namespace {

bool replaying = false;
QPointer<QWidget> lastTarget;
quint64 lastTimestamp = 0;
int lastKey = 0;

// One process-wide filter gives every Form with KeyPreview the keys of its controls first.
class KeyPreviewFilter : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType() || replaying) return false;
        auto* w = static_cast<QWidget*>(o);
        auto* k = static_cast<QKeyEvent*>(e);
        // An ignored key travels on to the parents as a copy: preview it only once.
        if (lastTarget && lastTarget != w && w->isAncestorOf(lastTarget) && k->timestamp() == lastTimestamp &&
            k->key() == lastKey)
            return false;
        lastTarget = w;
        lastTimestamp = k->timestamp();
        lastKey = k->key();
        auto* form = qobject_cast<Form*>(w->window());
        if (!form || !form->KeyPreview || !form->isEnabled()) return false;
        bool swallowed = false;
        guard(form, [&] { swallowed = form->previewKey(w, static_cast<QKeyEvent*>(e)); });
        return swallowed;
    }
};

void installPreview() {
    static QPointer<KeyPreviewFilter> filter;
    if (!filter && QCoreApplication::instance()) {
        filter = new KeyPreviewFilter();
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

}  // namespace

QChar keyChar(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return QChar(13);
        case Qt::Key_Escape: return QChar(27);
        case Qt::Key_Backspace: return QChar(8);
        case Qt::Key_Tab: return QChar(9);
        default: break;
    }
    QString t = e->text();
    return t.isEmpty() ? QChar() : t.at(0);
}

Form::Form(QWidget* owner) : QDialog(owner) {
    installPreview();
    Application::instance();  // hooks ready before the first event
}

Form::~Form() = default;

int Form::ShowModal() {
    modalResult_ = mrNone;
    int r = showModal(this);
    return r;
}

void Form::setModalResult(int r) {
    modalResult_ = r;
    if (r != mrNone) done(r);
}

void Form::Close() {
    if (isModal() || testAttribute(Qt::WA_ShowModal)) done(mrCancel);
    else close();
}

void Form::done(int r) {
    modalResult_ = r;
    QDialog::done(r);
}

void Form::reject() { done(mrCancel); }

void Form::RemoveFocus() {
    if (QWidget* f = focusWidget()) f->clearFocus();
    QApplication::processEvents();
}

void Form::SelectNext(bool forward) { focusNextPrevChild(forward); }

QWidget* Form::ActiveControl() const {
    if (keyTarget_) return keyTarget_;
    return QApplication::focusWidget() && QApplication::focusWidget()->window() == this ? QApplication::focusWidget()
                                                                                       : focusWidget();
}

bool Form::previewKey(QWidget* target, QKeyEvent* e) {
    struct Target {
        QWidget*& slot;
        QWidget* old;
        Target(QWidget*& s, QWidget* t) : slot(s), old(s) { slot = t; }
        ~Target() { slot = old; }
    } scope(keyTarget_, target);
    int key = e->key();
    FormKeyDown(key, e->modifiers());
    if (key == 0) return true;
    QChar ch = keyChar(e);
    if (ch.isNull()) return false;
    QChar before = ch;
    FormKeyPress(ch);
    if (ch.isNull()) return true;
    if (ch != before) {
        // the handler changed the character: deliver the new one instead (not previewed again)
        QKeyEvent replaced(QEvent::KeyPress, 0, e->modifiers(), QString(ch));
        replaying = true;
        QCoreApplication::sendEvent(target, &replaced);
        replaying = false;
        return true;
    }
    return false;
}

bool Form::event(QEvent* e) {
    bool r = false;
    if (!guard(this, [&] { r = QDialog::event(e); })) return true;
    return r;
}

void Form::keyPressEvent(QKeyEvent* e) {
    // No implicit close on Esc nor default-button press on Enter: each form decides.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace platform
