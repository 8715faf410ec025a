#pragma once
// Small helpers for screens: forced letter case of edit boxes, the SQL-wait cursor, the
// clipboard, and lookup of components by name.
#include <QString>
#include <QValidator>
#include <QWidget>

class QLineEdit;

namespace platform {

enum class CharCase { Normal, Upper, Lower };
// Typed text is converted as it is typed (the box keeps the converted text).
void setCharCase(QLineEdit* edit, CharCase c);

class CaseValidator : public QValidator {
public:
    CaseValidator(CharCase c, QObject* parent) : QValidator(parent), case_(c) {}
    State validate(QString& input, int& pos) const override;

private:
    CharCase case_;
};

// Shows the SQL-wait cursor for its lifetime (restored on every path).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void setClipboardText(const QString& text);
QString clipboardText();

}  // namespace platform
