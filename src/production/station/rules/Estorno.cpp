// The reversal block of one label record.
#include "production/station/rules/Estorno.h"

namespace station {

void LimparEtiqueta(TEtiqueta& e) {
    TEtiqueta limpa;
    limpa.tipoEstorno = e.tipoEstorno;
    limpa.dataProducao = e.dataProducao;
    e = limpa;
}

bool RegistroAbateDaEtiqueta(const QString& codigo, double& registro, double& banda) {
    const QString t = codigo.trimmed();
    if (t.size() < 15 || !t.startsWith(QLatin1Char('R'))) return false;
    bool ok1 = false, ok2 = false;
    const QString r = t.mid(1, 13);
    const QString b = t.mid(14, 1);
    for (QChar c : r + b)
        if (!c.isDigit()) return false;
    registro = r.toDouble(&ok1);
    banda = b.toDouble(&ok2);
    return ok1 && ok2;
}

BlocoEstorno MontaEstorno(const TEtiqueta& e, const OpcoesEstorno& o, double agora, const QString& usuario) {
    BlocoEstorno b;
    auto linha = [&](const char* s) { b.texto << QString::fromUtf8(s); };
    auto valor = [&](const char* nome, const oradb::Variant& v) { b.valores.emplace_back(QString::fromLatin1(nome), v); };
    QStringList ids;
    for (double id : o.entradas) ids << oradb::numberText(id);
    const QString entradas = QStringLiteral("in(") + ids.join(QLatin1Char(',')) + QStringLiteral(")");
    const bool rastreio = e.CodigoBarras.trimmed().startsWith(QLatin1Char('R'));

    linha("begin");
    if (!rastreio && e.flagProdutoComposto == 1) {
        // the composition box goes back into stock with an entry movement
        linha("  update /*PRG #5107*/ vorka_pcp.lote_entrada set cancelado = 0 where id_lote_entrada = :id_lote_entrada;");
        linha("  vorka_pcp.pkg_lote_entrada.incluir_conta_corrente(SYSDATE, :especie_movimento, :id_lote_entrada, :peso,");
        linha("    :sequencial_produto, :tipo_movimento, :numero_caixa, 0, 0, 0, vorka.pkg_vorka.get_empresa,");
        linha("    :id_parametro_lote, :quantidade, :id_linha_producao, :codigo_almoxarifado, 0, 0, 'E', null);");
        valor("especie_movimento", oradb::Variant(e.especieMovimento));
        valor("peso", oradb::Variant(e.peso));
        valor("sequencial_produto", oradb::Variant(e.sequencialProduto));
        valor("tipo_movimento", oradb::Variant(e.tipoMovimento));
        valor("numero_caixa", oradb::Variant(e.numeroCaixa));
        valor("id_parametro_lote", oradb::Variant(e.idParametroLote));
        valor("quantidade", oradb::Variant(e.quantidade));
        valor("id_linha_producao", oradb::Variant(e.idLinhaProducao));
        valor("codigo_almoxarifado", oradb::Variant(e.codigoAlmoxarifado));
    }
    b.texto << QStringLiteral("  update /*PRG #5107*/ vorka_pec.pesagem_desossa set sq_conta_corrente_entrada = null,")
            << QStringLiteral("    sq_conta_corrente_saida = null where id_pesagem_desossa %1").arg(entradas)
            << QStringLiteral("    and (sq_conta_corrente_entrada is not null or sq_conta_corrente_saida is not null);")
            << QStringLiteral("  delete /*PRG #5107*/ from vorka_ven.conta_corrente_produto where operacao = 'S'")
            << QStringLiteral("    and id_pesagem_desossa %1;").arg(entradas)
            << QStringLiteral("  delete /*PRG #5107*/ from vorka_ven.conta_corrente_produto where operacao = 'E'")
            << QStringLiteral("    and id_pesagem_desossa %1;").arg(entradas)
            << QStringLiteral("  delete /*PRG #5107*/ from vorka_pec.pesagem_desossa where id_pesagem_desossa %1").arg(entradas)
            << QStringLiteral("    and id_ordem_producao = :id_ordem_producao;");
    valor("id_ordem_producao", oradb::Variant(o.idOrdemProducao));
    if (o.quarteio) {
        linha("  update /*PRG#5107*/ vorka_pcp.quarteio set data_estorno = :data_estorno, usuario_estorno = :usuario_estorno");
        linha("   where id_quarteio = :id_quarteio and nvl(origem, ' ') not in ('H', 'A', 'P');");
        valor("data_estorno", oradb::Variant::date(agora));
        valor("usuario_estorno", oradb::Variant(usuario));
        valor("id_quarteio", oradb::Variant(e.idQuarteio));
        if (o.registroDaEtiqueta) {
            double registro = 0, banda = 0;
            RegistroAbateDaEtiqueta(e.CodigoBarras, registro, banda);
            linha("  VORKA_PCP.PKG_QUARTEIO.estornar_quarteio_automatico(:id_registro_abate, :banda);");
            valor("id_registro_abate", oradb::Variant(registro));
            valor("banda", oradb::Variant(banda));
        } else {
            // a box label carries no slaughter record: the quartering row has it
            linha("  for q in (select id_registro_abate, banda from vorka_pcp.quarteio where id_quarteio = :id_quarteio");
            linha("              and origem = 'D' and id_registro_abate is not null) loop");
            linha("    VORKA_PCP.PKG_QUARTEIO.estornar_quarteio_automatico(q.id_registro_abate, q.banda);");
            linha("  end loop;");
        }
    }
    if (e.idLoteEntrada != 0) {
        linha("  update /*PRG #5107*/ vorka_pcp.lote_entrada set cancelado = 0, data_cancelamento = null,");
        linha("    usuario_cancelamento = null where id_lote_entrada = :id_lote_entrada;");
    }
    if (e.idLoteEntrada != 0 || (!rastreio && e.flagProdutoComposto == 1))
        valor("id_lote_entrada", oradb::Variant(e.idLoteEntrada));
    linha("end;");
    return b;
}

}  // namespace station
