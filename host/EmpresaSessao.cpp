/*
 * Picks a company code, asks the database whether the user may work on it, and only then sets it
 * on the session. Database errors are turned into text too, so the caller has one test to make: an
 * empty string means the company is set.
 */
#include "EmpresaSessao.h"

#include "oradb/error.h"
#include "oradb/session.h"

namespace host {

QString DefineEmpresaSessao(oradb::Session& sessao, const LinhasEntrega& linhas) {
    try {
        double empresa = 0;
        bool entregue = false;
        for (const auto& [chave, valor] : linhas) {
            if (chave.trimmed().compare(QLatin1String("DEFAULT COMPANY"), Qt::CaseInsensitive) != 0) continue;
            bool ok = false;
            empresa = valor.trimmed().toDouble(&ok);
            // Also refuses fractions: 1.5 differs from its whole part 1.
            if (!ok || empresa <= 0 || empresa != qint64(empresa))
                return QStringLiteral("DEFAULT COMPANY \"%1\" is not a company code").arg(valor);
            entregue = true;
            // The first matching row decides; later ones are not looked at.
            break;
        }
        if (!entregue) {
            const oradb::Variant primeira = sessao.scalar(QStringLiteral(
                "SELECT MIN(CODIGO_EMPRESA) FROM VORKA.USUARIO_EMPRESA WHERE USUARIO = UPPER(TRIM(USER))"));
            // MIN over no rows is null. The fallback 1 still has to pass the permission check
            // below.
            empresa = primeira.isNull() ? 1 : primeira.toDouble();
        }
        const oradb::Variant permitida = sessao.scalar(QStringLiteral("SELECT VORKA.PERMISSAO_EMPRESA(:EMPRESA) FROM DUAL"),
                                                       {{QStringLiteral("EMPRESA"), oradb::Variant(empresa)}});
        if (permitida.toInt() != 1)
            return QStringLiteral("the user %1 may not work on company %2").arg(sessao.user()).arg(empresa);
        sessao.execute(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(:EMPRESA); END;"),
                       {{QStringLiteral("EMPRESA"), oradb::Variant(empresa)}});
        return QString();
    } catch (const oradb::Error& e) {
        return e.message();
    }
}

}  // namespace host
