#pragma once
// The on-screen report viewer of the library: the page, a tool bar with exit, print, page
// navigation with a page box and the zoom box, a status line and a context menu.
#include "platform/i18n/Lang.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Form.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

class TF_Preview : public platform::Form {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);

    report::Viewer* ppViewer1;
    QFrame* Panel1;
    QLabel* L_Status;
    QWidget* ToolBar1;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    platform::siLang* siLang_F_Preview;  // the buttons it shares with the report base
    QFrame* ToolButton7;
    QToolButton* SpeedButton3;  // first page
    QToolButton* SpeedButton4;  // previous page
    QLabel* Label1;             // "Paginação"
    QLineEdit* NumEdit1;        // page box
    QToolButton* SpeedButton5;  // next page
    QToolButton* SpeedButton6;  // last page
    QLabel* Label2;             // "Zoom"
    QComboBox* cbZoom;
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* Irparapgina1;
    QAction* Zoom1;
    QAction* Sair1;

    // Whether every page of the report was laid out in this showing.
    bool Executed = false;

    // Binds the report, lays out its first pages and shows the viewer modally.
    void Execute(report::Report* report);

    void FormShow();
    void B_ImprimeClick();
    void B_SairClick() { Close(); }
    void NumEdit1Enter();
    void NumEdit1Exit();
    // Keys of the page box; Key 0 = handled.
    void NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void cbZoomChange();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();

    // Value of the page box (thousands separators ignored).
    int NumEdit1Value() const;
    void setNumEdit1Value(int v);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};
