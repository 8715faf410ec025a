#pragma once
// Base of every form of the library: a QDialog (shown modally through showModal or modelessly)
// whose event handling runs inside the application's guard, with the form's keyboard preview
// (the form sees each key before the focused control) and Delphi-style modal results.
#include "platform/ui/Modal.h"

#include <QDialog>

class QKeyEvent;

namespace platform {

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* owner = nullptr);
    ~Form() override;

    // The form sees every key before the focused control (FormKeyDown, then FormKeyPress).
    bool KeyPreview = false;

    int ShowModal();            // through platform::showModal
    void Show() { show(); }
    int ModalResult() const { return modalResult_; }
    void setModalResult(int r);  // non-zero closes a modal form with that result
    void Close();                // modal: result Cancel
    void Release() { deleteLater(); }
    void done(int r) override;
    void reject() override;

    // Key handlers of the form. Key (a Qt::Key) set to 0 / Key char set to null swallows it.
    virtual void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {}
    virtual void FormKeyPress(QChar& Key) {}

    // The control that has the keyboard: the target of the key being previewed, else the
    // focused control of this form.
    QWidget* ActiveControl() const;

    // Removes the focus from every control, so a pending exit check of the focused field runs.
    void RemoveFocus();
    // Moves the focus to the next (or previous) control in tab order, wrapping around.
    void SelectNext(bool forward = true);

    // Entry of the key preview (called by the process-wide filter); true = key swallowed.
    bool previewKey(QWidget* target, QKeyEvent* e);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int modalResult_ = mrNone;
    QWidget* keyTarget_ = nullptr;
};

// Character of a key event as the desktop run time sees it (Enter #13, Esc #27, Backspace #8).
QChar keyChar(const QKeyEvent* e);

}  // namespace platform
