#pragma once
// The company an ERP session carries. The ERP opens every session on a company (the package
// variable behind VORKA.PKG_VORKA.GET_EMPRESA); the plug-in keys its parameters, default line and
// workstation names on it and never sets it on a borrowed session.
#include <QList>
#include <QPair>
#include <QString>

namespace oradb {
class Session;
}

namespace host {

// Hand-over rows as the host writes them: key (without the "*BDE*" prefix) and value.
using LinhasEntrega = QList<QPair<QString, QString>>;

// Selects the session's company: the first DEFAULT COMPANY hand-over value, else the user's
// first company (VORKA.USUARIO_EMPRESA), else 1. A value that is no company code, or a company
// the user may not work on, is refused. Returns the refusal, empty when the company was set.
QString DefineEmpresaSessao(oradb::Session& sessao, const LinhasEntrega& linhas);

}  // namespace host
