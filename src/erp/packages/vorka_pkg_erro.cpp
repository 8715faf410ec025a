// VORKA.PKG_ERRO: operator texts for database errors.
#include "erp/packages/vorka_pkg_erro.h"

#include "erp/package.h"

#include <QRegularExpression>

namespace erp {

namespace {

// "(VORKA_PEC.PK_PESAGEM_DESOSSA)" in "unique constraint (...) violated"
QString constraintName(const QString& segment)
{
    static const QRegularExpression re("\\(([^()\"]+)\\)");
    const auto m = re.match(segment);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// "\"VORKA_PEC\".\"PESAGEM_DESOSSA\".\"PESO\"" -> column PESO of table VORKA_PEC.PESAGEM_DESOSSA
struct Coluna {
    QString coluna;
    QString tabela;
};
Coluna columnPath(const QString& segment)
{
    static const QRegularExpression re("\"([^\"]+)\"(?:\\.\"([^\"]+)\")?(?:\\.\"([^\"]+)\")?");
    const auto m = re.match(segment);
    if (!m.hasMatch())
        return {};
    QStringList parts;
    for (int i = 1; i <= 3; ++i)
        if (!m.captured(i).isEmpty())
            parts << m.captured(i);
    Coluna c;
    c.coluna = parts.takeLast();
    c.tabela = parts.join('.');
    return c;
}

QString campo(const Coluna& c)
{
    if (c.coluna.isEmpty())
        return QString();
    return c.tabela.isEmpty() ? c.coluna : c.coluna + " (" + c.tabela + ")";
}

QString comRestricao(const QString& texto, const QString& restricao)
{
    return restricao.isEmpty() ? texto + "." : texto + " (restrição " + restricao + ").";
}

const QString kConexaoPerdida =
    QStringLiteral("Conexão com o banco de dados perdida. Feche o sistema e conecte novamente.");

bool conexaoPerdida(int code)
{
    switch (code) {
    case 28:     // session killed
    case 1012:   // not logged on
    case 3113:   // end-of-file on communication channel
    case 3114:   // not connected
    case 3135:   // connection lost contact
    case 12170:  // connect timeout
    case 12541:  // no listener
    case 12543:  // destination host unreachable
    case 12560:  // protocol adapter error
    case 12571:  // packet writer failure
        return true;
    default:
        return false;
    }
}

// Operator text for one error, or a null text when the code has none.
QString traduz(int code, const QString& segment)
{
    if (code >= 20000 && code <= 20999)
        return segment;
    if (conexaoPerdida(code))
        return kConexaoPerdida;
    switch (code) {
    case 1:
        return comRestricao("Registro já cadastrado. Não é permitido repetir este valor", constraintName(segment));
    case 1400:
    case 1407: {
        const QString c = campo(columnPath(segment));
        return c.isEmpty() ? "Campo obrigatório não informado." : "Campo obrigatório não informado: " + c + ".";
    }
    case 1403:
        return "Nenhum registro encontrado.";
    case 12899: {
        static const QRegularExpression sizes("actual:\\s*(\\d+)\\s*,\\s*maximum:\\s*(\\d+)");
        QString t = "Valor maior que o tamanho permitido";
        const QString c = campo(columnPath(segment));
        if (!c.isEmpty())
            t += " para o campo " + c;
        const auto m = sizes.match(segment);
        if (m.hasMatch())
            t += ": informado " + m.captured(1) + ", máximo " + m.captured(2);
        return t + ".";
    }
    case 1438:
        return "Valor numérico maior que o permitido para o campo.";
    case 2292:
        return comRestricao("Registro não pode ser excluído: existem registros dependentes", constraintName(segment));
    case 2291:
        return comRestricao("Registro relacionado não cadastrado", constraintName(segment));
    case 1017:
        return "Usuário ou senha inválidos.";
    case 54:
    case 30006:  // the wait for another session's transaction ran out
        return "Registro em uso por outro usuário. Aguarde e tente novamente.";
    default:
        return QString();
    }
}

}  // namespace

QString mensagemErro(const QString& erro)
{
    static const QRegularExpression ora("ORA-(\\d{5}):?[ \\t]*");
    QList<QRegularExpressionMatch> found;
    for (auto it = ora.globalMatch(erro); it.hasNext();)
        found << it.next();
    for (int i = 0; i < found.size(); ++i) {
        const int start = found[i].capturedEnd();
        const int end = i + 1 < found.size() ? found[i + 1].capturedStart() : erro.size();
        const QString segment = erro.mid(start, end - start).trimmed();
        const QString texto = traduz(found[i].captured(1).toInt(), segment);
        if (!texto.isNull())
            return texto;
    }
    return erro;
}

}  // namespace erp

ERP_PACKAGE(vorka_pkg_erro)
{
    oradb::registerRoutine("VORKA.PKG_ERRO.MENSAGEM_ERRO",
                           {oradb::RoutineKind::Function,
                            [](oradb::Session&, std::vector<oradb::Variant>& a) {
                                if (a[0].isNull())
                                    return oradb::Variant();
                                return oradb::Variant(erp::mensagemErro(a[0].toString()));
                            },
                            1, 1, oradb::DataType::String});
}
