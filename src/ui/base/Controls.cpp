/*
 * Builds the caption panel and the white tool-bar strip that the base forms put on top.
 * makeToolBarPanel creates the strip and returns a struct of plain pointers to its parts, which
 * addToolButton and addToolDivider then use to fill the button row from left to right. The widgets
 * belong to the form through Qt's parent chain, so the pointers are valid only while those widgets
 * live.
 */
#include "ui/base/Controls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

TPanel::TPanel(QWidget* parent, const QString& name) : QFrame(parent) {
    setObjectName(name);
    setAutoFillBackground(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    caption_ = new QLabel(this);
    caption_->setObjectName(name + QStringLiteral("_Caption"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setWordWrap(true);
    l->addWidget(caption_, 1);
}

QString TPanel::Caption() const { return caption_->text(); }
void TPanel::setCaption(const QString& text) { caption_->setText(text); }

void TPanel::setFontSize(int points) {
    fontSize_ = points;
    QFont f = caption_->font();
    f.setPointSize(points);
    caption_->setFont(f);
}

ToolBarPanel makeToolBarPanel(QWidget* form, QSize buttonSize) {
    ToolBarPanel b;
    b.buttonSize = buttonSize;
    b.Panel_ToolBar = new QFrame(form);
    b.Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    b.Panel_ToolBar->setAutoFillBackground(true);
    QPalette pal = b.Panel_ToolBar->palette();
    // Window is the palette role that the automatic background fill paints with, so the white
    // depends on setAutoFillBackground above.
    pal.setColor(QPalette::Window, Qt::white);
    b.Panel_ToolBar->setPalette(pal);
    auto* v = new QVBoxLayout(b.Panel_ToolBar);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    b.Panel_TopToolBar = new QFrame(b.Panel_ToolBar);
    b.Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    b.Panel_TopToolBar->setFixedHeight(3);
    v->addWidget(b.Panel_TopToolBar);
    b.ToolBar1 = new QWidget(b.Panel_ToolBar);
    b.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    b.buttons = new QHBoxLayout(b.ToolBar1);
    b.buttons->setContentsMargins(2, 0, 2, 2);
    b.buttons->setSpacing(0);
    // This stretch must stay the last item of the row: it pushes the buttons to the left, and the
    // add functions count on it when they pick a position.
    b.buttons->addStretch(1);
    v->addWidget(b.ToolBar1);
    b.Bevel_Panel = new QFrame(b.Panel_ToolBar);
    b.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    b.Bevel_Panel->setFrameShape(QFrame::HLine);
    b.Bevel_Panel->setFrameShadow(QFrame::Sunken);
    v->addWidget(b.Bevel_Panel);
    return b;
}

QToolButton* addToolButton(ToolBarPanel& bar, const QString& name, const QString& text, const QString& hint,
                           QStyle::StandardPixmap glyph) {
    auto* b = new QToolButton(bar.ToolBar1);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    if (glyph != QStyle::SP_CustomBase) b->setIcon(QApplication::style()->standardIcon(glyph));
    b->setMinimumSize(bar.buttonSize);
    // A click leaves the focus in the field being edited, so a handler that needs the edit
    // finished has to remove the focus itself.
    b->setFocusPolicy(Qt::NoFocus);
    // Inserts just before the closing stretch: an empty row counts 1 item, giving index 0, and
    // after two buttons it counts 3, giving index 2.
    bar.buttons->insertWidget(bar.buttons->count() - 1, b);
    return b;
}

QFrame* addToolDivider(ToolBarPanel& bar, const QString& name) {
    auto* d = new QFrame(bar.ToolBar1);
    d->setObjectName(name);
    d->setFrameShape(QFrame::VLine);
    d->setFrameShadow(QFrame::Sunken);
    bar.buttons->insertWidget(bar.buttons->count() - 1, d);
    return d;
}
