// Tare: trolley, hook rack, industrial container with rods, and beam.
#include "db/Rotinas.h"
#include "platform/ui/Modal.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Modos.h"
#include "ui/base/Mensagem.h"

using namespace station;

namespace {

void informa(const QString& texto) {
    platform::MessageBox(texto, QStringLiteral("Informação"), platform::MsgIcon::Information);
}

// The company's fixed tares.
void abreTaraFixa(oradb::Query& q, double empresa) {
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral(" SELECT /*PRG #5107*/ TARA_FIXA_DESOSSA, TARA_CARRETILHA, TARA_GANCHEIRA    FROM "
                                 "VORKA_PCP.Parametros   WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    q.Open();
}

}  // namespace

double TF_PesagemDesossaDetalhe::TaraTotal() const {
    const double gancheira = edtTaraGancheira->value();
    const double balancim = chkBalancim->isChecked() ? edtTaraBalancim->value() : 0;
    return station::TaraTotal(NumEdit1->value(), gancheira, vTaraTotalRecipiente, balancim);
}

void TF_PesagemDesossaDetalhe::AtualizaTara() {
    const double t = TaraTotal();
    Label19->setText(QStringLiteral("-") + Kg3(t));
    bool ok = false;
    const double bruto = Label8->text().toDouble(&ok);
    Label22->setText(Kg3(Quilos(Gramas(ok ? bruto : 0) - Gramas(t))));
}

double TF_PesagemDesossaDetalhe::ParametroTaraFixa(const QString& coluna) {
    try {
        oradb::Query q;
        abreTaraFixa(q, Contexto.CODIGO_EMPRESA);
        if (q.IsEmpty()) return 0;
        return q.FieldByName(coluna).AsFloat();
    } catch (const std::exception&) {
        return 0;
    }
}

void TF_PesagemDesossaDetalhe::CarregaTaraFixa() {
    if (pnlRecipienteIndustrial->isVisibleTo(this)) {
        tara_carretilha_produto = 0;
        tara_gancheira_produto = 0;
        return;
    }
    tara_fixa = false;
    oradb::Query q;
    abreTaraFixa(q, Contexto.CODIGO_EMPRESA);
    if (!q.IsEmpty() && q.FieldByName(QStringLiteral("TARA_FIXA_DESOSSA")).AsInteger() == 1) {
        NumEdit1->setValue(q.FieldByName(QStringLiteral("TARA_CARRETILHA")).AsFloat());
        edtTaraGancheira->setValue(q.FieldByName(QStringLiteral("TARA_GANCHEIRA")).AsFloat());
        tara_fixa = true;
        NumEdit1->setEnabled(false);
        edtTaraGancheira->setEnabled(false);
    } else {
        NumEdit1->setEnabled(true);
        edtTaraGancheira->setEnabled(true);
    }
    ultimaNumEdit1_ = NumEdit1->value();
    ultimaTaraGancheira_ = edtTaraGancheira->value();
    tara_carretilha_produto = NumEdit1->value();
    tara_gancheira_produto = edtTaraGancheira->value();
}

void TF_PesagemDesossaDetalhe::habilitaPaineisTara(const QString& codigoProduto) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("Select  p.utiliza_recipiente_industrial , p.tara_vara from vorka_ven.produto p"));
    q.SQL.Add(QStringLiteral(" where p.codigo_produto = :codigo_produto"));
    q.ParamByName(QStringLiteral("codigo_produto")).setAsString(codigoProduto);
    q.Open();
    const bool recipiente = !q.IsEmpty() && q.FieldByName(QStringLiteral("UTILIZA_RECIPIENTE_INDUSTRIAL")).AsInteger() == 1 &&
                            cxRadioGroup1->ItemIndex() != mLeitor;
    if (!recipiente) {
        pnlRecipienteIndustrial->hide();
        pnlTaraGancheira->show();
        vtaraVara = 0;
        if (vTaraTotalRecipiente != 0) {
            vTaraTotalRecipiente = 0;
            vTaraTotalVara = 0;
        }
        return;
    }
    pnlTaraGancheira->hide();
    pnlRecipienteIndustrial->show();
    const double atual = cmbRecipienteIndustrial->currentData().toDouble();
    Q_RecipienteIndustrial.Close();
    Q_RecipienteIndustrial.Open();
    cmbRecipienteIndustrial->clear();
    for (int r = 0; r < Q_RecipienteIndustrial.rowCount(); ++r)
        cmbRecipienteIndustrial->addItem(
            Q_RecipienteIndustrial.cell(r, Q_RecipienteIndustrial.FieldByName(QStringLiteral("DESCRICAO")).Index).toString(),
            Q_RecipienteIndustrial.cell(r, Q_RecipienteIndustrial.FieldByName(QStringLiteral("CODIGO")).Index).toDouble());
    const int i = cmbRecipienteIndustrial->findData(atual);
    if (i >= 0) cmbRecipienteIndustrial->setCurrentIndex(i);
    vtaraVara = q.FieldByName(QStringLiteral("TARA_VARA")).AsFloat();
    setTaraRecipiente();
}

void TF_PesagemDesossaDetalhe::setTaraRecipiente() {
    double c = 0;
    const bool aberto = Q_RecipienteIndustrial.Active() && pnlRecipienteIndustrial->isVisibleTo(this) &&
                        cmbRecipienteIndustrial->currentIndex() >= 0;
    if (aberto) {
        if (Q_RecipienteIndustrial.Locate(QStringLiteral("CODIGO"), {oradb::Variant(cmbRecipienteIndustrial->currentData().toDouble())}))
            c = Q_RecipienteIndustrial.FieldByName(QStringLiteral("PESO")).AsFloat();
        vTaraTotalVara = Quilos((long long)edtVaras->value() * Gramas(vtaraVara));
        vTaraTotalRecipiente = TaraRecipiente(c, edtVaras->value(), vtaraVara);
        NumEdit1->setValue(0);
        edtTaraGancheira->setValue(0);
    } else {
        vTaraTotalRecipiente = 0;
        vTaraTotalVara = 0;
        edtVaras->setValue(0);
    }
    lblTaraCarrinho->setText(Kg3(c));
    lblTaraVara->setText(Kg3(vTaraTotalVara));
    lblTaraTotalRecipiente->setText(Kg3(Quilos(Gramas(c) + Gramas(vTaraTotalVara))));
    Label19->setText(QStringLiteral("-") + Kg3(Quilos(Gramas(c) + Gramas(vTaraTotalVara))));
}

void TF_PesagemDesossaDetalhe::CarregaUltimoRecipiente() {
    if (!pnlRecipienteIndustrial->isVisibleTo(this)) return;
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral(
        "SELECT /*PRG #5107*/ PD.ID_RECIPIENTE_INDUSTRIAL, PD.QTDE_VARA, RI.CODIGO "
        "  FROM VORKA_PEC.PESAGEM_DESOSSA PD, VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.TABELA_PCP T, VORKA_VEN.PRODUTO P,"
        "       VORKA_PCP.RECIPIENTE_INDUSTRIAL RI"
        " WHERE PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO AND O.ID_TABELA_PCP = T.ID_TABELA_PCP"
        "   AND PD.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND PD.ID_RECIPIENTE_INDUSTRIAL = RI.ID_RECIPIENTE_INDUSTRIAL(+)"
        "   AND T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO"
        "   AND TRUNC(PD.DATA_MOVIMENTO) >= TRUNC(SYSDATE)"
        " ORDER BY PD.ID_PESAGEM_DESOSSA DESC"));
    q.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(Contexto.ID_LINHA_PRODUCAO);
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(Edit3->text().trimmed());
    q.Open();
    if (!q.IsEmpty() && !q.FieldByName(QStringLiteral("ID_RECIPIENTE_INDUSTRIAL")).IsNull()) {
        edtVaras->setValue(q.FieldByName(QStringLiteral("QTDE_VARA")).AsInteger());
        const int i = cmbRecipienteIndustrial->findData(q.FieldByName(QStringLiteral("CODIGO")).AsFloat());
        if (i >= 0) cmbRecipienteIndustrial->setCurrentIndex(i);
    }
}

bool TF_PesagemDesossaDetalhe::recusaTaraNegativa(QDoubleSpinBox* campo, double ultima, const QString& mensagem) {
    if (campo->value() >= 0) return false;
    // the refused value never stays in the field: the last valid one comes back
    campo->setValue(ultima);
    Recusa(mensagem, 20);
    if (campo->isEnabled() && campo->isVisible()) campo->setFocus();
    return true;
}

void TF_PesagemDesossaDetalhe::NumEdit1Exit() {
    if (recusaTaraNegativa(NumEdit1, ultimaNumEdit1_, QStringLiteral("Valor da tara carretilha não pode ser menor que zero!")))
        return;
    ultimaNumEdit1_ = NumEdit1->value();
    if (DBLookupComboBox1->isEnabled() && Edit3->isVisible()) Edit3->setFocus();
    AtualizaTara();
}

void TF_PesagemDesossaDetalhe::edtTaraGancheiraExit() {
    if (recusaTaraNegativa(edtTaraGancheira, ultimaTaraGancheira_,
                           QStringLiteral("Valor da tara gancheira não pode ser menor que zero!")))
        return;
    ultimaTaraGancheira_ = edtTaraGancheira->value();
    if (!pnlRecipienteIndustrial->isVisibleTo(this)) Label19->setText(QStringLiteral("-") + Kg3(TaraTotal()));
    bool ok = false;
    const double bruto = Label8->text().toDouble(&ok);
    const double liquido = Quilos(Gramas(ok ? bruto : 0) - Gramas(TaraTotal()));
    Label22->setText(QStringLiteral("%1").arg(liquido, 8, 'f', 3, QLatin1Char('0')));
    Edit2->setText(Kg3(liquido));
}

void TF_PesagemDesossaDetalhe::cbGancheiraClick() {
    if (alterandoGancheira) return;
    const bool marcada = cbGancheira->isChecked();
    edtTaraGancheira->setVisible(marcada);
    lblTaraGancho->setVisible(marcada);
    // checked: the hook-rack tare stays as F8 set it (the trolley is already in the total)
    if (!marcada) edtTaraGancheira->setValue(0);
    alterandoGancheira = true;
    if (leituraRastreabilidadeAberta) {
        Ocupado ocupado(*this);
        MostraMensagem(QStringLiteral("Está iniciado a leitura de Etiquetas da Rastreabilidade!") + QLatin1Char('\n') +
                           QStringLiteral("Termine esse processo para poder alterar a gancheira!"),
                       25);
        cbGancheira->setChecked(!marcada);
        edtTaraGancheira->setVisible(!marcada);
        lblTaraGancho->setVisible(!marcada);
        if (marcada) edtTaraGancheira->setValue(0);
    } else {
        SpinGancheira->setEnabled(marcada);
        if (!marcada) SpinGancheira->setValue(1);
    }
    alterandoGancheira = false;
    Label19->setText(QStringLiteral("-") + Kg3(TaraTotal()));
    Label22->setText(QStringLiteral("-") + Kg3(TaraTotal()));
}

void TF_PesagemDesossaDetalhe::SpeedButton4Click(bool peloOperador) {
    b_Liga->setChecked(false);
    b_LigaOff();
    legendaF1(false);
    if (cbGancheira->isChecked()) {
        cbGancheira->setChecked(false);
    } else {
        if (Panel3->isVisibleTo(this) && SpinGancheira->isEnabled()) SpinGancheira->setFocus();
        lblTaraGancho->hide();
        cbGancheira->setChecked(true);
        taraGancheiraMarcada(peloOperador);
    }
    cbGancheiraClick();
    edtTaraGancheiraExit();
}

// The hook rack just checked takes the product's hook-rack tare, else the company's fixed one
// (asked by the operator), else 0; the beam field takes the product's beam tare.
void TF_PesagemDesossaDetalhe::taraGancheiraMarcada(bool peloOperador) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("Select /*PRG #5107*/ p.tara_gancheira, p.tara_balancim from vorka_ven.produto p "));
    q.SQL.Add(QStringLiteral(" where p.codigo_produto = :codigo_produto"));
    q.ParamByName(QStringLiteral("codigo_produto")).setAsString(Edit3->text().trimmed());
    q.Open();
    const double produto = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("TARA_GANCHEIRA")).AsFloat();
    if (produto > 0) {
        edtTaraGancheira->setValue(produto);
        informa(QStringLiteral("A tara da Gancheira foi fixada nos parâmetros com o valor atual de acordo com o produto informado!"));
    } else if (tara_fixa && peloOperador) {
        edtTaraGancheira->setValue(ParametroTaraFixa(QStringLiteral("TARA_GANCHEIRA")));
        informa(QStringLiteral("A tara da Gancheira foi fixada nos parâmetros com o valor atual!"));
    } else {
        edtTaraGancheira->setValue(0);
    }
    edtTaraBalancim->setValue(q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("TARA_BALANCIM")).AsFloat());
}

void TF_PesagemDesossaDetalhe::SpeedButton2Click(bool peloOperador) {
    b_Liga->setChecked(false);
    b_LigaOff();
    legendaF1(false);
    if (pnlRecipienteIndustrial->isVisibleTo(this)) {
        cmbRecipienteIndustrial->setFocus();
    } else if (tara_fixa && peloOperador) {
        informa(QStringLiteral("A tara da Carretilha foi fixada nos parâmetros com o valor atual!"));
    } else {
        NumEdit1->setFocus();
    }
}

void TF_PesagemDesossaDetalhe::chkBalancimClick() {
    if (chkBalancim->isChecked()) {
        edtTaraBalancim->show();
        if (Edit3->text().trimmed().isEmpty()) {
            Recusa(QStringLiteral("É Necessário informar o produto!"), 18);
            chkBalancim->setChecked(false);
        } else if (vTaraBalancim > 0) {
            edtTaraBalancim->setValue(vTaraBalancim);
        } else {
            Recusa(QStringLiteral("Produto não possui tara balancim cadastrada!"), 18);
            chkBalancim->setChecked(false);
        }
    }
    if (!chkBalancim->isChecked()) {
        edtTaraBalancim->setValue(0);
        edtTaraBalancim->hide();
    }
    Label19->setText(QStringLiteral("-") + Kg3(TaraTotal()));
    Label22->setText(QStringLiteral("-") + Kg3(TaraTotal()));
}

void TF_PesagemDesossaDetalhe::cmbRecipienteIndustrialCloseUp() { setTaraRecipiente(); }
void TF_PesagemDesossaDetalhe::edtVarasExit() { setTaraRecipiente(); }
