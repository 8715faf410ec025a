#pragma once
#include <QString>

namespace erp {

// VORKA.PKG_ERRO.MENSAGEM_ERRO: the operator's text for a database error text. The first
// ORA error of the text that has an operator text decides (stack lines such as ORA-06512 are
// skipped); an application error (ORA-20000..20999) shows its own message; any other text comes
// back unchanged.
QString mensagemErro(const QString& erro);

}  // namespace erp
