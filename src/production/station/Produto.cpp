// Product, lot and species entry.
#include "db/Rotinas.h"
#include "platform/ui/Modal.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Modos.h"
#include "ui/base/Mensagem.h"
#include "ui/base/PesquisaGlobal.h"

#include <memory>

using namespace station;

namespace {

void erro(const QString& texto) { platform::MessageBox(texto, QStringLiteral("Erro"), platform::MsgIcon::Error); }
void informa(const QString& texto) {
    platform::MessageBox(texto, QStringLiteral("Informação"), platform::MsgIcon::Information);
}

// A whole number typed by the operator (codes and lot numbers are digits only).
bool numero(const QString& texto, double& valor) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!c.isDigit()) return false;
    bool ok = false;
    valor = t.toDouble(&ok);
    return ok;
}

oradb::Variant pesquisaEstacao(QWidget* owner, const QString& sql, const std::vector<std::pair<QString, oradb::Variant>>& binds = {}) {
    std::unique_ptr<TF_PesquisaGlobal5> proprio;
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    if (!f) {
        proprio = std::make_unique<TF_PesquisaGlobal5>(owner);
        f = proprio.get();
    }
    return f->Open(sql, 1, 2, 3, pgWordSearch, QString(), binds);
}

}  // namespace

void TF_PesagemDesossaDetalhe::Edit3Enter() {
    b_Liga->setChecked(false);
    b_LigaOff();
}

void TF_PesagemDesossaDetalhe::SpeedButton9Click() {
    b_Liga->setChecked(false);
    b_LigaOff();
    legendaF1(false);
    Edit3->setFocus();
}

void TF_PesagemDesossaDetalhe::mostraRecusaProduto(const QString& texto, bool completo) {
    Recusa(texto, 20);
    Edit6->clear();
    CodBarra.clear();
    Edit6->setEnabled(true);
    LimpaDados();
    if (Edit3->isReadOnly()) Edit3->clear();
    v_erro = true;
    if (completo) {
        ValidandoPallet = false;
        Nova_Pesagem = true;
    }
}

void TF_PesagemDesossaDetalhe::Edit3Exit() {
    const QString texto = Edit3->text().trimmed();
    const OrdemPesagem& o = Contexto.ordem;
    const QString tabela = oradb::numberText(o.ID_TABELA_PCP);
    // 1
    if (!texto.isEmpty() && texto != QLatin1String("0")) {
        double codigo = 0;
        if (!numero(texto, codigo)) {
            // a code is digits only: anything else is refused here, never converted
            mostraRecusaProduto(QStringLiteral("Código de produto inválido: ") + texto, true);
            return;
        }
        // 2
        vTaraBalancim = 0;
        v_erro = false;
        if (codigo != codigoProdutoOld && !o.NUMERO_LOTE.isNull() && o.NUMERO_LOTE.toDouble() != 0) {
            codigoProdutoOld = codigo;
            Edit4->setText(oradb::numberText(o.NUMERO_LOTE.toDouble()));
            Label16->setText(o.DESCRICAO_LOTE);
        }
        // 3
        habilitaPaineisTara(texto);
        CarregaUltimoRecipiente();
        setTaraRecipiente();
        // 4
        if (versaoControleEstoque == 2) {
            const double id = ordemDaTabela(texto);
            if (id > 0) {
                cmbOrdemProducao->setCurrentIndex(cmbOrdemProducao->findData(id));
                if (Contexto.localizaOrdem)
                    if (auto nova = Contexto.localizaOrdem(id)) Contexto.ordem = *nova;
            }
        }
        // 5
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.setText(sqlBuscaProduto(false));
        q.Open();
        const bool achou = q.Locate(QStringLiteral("CODIGO_PRODUTO"), {oradb::Variant(texto)});
        if (!q.IsEmpty() && !achou) {
            mostraRecusaProduto(QStringLiteral("O Produto ") + texto + QStringLiteral(" não está cadastrado como Matéria-Prima na OP ") +
                                    tabela + QStringLiteral("! Verifique!"),
                                true);
            return;
        }
        if (achou) {
            // 6
            Label13->setText(q.FieldByName(QStringLiteral("DESCRICAO")).AsString());
            vFormaMovimentacao = q.FieldByName(QStringLiteral("FORMA_MOVIMENTACAO")).AsString();
            Q_PesoBruto.Close();
            Q_PesoBruto.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(texto);
            Q_PesoBruto.Open();
            PesoMedioProduto = Q_PesoBruto.IsEmpty() ? 0 : Q_PesoBruto.Fields(0).AsFloat();
            const double limite = Q_Parametros.Active() && !Q_Parametros.IsEmpty()
                                      ? Q_Parametros.FieldByName(QStringLiteral("LIMITE_PESO_MINIMO")).AsFloat()
                                      : 0;
            PesoMinimo = limite * PesoMedioProduto / 100;
            PesoMinimoBalanca = PesoMinimo;
            if (!pnlRecipienteIndustrial->isVisibleTo(this)) {
                const double carretilha = q.FieldByName(QStringLiteral("TARA_CARRETILHA")).AsFloat();
                const double gancheira = q.FieldByName(QStringLiteral("TARA_GANCHEIRA")).AsFloat();
                if (NumEdit1->isVisibleTo(this)) {
                    if (carretilha > 0) NumEdit1->setValue(carretilha);
                    else if (tara_fixa) NumEdit1->setValue(ParametroTaraFixa(QStringLiteral("TARA_CARRETILHA")));
                }
                vTaraCarretilha = NumEdit1->value();
                vTaraBalancim = q.FieldByName(QStringLiteral("TARA_BALANCIM")).AsFloat();
                chkBalancimClick();
                if (edtTaraGancheira->isVisibleTo(this)) {
                    if (gancheira > 0) edtTaraGancheira->setValue(gancheira);
                    else if (tara_fixa) edtTaraGancheira->setValue(ParametroTaraFixa(QStringLiteral("TARA_GANCHEIRA")));
                }
                ultimaNumEdit1_ = NumEdit1->value();
                ultimaTaraGancheira_ = edtTaraGancheira->value();
            }
            AtualizaTara();
            const int modo = cxRadioGroup1->ItemIndex();
            if (id_parametro_lote > 0 && (modo == mBalanca || modo == mManual)) SpeedButton10->setEnabled(true);
            if ((modo == mBalanca || modo == mManual) && SpeedButton10->text() == QLatin1String("F1-&Abrir"))
                SpeedButton10Click();
        } else {
            // 7
            SpeedButton10->setEnabled(false);
            if (versaoControleEstoque == 2) {
                if (!erroUSB) {
                    mostraRecusaProduto(QStringLiteral("Este Produto não está cadastrado como Matéria-Prima na OP ") + tabela +
                                            QStringLiteral("! Verifique!"),
                                        false);
                    return;
                }
            } else {
                Recusa(QStringLiteral("Este Produto não pertence à Família ") + o.DESC_FAMILIA +
                           QStringLiteral(" ou não é o produto selecionado na Ordem de Produção!"),
                       20);
                Edit3->setFocus();
                return;
            }
            Label13->setText(QStringLiteral("-"));
        }
        const bool lote = vFormaMovimentacao == QLatin1String("L");
        btnOp->setVisible(lote);
        if (Edit6->isEnabled() && Edit6->isVisible()) Edit6->setFocus();
    }
    // 8
    tara_carretilha_produto = NumEdit1->value();
    tara_gancheira_produto = edtTaraGancheira->value();
    AtualizaGrids();
}

double TF_PesagemDesossaDetalhe::ordemDaTabela(const QString& codigoProduto) {
    const int ci = Q_OrdemProducao.FieldByName(QStringLiteral("CODIGO_PRODUTO")).Index;
    const int ti = Q_OrdemProducao.FieldByName(QStringLiteral("ID_TABELA_PCP")).Index;
    const int oi = Q_OrdemProducao.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).Index;
    for (int r = 0; r < Q_OrdemProducao.rowCount(); ++r)
        if (Q_OrdemProducao.cell(r, ti).toDouble() == Contexto.ordem.ID_TABELA_PCP &&
            Q_OrdemProducao.cell(r, ci).toString() == codigoProduto)
            return Q_OrdemProducao.cell(r, oi).toDouble();
    return 0;
}

void TF_PesagemDesossaDetalhe::SpeedButton1Click() {
    const oradb::Variant v = pesquisaEstacao(this, sqlBuscaProduto(true));
    if (v.isNull()) return;
    Edit3->setText(v.toString());
    const QString texto = Edit3->text().trimmed();
    if (texto == QLatin1String("0") || texto.isEmpty()) return;
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("Select /*PRG #5107*/ p.sequencial_produto, p.descricao, p.codigo_produto, "
                                 "p.apuracao_quantidade_expedida from vorka_ven.produto p"));
    q.SQL.Add(QStringLiteral(" Where p.codigo_produto = :codigo_produto "));
    if (utiliza_rendimento == 1 && Contexto.ordem.ID_FAMILIA > 0)
        q.SQL.Add(QStringLiteral(" and EXISTS (SELECT 1 FROM VORKA_PCP.FAMILIA_MATERIA_PRIMA F WHERE F.ID_FAMILIA = ") +
                  oradb::numberText(Contexto.ordem.ID_FAMILIA) + QStringLiteral(" AND F.CODIGO_MATERIAL = P.CODIGO_MATERIAL)"));
    q.ParamByName(QStringLiteral("codigo_produto")).setAsString(texto);
    q.Open();
    if (!q.IsEmpty()) Label13->setText(q.FieldByName(QStringLiteral("DESCRICAO")).AsString());
    Edit3Exit();
}

void TF_PesagemDesossaDetalhe::Edit4Exit() {
    const QString texto = Edit4->text().trimmed();
    if (versaoControleEstoque != 1 || texto.isEmpty()) return;
    const OrdemPesagem& o = Contexto.ordem;
    double lote = 0;
    if (!numero(texto, lote)) {
        id_parametro_lote = 0;
        SpeedButton10->setEnabled(false);
        Label16->clear();
        Recusa(QStringLiteral("Número de lote inválido: ") + texto, 20);
        return;
    }
    const int modo = cxRadioGroup1->ItemIndex();
    if (utiliza_rendimento == 1) {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.setText(QStringLiteral("select /*PRG #5107*/ p.id_parametro_lote from vorka_pcp.parametro_lote p "));
        q.SQL.Add(QStringLiteral(" where p.codigo_empresa = :codigo_empresa and p.numero_lote = :numero_lote"));
        q.SQL.Add(QStringLiteral(" and exists (select 1 from vorka_pcp.familia_lote f where f.id_parametro_lote = "
                                 "p.id_parametro_lote and f.id_familia = :id_familia)"));
        q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(Contexto.CODIGO_EMPRESA);
        q.ParamByName(QStringLiteral("numero_lote")).setAsFloat(lote);
        q.ParamByName(QStringLiteral("id_familia")).setAsFloat(o.ID_FAMILIA);
        q.Open();
        if (!q.IsEmpty()) {
            id_parametro_lote = q.Fields(0).AsFloat();
            if (modo == mBalanca || modo == mManual) SpeedButton10->setEnabled(true);
        } else {
            id_parametro_lote = 0;
            SpeedButton10->setEnabled(false);
            erro(QStringLiteral("Este Lote não pertence à Família ") + o.DESC_FAMILIA + QStringLiteral("!"));
        }
    } else {
        id_parametro_lote = db::BuscaValor(QStringLiteral("VORKA_PCP.PARAMETRO_LOTE"), QStringLiteral("ID_PARAMETRO_LOTE"),
                                           QStringLiteral("NUMERO_LOTE"),
                                           QStringLiteral("CODIGO_EMPRESA = ") + oradb::numberText(Contexto.CODIGO_EMPRESA),
                                           oradb::Variant(lote))
                                .toDouble();
    }
    Label16->setText(db::BuscaValor(QStringLiteral("VORKA_PCP.PARAMETRO_LOTE"), QStringLiteral("DESCRICAO"),
                                    QStringLiteral("NUMERO_LOTE"),
                                    QStringLiteral("CODIGO_EMPRESA = ") + oradb::numberText(Contexto.CODIGO_EMPRESA),
                                    oradb::Variant(lote))
                         .toString());
}

void TF_PesagemDesossaDetalhe::SpeedButton12Click() {
    Edit4->setFocus();
    QString sql = QStringLiteral(
        "SELECT /*PRG #5107*/ PL.NUMERO_LOTE \"Número Lote\", PL.DESCRICAO \"Descrição\", PL.CODIGO_EMPRESA \"Empresa\", "
        "PL.ORIGEM \"Origem\", PL.OPERACAO \"Operação\" FROM VORKA_PCP.PARAMETRO_LOTE PL "
        "WHERE PL.CODIGO_EMPRESA = :CODIGO_EMPRESA "
        "AND EXISTS (SELECT 1 FROM VORKA_PCP.PARAMETRO_LOTE_USUARIO U WHERE U.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE "
        "AND UPPER(U.USUARIO) = UPPER(TRIM(:USUARIO))) "
        "AND EXISTS (SELECT 1 FROM VORKA_PCP.PARAMETRO_LOTE_ESPECIE E WHERE E.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE "
        "AND E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO)");
    std::vector<std::pair<QString, oradb::Variant>> binds = {
        {QStringLiteral("CODIGO_EMPRESA"), oradb::Variant(Contexto.CODIGO_EMPRESA)},
        {QStringLiteral("USUARIO"), oradb::Variant(Usuario_conectado)},
        {QStringLiteral("ID_ESPECIE_GADO"), oradb::Variant(DBLookupComboBox1->currentData().toDouble())}};
    if (utiliza_rendimento == 1) {
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM VORKA_PCP.FAMILIA_LOTE F WHERE F.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE "
                              "AND F.ID_FAMILIA = :ID_FAMILIA)");
        binds.push_back({QStringLiteral("ID_FAMILIA"), oradb::Variant(Contexto.ordem.ID_FAMILIA)});
    }
    const oradb::Variant v = pesquisaEstacao(this, sql, binds);
    if (v.isNull()) return;
    Edit4->setText(oradb::numberText(v.toDouble()));
    Edit4Exit();
}

void TF_PesagemDesossaDetalhe::SpeedButton13Click() {
    b_Liga->setChecked(false);
    b_LigaOff();
    legendaF1(false);
    Edit4->setFocus();
}

void TF_PesagemDesossaDetalhe::DBLookupComboBox1Exit() {
    if (!DBLookupComboBox1->isEnabled()) return;
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral(" SELECT /*PRG #5107*/ * FROM VORKA_PEC.CLASSIFICACAO_PESAGEM "));
    q.SQL.Add(QStringLiteral("  WHERE ID_ESPECIE_GADO = :ID_ESPECIE_GADO"));
    q.ParamByName(QStringLiteral("ID_ESPECIE_GADO")).setAsFloat(DBLookupComboBox1->currentData().toDouble());
    q.Open();
    if (q.IsEmpty()) {
        Ocupado ocupado(*this);
        informa(QStringLiteral("Não existe faixa cadastrada para a espécie selecionada! Cadastre antes de dar continuidade ao "
                               "processo!"));
        DBLookupComboBox1->setFocus();
    }
}

void TF_PesagemDesossaDetalhe::DBLookupComboBox1CloseUp() {
    if (utiliza_rendimento != 1 || versaoControleEstoque != 1) return;
    Q_Lote.Close();
    Q_Lote.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Contexto.CODIGO_EMPRESA);
    Q_Lote.ParamByName(QStringLiteral("ID_ESPECIE_GADO")).setAsFloat(DBLookupComboBox1->currentData().toDouble());
    Q_Lote.ParamByName(QStringLiteral("ID_PARAMETRO_LOTE")).setAsFloat(id_parametro_lote);
    Q_Lote.ParamByName(QStringLiteral("USUARIO")).setAsString(Usuario_conectado);
    Q_Lote.ParamByName(QStringLiteral("FAMILIA")).setAsFloat(Contexto.ordem.ID_FAMILIA);
    Q_Lote.Open();
    if (!Q_Lote.IsEmpty()) {
        const QString numeroLote = oradb::numberText(Q_Lote.FieldByName(QStringLiteral("NUMERO_LOTE")).AsFloat());
        if (Edit4->text().trimmed() != numeroLote) {
            Edit4->setText(numeroLote);
            Edit4Exit();
        }
    } else {
        Edit4->clear();
        Label16->clear();
    }
}
