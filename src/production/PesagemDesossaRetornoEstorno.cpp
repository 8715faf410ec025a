// Raw-material return reversal dialog.
#include "production/PesagemDesossaRetornoEstorno.h"

#include "db/Rotinas.h"
#include "labels/ImpressaoEtiquetasMensagem.h"
#include "platform/app/Application.h"
#include "platform/format/Format.h"
#include "production/PesagemDesossaRetorno.h"
#include "production/RetornoRegras.h"
#include "ui/base/Mensagem.h"

#include <QFormLayout>
#include <QHBoxLayout>

TF_PesagemDesossaRetornoEstorno::TF_PesagemDesossaRetornoEstorno(TF_PesagemDesossaRetorno* retorno, QWidget* owner)
    : TFilter5(owner), retorno_(retorno) {
    setObjectName(QStringLiteral("F_PesagemDesossaRetornoEstorno"));
    setWindowTitle(QStringLiteral("Estorno Pesagem"));
    SpeedButton2->setText(QStringLiteral("<F5> &OK"));
    SpeedButton1->setText(QStringLiteral("<F4> &Cancel"));
    auto radio = [this](QRadioButton*& r, const char* nome, const QString& texto, QWidget* pai) {
        r = new QRadioButton(texto, pai);
        r->setObjectName(QString::fromLatin1(nome));
    };
    auto* forma = new QGroupBox(QStringLiteral("Forma de Entrada"), ClientArea);
    auto* escolha = new QGroupBox(ClientArea);
    radio(rdbEntradaLeitor, "rdbEntradaLeitor", QStringLiteral("Leitor"), forma);
    radio(rdbEntradaManual, "rdbEntradaManual", QStringLiteral("Manual"), forma);
    radio(rdbUltimaPesagem, "rdbUltimaPesagem", QStringLiteral("<F2> Última Pesagem"), escolha);
    radio(rdbEtiqueta, "rdbEtiqueta", QStringLiteral("<F3> Etiqueta"), escolha);
    auto* lf = new QHBoxLayout(forma);
    lf->addWidget(rdbEntradaLeitor);
    lf->addWidget(rdbEntradaManual);
    auto* le = new QHBoxLayout(escolha);
    le->addWidget(rdbUltimaPesagem);
    le->addWidget(rdbEtiqueta);
    edtEtiqueta = new QLineEdit(ClientArea);
    edtEtiqueta->setObjectName(QStringLiteral("edtEtiqueta"));
    btnPesquisar = new QToolButton(ClientArea);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    btnConfigurar = new QToolButton(ClientArea);
    btnConfigurar->setObjectName(QStringLiteral("btnConfigurar"));
    btnConfigurar->setText(QStringLiteral("<F8> Con&figurar"));
    auto* detalhes = new QGroupBox(QStringLiteral("Detalhes da Etiqueta"), ClientArea);
    auto* fd = new QFormLayout(detalhes);
    auto lbl = [&](QLabel*& l, const char* nome, const char* caption) {
        l = new QLabel(detalhes);
        l->setObjectName(QString::fromLatin1(nome));
        fd->addRow(QString::fromUtf8(caption), l);
    };
    lbl(lblDescricaoProduto, "lblDescricaoProduto", "Produto:");
    lbl(lblDataProducao, "lblDataProducao", "Data Produção:");
    lbl(lblDataValidade, "lblDataValidade", "Data Validade:");
    lbl(lblPecas, "lblPecas", "Peças Etiqueta:");
    lbl(lblPeso, "lblPeso", "Peso Etiqueta:");
    auto* linhaEtq = new QHBoxLayout;
    linhaEtq->addWidget(edtEtiqueta);
    linhaEtq->addWidget(btnPesquisar);
    ClientLayout->addWidget(forma);
    ClientLayout->addWidget(escolha);
    ClientLayout->addLayout(linhaEtq);
    ClientLayout->addWidget(detalhes);
    ClientLayout->addWidget(btnConfigurar);

    platform::connect(rdbEntradaLeitor, &QRadioButton::clicked, this, [this] { rdbEntradaLeitorClick(); });
    platform::connect(rdbEntradaManual, &QRadioButton::clicked, this, [this] { rdbEntradaManualClick(); });
    platform::connect(rdbUltimaPesagem, &QRadioButton::clicked, this, [this] { rdbUltimaPesagemClick(); });
    platform::connect(rdbEtiqueta, &QRadioButton::clicked, this, [this] { rdbEtiquetaClick(); });
    platform::connect(edtEtiqueta, &QLineEdit::editingFinished, this, [this] { edtEtiquetaExit(); });
    platform::connect(btnPesquisar, &QToolButton::clicked, this, [this] { edtEtiquetaExit(); });

    Q_DadosEtiqueta.setDatabaseName(db::kDataBase);
    Q_DadosEtiqueta.SQL.setText(QStringLiteral(
        "SELECT E.ID_ENTRADA_DESOSSA_RETORNO, E.ID_ORDEM_PRODUCAO, E.PESO_RETORNO, E.QTDE_PECAS_RETORNO,\n"
        "       E.ID_LOTE_ENTRADA_RETORNO, SUBSTR(PR.CODIGO_PRODUTO || ' - ' || PR.DESCRICAO, 1, 250) DESCRICAO_PRODUTO,\n"
        "       LE.NUMERO_CAIXA, LE.PESO, LE.DATA_PRODUCAO, LE.DATA_VALIDADE, LE.QUANTIDADE, LE.EXPEDIDO, LE.CANCELADO\n"
        "  FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO E, VORKA_PCP.LOTE_ENTRADA LE, VORKA_VEN.PRODUTO PR\n"
        " WHERE LE.ID_LOTE_ENTRADA = E.ID_LOTE_ENTRADA_RETORNO\n"
        "   AND PR.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO\n"
        "   AND E.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO\n"
        " ORDER BY E.ID_ENTRADA_DESOSSA_RETORNO DESC"));

    F_ImpressaoEtiquetasMensagem = new TF_ImpressaoEtiquetasMensagem(this);
}

void TF_PesagemDesossaRetornoEstorno::showEvent(QShowEvent* e) {
    TFilter5::showEvent(e);
    platform::guard(this, [this] { FormShow(); });
}

void TF_PesagemDesossaRetornoEstorno::FormShow() {
    const QString tipo = retorno_ ? retorno_->parametroPeriferico.TipoLeitor : QString();
    if (tipo != QLatin1String("L")) {
        rdbEntradaLeitor->setEnabled(true);
        rdbEntradaLeitor->setFocus();
        rdbEntradaLeitor->setChecked(true);
        rdbEntradaLeitorClick();
    } else {
        rdbEntradaLeitor->setEnabled(false);
        rdbEntradaManual->setFocus();
        rdbEntradaManual->setChecked(true);
        rdbEntradaManualClick();
    }
    CodBarra.clear();
}

void TF_PesagemDesossaRetornoEstorno::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    switch (Key) {
    case Qt::Key_F2: rdbUltimaPesagem->setChecked(true); rdbUltimaPesagemClick(); break;
    case Qt::Key_F3: rdbEtiqueta->setChecked(true); rdbEtiquetaClick(); break;
    case Qt::Key_F5: SpeedButton2Click(); break;
    case Qt::Key_F4: SpeedButton1Click(); break;
    case Qt::Key_F8: btnConfigurarClick(); break;
    default: TFilter5::FormKeyDown(Key, Shift); return;
    }
    Key = 0;
}

void TF_PesagemDesossaRetornoEstorno::rdbEntradaLeitorClick() {
    edtEtiqueta->clear();
    edtEtiqueta->setReadOnly(true);
    SpeedButton2->setEnabled(false);
    rdbUltimaPesagem->setEnabled(false);
    rdbEtiqueta->setEnabled(false);
    rdbUltimaPesagemClick();
}

void TF_PesagemDesossaRetornoEstorno::rdbEntradaManualClick() {
    edtEtiqueta->setReadOnly(false);
    SpeedButton2->setEnabled(false);
    rdbUltimaPesagem->setEnabled(true);
    rdbEtiqueta->setEnabled(true);
    rdbUltimaPesagem->setChecked(true);
    rdbUltimaPesagemClick();
}

void TF_PesagemDesossaRetornoEstorno::rdbUltimaPesagemClick() {
    edtEtiqueta->setReadOnly(true);
    btnPesquisar->setEnabled(false);
    edtEtiqueta->setText(LocalizarRetorno(QString()));
}

void TF_PesagemDesossaRetornoEstorno::rdbEtiquetaClick() {
    edtEtiqueta->clear();
    edtEtiquetaExit();
    Q_DadosEtiqueta.Close();
    mostraDetalhes();
    const bool manual = rdbEntradaManual->isChecked();
    edtEtiqueta->setReadOnly(!manual);
    btnPesquisar->setEnabled(manual);
    edtEtiqueta->setFocus();
}

void TF_PesagemDesossaRetornoEstorno::ComDataPacketLeitorPacket(const QString& str) {
    CodBarra = str.trimmed();
    if (CodBarra.isEmpty()) return;
    ProcessarCodigoLido();
    focusNextChild();
}

void TF_PesagemDesossaRetornoEstorno::ProcessarCodigoLido() {
    edtEtiqueta->setText(CodBarra.trimmed());
    edtEtiquetaExit();
}

void TF_PesagemDesossaRetornoEstorno::edtEtiquetaExit() {
    QString texto = edtEtiqueta->text().trimmed();
    if (texto.isEmpty()) return;
    if (texto != QLatin1String("PA") && rdbEntradaManual->isChecked() && texto.size() < 16 && retorno_) {
        retorno_->LocalizaParametros(double(texto.size()), QStringLiteral("NUMERO_CAIXA"));
        auto& q = retorno_->Q_ParametoCodigoBarras;
        const int digitos = q.IsEmpty() ? 0 : int(q.FieldByName(QStringLiteral("QTD_DIGITOS")).AsInteger());
        texto = retorno::CompletaEtiqueta(texto, digitos);
        edtEtiqueta->setText(texto);
    }
    LocalizarRetorno(edtEtiqueta->text());
}

void TF_PesagemDesossaRetornoEstorno::mensagemEtiqueta(const QString& texto) {
    F_ImpressaoEtiquetasMensagem->Panel1->setCaption(texto);
    F_ImpressaoEtiquetasMensagem->SpeedButton2->hide();
    F_ImpressaoEtiquetasMensagem->SpeedButton3->hide();
    F_ImpressaoEtiquetasMensagem->SpeedButton1->show();
    F_ImpressaoEtiquetasMensagem->ShowModal();
}

void TF_PesagemDesossaRetornoEstorno::mensagemPainel(const QString& texto) {
    TF_Mensagem m(this);
    m.Panel1->setCaption(texto);
    m.Panel1->setFontSize(20);
    m.SpeedButton2->hide();
    m.SpeedButton3->hide();
    m.SpeedButton1->show();
    m.ShowModal();
}

void TF_PesagemDesossaRetornoEstorno::mostraDetalhes() {
    const bool ativo = Q_DadosEtiqueta.Active() && !Q_DadosEtiqueta.IsEmpty();
    auto campo = [&](const char* n) { return Q_DadosEtiqueta.FieldByName(QString::fromLatin1(n)); };
    lblDescricaoProduto->setText(ativo ? campo("DESCRICAO_PRODUTO").AsString() : QString());
    lblDataProducao->setText(ativo ? platform::DateToStr(campo("DATA_PRODUCAO").AsDateTime()) : QString());
    lblDataValidade->setText(ativo ? platform::DateToStr(campo("DATA_VALIDADE").AsDateTime()) : QString());
    lblPecas->setText(ativo ? retorno::Formata(QStringLiteral("##,###,##0"), campo("QTDE_PECAS_RETORNO").AsFloat()) : QString());
    lblPeso->setText(ativo ? retorno::Formata(QStringLiteral("##,###,##0.000"), campo("PESO_RETORNO").AsFloat()) : QString());
}

QString TF_PesagemDesossaRetornoEstorno::LocalizarRetorno(const QString& texto) {
    static const QString inexistente = QStringLiteral("Número de Etiqueta inexistente ou não foi lida na Conferência de Abate !");
    Q_DadosEtiqueta.Close();
    Q_DadosEtiqueta.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(retorno_ ? retorno_->Contexto.ordem.ID_ORDEM_PRODUCAO : 0);
    Q_DadosEtiqueta.Open();
    Q_DadosEtiqueta.First();
    QString resultado;
    if (Q_DadosEtiqueta.IsEmpty()) {
        mostraDetalhes();
        mensagemEtiqueta(inexistente);
        SpeedButton2->setEnabled(false);
        return {};
    }
    SpeedButton2->setEnabled(true);
    if (texto.isEmpty()) {
        resultado = Q_DadosEtiqueta.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsString();
    } else if (Q_DadosEtiqueta.Locate(QStringLiteral("NUMERO_CAIXA"), {oradb::Variant(texto)})) {
        resultado = texto;
    } else {
        mostraDetalhes();
        mensagemEtiqueta(inexistente);
        SpeedButton2->setEnabled(false);
        return {};
    }
    mostraDetalhes();
    return resultado;
}

void TF_PesagemDesossaRetornoEstorno::SpeedButton2Click() {
    if (!retorno_) return;
    retorno_->Estorno = true;
    retorno_->Pesando = false;
    bool falhou = false;
    try {
        const QString texto = edtEtiqueta->text().trimmed();
        if (texto.isEmpty()) {
            mensagemPainel(QStringLiteral("Operação não permitida! Etiqueta não informada!"));
        } else if (!LocalizarRetorno(texto).isEmpty()) {
            auto campo = [&](const char* n) { return Q_DadosEtiqueta.FieldByName(QString::fromLatin1(n)); };
            if (campo("EXPEDIDO").AsInteger() == 1) {
                mensagemPainel(QStringLiteral("Operação não permitida! Esta Etiqueta já foi baixada no estoque!"));
            } else if (campo("CANCELADO").AsInteger() == 1) {
                mensagemPainel(QStringLiteral("Operação não permitida! Esta Etiqueta foi Cancelada ou Utilizada na Entada Desossa!"));
            } else {
                oradb::Query q;
                q.setDatabaseName(QStringLiteral("data_base"));
                // The box is checked again inside the block (another station may have used it
                // meanwhile); the session's company is put back whatever happens.
                q.SQL.assign({
                    QStringLiteral(" declare"),
                    QStringLiteral("   v_empresa number;"),
                    QStringLiteral("   v_livre number;"),
                    QStringLiteral(" begin "),
                    QStringLiteral("   v_empresa := vorka.pkg_vorka.get_empresa;"),
                    QStringLiteral("   vorka.pkg_vorka.Set_Empresa(:codigo_empresa);"),
                    QStringLiteral("   select count(*) into v_livre from vorka_pcp.lote_entrada e"),
                    QStringLiteral("    where e.id_lote_entrada = :id_lote_entrada and nvl(e.expedido, 0) = 0 and nvl(e.cancelado, 0) = 0;"),
                    QStringLiteral("   if v_livre = 0 then"),
                    QStringLiteral("     vorka.pkg_vorka.Set_Empresa(v_empresa);"),
                    QStringLiteral("     raise_application_error(-20001, 'Operação não permitida! Esta Etiqueta já foi baixada ou utilizada!');"),
                    QStringLiteral("   end if;"),
                    QStringLiteral("   delete from vorka_pec.entrada_desossa_retorno c "),
                    QStringLiteral("    where c.id_entrada_desossa_retorno = :id_entrada_desossa_retorno; "),
                    QStringLiteral("   delete from vorka_pcp.lote_entrada e "),
                    QStringLiteral("    where e.id_lote_entrada = :id_lote_entrada; "),
                    QStringLiteral("   vorka.pkg_vorka.Set_Empresa(v_empresa);"),
                    QStringLiteral(" end; "),
                });
                q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(retorno_->Contexto.CODIGO_EMPRESA);
                q.ParamByName(QStringLiteral("id_entrada_desossa_retorno")).setAsFloat(campo("ID_ENTRADA_DESOSSA_RETORNO").AsFloat());
                q.ParamByName(QStringLiteral("id_lote_entrada")).setAsFloat(campo("ID_LOTE_ENTRADA_RETORNO").AsFloat());
                try {
                    q.ExecSQL();
                } catch (...) {
                    falhou = true;
                    throw;
                }
                mensagemPainel(QStringLiteral("Estorno realizado com sucesso!"));
                retorno_->Atualiza_Grids();
            }
        }
    } catch (...) {
        retorno_->Estorno = false;
        retorno_->Pesando = true;
        throw;
    }
    retorno_->Estorno = false;
    retorno_->Pesando = true;
    if (!falhou) setModalResult(platform::mrOk);
}
