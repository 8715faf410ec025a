#pragma once
// Small controls shared by the forms: a panel with a caption, a flat tool-bar button, a divider,
// and the white tool-bar panel that tops the base forms.
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

class QHBoxLayout;

// A panel whose caption is drawn centred (the message panels show their text this way).
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr, const QString& name = QString());
    QString Caption() const;
    void setCaption(const QString& text);
    QLabel* captionLabel() const { return caption_; }
    void setFontSize(int points);  // the caption's font size
    int FontSize() const { return fontSize_; }

private:
    QLabel* caption_;
    int fontSize_ = 0;
};

// The white panel along the top of a form: thin strip, tool bar (button row) and bottom line.
struct ToolBarPanel {
    QFrame* Panel_ToolBar = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QHBoxLayout* buttons = nullptr;
    QSize buttonSize;
};
ToolBarPanel makeToolBarPanel(QWidget* form, QSize buttonSize);
// Flat button, glyph above the text, appended to a tool bar row.
QToolButton* addToolButton(ToolBarPanel& bar, const QString& name, const QString& text, const QString& hint,
                           QStyle::StandardPixmap glyph = QStyle::SP_CustomBase);
QFrame* addToolDivider(ToolBarPanel& bar, const QString& name);
