#pragma once
// Supervisor release login: a user and password are accepted when the database accepts them
// (a test connection on the same database) and that user holds the release role. The password
// is never kept, logged or shown.
#include "ui/base/BaseForms.h"

class TF_LoginLiberacaoPesagemDesossa : public TCF_Login {
    Q_OBJECT
public:
    explicit TF_LoginLiberacaoPesagemDesossa(QWidget* owner = nullptr);

    bool Conected = false;
    QString Username;
    int UserCode = 0;

    // Role a user needs to release.
    static QString PapelLiberacao() { return QStringLiteral("VORKA_LIBERACAO"); }

    void SpeedButton2Click() override;  // OK
    void SpeedButton1Click() override;  // Cancel
    void FormKeyPress(QChar& Key) override;

protected:
    void showEvent(QShowEvent* e) override;
};
