#pragma once
// Production stop control. Until the stop screen itself exists, this object records the calls
// the production-entry list makes on it, in order, so they can be checked.
#include <QString>
#include <QStringList>
#include <QWidget>

enum TModoParada { EntradaProducao, SaidaProducao };

class TF_ControleParadaProducao : public QObject {
    Q_OBJECT
public:
    explicit TF_ControleParadaProducao(QObject* owner = nullptr) : QObject(owner) {
        setObjectName(QStringLiteral("F_ControleParadaProducao"));
    }

    void gerenciarParada(TModoParada modo, double idLinhaProducao) {
        chamadas << QStringLiteral("gerenciarParada(%1,%2)").arg(int(modo)).arg(idLinhaProducao);
    }
    void atualizaLinhaProducao(double idLinhaProducao) {
        chamadas << QStringLiteral("atualizaLinhaProducao(%1)").arg(idLinhaProducao);
    }
    void setIdTabelaPCP(double idTabelaPcp) { chamadas << QStringLiteral("setIdTabelaPCP(%1)").arg(idTabelaPcp); }
    void ativaParadaProducao() { chamadas << QStringLiteral("ativaParadaProducao"); }

    // Calls received, oldest first.
    QStringList chamadas;
};
