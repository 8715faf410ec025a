// Hook-rack label list of the weighing station.
#include "production/station/LeituraEtiqueta.h"

#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/format/Format.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Modos.h"
#include "ui/base/Mensagem.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>

// Codes typed or scanned into the manual field go from edtCodBarManualExit to the station, and a
// code counts as accepted when qEtq has more rows on return. Rows enter through IncluiEtiqueta,
// whose post fires the hook that redraws the three counters. qtd_registros is the target: OK is
// refused while fewer rows exist, and closing is refused while the modal result is still mrNone.
// Deletion is deferred, so LiberaLeituraEtiqueta detaches the form from the global pointer and the
// station's open flag ahead of the destructor.
TF_PesagemDesossaLeituraEtiqueta* F_PesagemDesossaLeituraEtiqueta = nullptr;

namespace {

// A query of constants that returns no row: the list's columns, filled by the station.
const char* const kSqlEtq = R"(SELECT 0 ID_REGISTRO_ABATE, 0 ID_ETIQUETA, 0 ID_ESPECIE, 0 ID_TIPIFICACAO, 0 ID_QUALIDADE,
       RPAD(' ', 40) CODBAR_ETIQUETA, 0 BANDA, 0 TIPO_PECA, 0 ID_CARCACA_PESAGEM, 0 ID_ENDERECO_ALMOXARIFADO,
       0 SEQUENCIAL_PRODUTO, 0 ID_ORDEM_PRODUCAO
  FROM DUAL
 WHERE 1 = 2)";

QLabel* contador(QWidget* pai, QGridLayout* grade, int coluna, const char* nome, const char* legenda) {
    auto* l = new QLabel(QString::fromUtf8(legenda), pai);
    auto* v = new QLabel(QStringLiteral("000"), pai);
    v->setObjectName(QString::fromLatin1(nome));
    QFont f = v->font();
    f.setPointSize(20);
    f.setBold(true);
    v->setFont(f);
    v->setAlignment(Qt::AlignCenter);
    grade->addWidget(l, 0, coluna, Qt::AlignCenter);
    grade->addWidget(v, 1, coluna);
    return v;
}

}  // namespace

TF_PesagemDesossaLeituraEtiqueta::TF_PesagemDesossaLeituraEtiqueta(TF_PesagemDesossaDetalhe* estacao)
    : TFilter5(estacao), estacao_(estacao) {
    setObjectName(QStringLiteral("F_PesagemDesossaLeituraEtiqueta"));
    setWindowTitle(QStringLiteral("Etiquetas Lidas"));
    setModal(false);

    auto* manual = new QHBoxLayout;
    auto* legenda = new QLabel(QStringLiteral("Etiqueta Manual"), ClientArea);
    edtCodBarManual = new QLineEdit(ClientArea);
    edtCodBarManual->setObjectName(QStringLiteral("edtCodBarManual"));
    edtCodBarManual->setMaxLength(40);
    edtCodBarManual->setEnabled(false);
    // upper case as typed
    platform::connect(edtCodBarManual, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int pos = edtCodBarManual->cursorPosition();
            // setText does not emit textEdited, so this handler does not run again for its own
            // change. It does move the cursor to the end, hence the position saved before and put
            // back after.
            edtCodBarManual->setText(t.toUpper());
            edtCodBarManual->setCursorPosition(pos);
        }
    });
    cbCodBarManual = new QCheckBox(QStringLiteral("F12 - Manual "), ClientArea);
    cbCodBarManual->setObjectName(QStringLiteral("cbCodBarManual"));
    manual->addWidget(legenda);
    manual->addWidget(edtCodBarManual, 1);
    manual->addWidget(cbCodBarManual);
    ClientLayout->addLayout(manual);

    qEtq.setObjectName(QStringLiteral("qEtq"));
    qEtq.setDatabaseName(db::kDataBase);
    qEtq.SQL.setText(QString::fromUtf8(kSqlEtq));
    // Rows are held in the query's cache, and the insert, modify and delete statements are all the
    // same select, so none of them names a table to write to.
    qEtq.CachedUpdates = true;
    qEtq.InsertSQL = QStringList{QStringLiteral("select 1 from dual")};
    qEtq.ModifySQL = qEtq.InsertSQL;
    qEtq.DeleteSQL = qEtq.InsertSQL;
    qEtq.AfterPost = [this](oradb::Query&) { qEtqAfterPost(); };

    cxGrid1 = new platform::grid::DBGrid(ClientArea, QStringLiteral("cxGrid1"));
    cxGrid1->addColumn({QStringLiteral("cxGrid1DBTableView1ID_ETIQUETA"), QStringLiteral("ID_ETIQUETA"), QStringLiteral("Ordem")});
    platform::grid::Column codigo{QStringLiteral("cxGrid1DBTableView1CODBAR_ETIQUETA"), QStringLiteral("CODBAR_ETIQUETA"),
                                  QStringLiteral("Código de Barras")};
    codigo.width = 260;
    cxGrid1->addColumn(codigo);
    cxGrid1->setQuery(&qEtq);
    ClientLayout->addWidget(cxGrid1, 1);

    auto* resumo = new QWidget(ClientArea);
    resumo->setObjectName(QStringLiteral("pnlResumo"));
    auto* grade = new QGridLayout(resumo);
    lblLidas = contador(resumo, grade, 0, "lblLidas", "Lidas");
    lblGancheira = contador(resumo, grade, 1, "lblGancheira", "Gancheira");
    lblRestantes = contador(resumo, grade, 2, "lblRestantes", "Restantes");
    ClientLayout->addWidget(resumo);

    platform::connect(edtCodBarManual, &QLineEdit::editingFinished, this, [this] { edtCodBarManualExit(); });
    platform::connect(cbCodBarManual, &QCheckBox::clicked, this, [this] { cbCodBarManualClick(); });
    resize(420, 360);
    // Must come last: it opens qEtq and writes to the three counter labels, which have to exist by
    // then.
    FormCreate();
}

TF_PesagemDesossaLeituraEtiqueta::~TF_PesagemDesossaLeituraEtiqueta() {
    // A deferred deletion can run after the global was cleared or given to a newer list, so it is
    // reset just when it still points here.
    if (F_PesagemDesossaLeituraEtiqueta == this) F_PesagemDesossaLeituraEtiqueta = nullptr;
    if (estacao_) estacao_->leituraRastreabilidadeAberta = false;
}

void LiberaLeituraEtiqueta() {
    TF_PesagemDesossaLeituraEtiqueta* f = F_PesagemDesossaLeituraEtiqueta;
    if (!f) return;
    // Cleared before the form is hidden, so a second call made before the event loop deletes it
    // returns at the check above.
    F_PesagemDesossaLeituraEtiqueta = nullptr;
    if (TF_PesagemDesossaDetalhe* e = f->Estacao()) e->leituraRastreabilidadeAberta = false;
    f->hide();
    f->deleteLater();
}

void TF_PesagemDesossaLeituraEtiqueta::FormCreate() {
    qtd_registros = 0;
    setModalResult(platform::mrNone);
    qEtq.Close();
    qEtq.Open();
    AtualizaResumoEtiquetas();
}

void TF_PesagemDesossaLeituraEtiqueta::showEvent(QShowEvent* e) {
    TFilter5::showEvent(e);
    platform::guard(this, [this] { FormShow(); });
}

bool TF_PesagemDesossaLeituraEtiqueta::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) platform::guard(this, [this] { FormActivate(); });
    return TFilter5::event(e);
}

void TF_PesagemDesossaLeituraEtiqueta::FormShow() {
    // A keyboard-wedge reader types into the manual field: it stays on.
    const bool teclado = estacao_ && estacao_->CheckBox2->isChecked() && station::UsaLeitor(estacao_->cxRadioGroup1->ItemIndex()) &&
                         estacao_->parametroPeriferico.TipoLeitor == QLatin1String("L");
    if (teclado) {
        cbCodBarManual->setChecked(true);
        cbCodBarManual->setEnabled(false);
        // setChecked emits toggled but not clicked, so the handler that enables and focuses the
        // field is called by hand.
        cbCodBarManualClick();
    } else {
        cbCodBarManual->setEnabled(true);
    }
}

void TF_PesagemDesossaLeituraEtiqueta::FormActivate() {
    if (edtCodBarManual->isEnabled()) edtCodBarManual->setFocus();
}

// With qtd_registros 12 and 5 rows the labels show 012, 005 and 007. The repaint calls draw them
// at once instead of waiting for the event loop. Code that changes qtd_registros has to call this
// itself, as the automatic refresh comes from posting a row.
void TF_PesagemDesossaLeituraEtiqueta::AtualizaResumoEtiquetas() {
    const int lidas = Lidas();
    lblGancheira->setText(platform::FormatFloat(QStringLiteral("000"), qtd_registros));
    lblLidas->setText(platform::FormatFloat(QStringLiteral("000"), lidas));
    lblRestantes->setText(platform::FormatFloat(QStringLiteral("000"), qtd_registros - lidas));
    for (QLabel* l : {lblGancheira, lblLidas, lblRestantes}) l->repaint();
}

void TF_PesagemDesossaLeituraEtiqueta::qEtqAfterPost() { AtualizaResumoEtiquetas(); }

bool TF_PesagemDesossaLeituraEtiqueta::ContemEtiqueta(const QString& codigo) {
    if (!qEtq.Active() || qEtq.IsEmpty()) return false;
    // Locate moves the current row on a hit, so the position is saved here and restored before
    // returning.
    const int atual = qEtq.RecNo();
    const bool achou = qEtq.Locate(QStringLiteral("CODBAR_ETIQUETA"), {oradb::Variant(codigo.trimmed())});
    qEtq.setRecNo(atual);
    return achou;
}

void TF_PesagemDesossaLeituraEtiqueta::IncluiEtiqueta(const QList<QPair<QString, oradb::Variant>>& campos) {
    // Counted before Append so the new row does not enter the count: with 4 rows listed the next
    // one gets 5. The caller's fields are set afterwards, so an ID_ETIQUETA among them would
    // replace this number.
    const int proximo = Lidas() + 1;
    qEtq.Append();
    qEtq.FieldByName(QStringLiteral("ID_ETIQUETA")).setAsInteger(proximo);
    for (const auto& c : campos) {
        oradb::Variant v = c.second;
        // Cut to the 40 characters the select gives CODBAR_ETIQUETA; the field name is matched
        // without regard to case.
        if (c.first.compare(QLatin1String("CODBAR_ETIQUETA"), Qt::CaseInsensitive) == 0) v = oradb::Variant(v.toString().left(40));
        qEtq.FieldByName(c.first).setValue(v);
    }
    qEtq.Post();
}

void TF_PesagemDesossaLeituraEtiqueta::SpeedButton2Click() {
    // Refuses OK while labels are missing: 8 pieces and 6 rows show the message and keep the form
    // open, 8 rows go on to the base handler.
    if (Lidas() < qtd_registros) {
        MostraMensagem(QStringLiteral("Foram lidas ") + QString::number(Lidas()) + QStringLiteral(" etiquetas. Porém foi informado ") +
                           QString::number(qtd_registros) + QStringLiteral(" peças na gancheira!") + QLatin1Char('\n') +
                           QStringLiteral("Cancele a operação ou complete a leitura!"),
                       20);
        return;
    }
    TFilter5::SpeedButton2Click();
}

// A cancelled list is freed at once: its labels must not reach a later confirmation.
void TF_PesagemDesossaLeituraEtiqueta::SpeedButton1Click() {
    TFilter5::SpeedButton1Click();
    if (F_PesagemDesossaLeituraEtiqueta == this) LiberaLeituraEtiqueta();
}

void TF_PesagemDesossaLeituraEtiqueta::FormCloseQuery(bool& CanClose) {
    if (ModalResult() != platform::mrNone) return;
    CanClose = false;
    MostraMensagem(QStringLiteral("Você deve confirmar no botão \"OK\" ou cancelar o processo no botão \"Cancela\" para sair desse tela!"),
                   0);
}

// Qt dialogs end accept and reject here, so returning before the base call keeps the form open
// when FormCloseQuery refuses.
void TF_PesagemDesossaLeituraEtiqueta::done(int r) {
    bool pode = true;
    FormCloseQuery(pode);
    if (!pode) return;
    TFilter5::done(r);
}

void TF_PesagemDesossaLeituraEtiqueta::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
    // While FormShow has locked the box for a keyboard reader, F12 is left untouched and cannot
    // switch the field off.
    if (Key != Qt::Key_F12 || !cbCodBarManual->isEnabled()) return;
    Key = 0;
    cbCodBarManual->setChecked(!cbCodBarManual->isChecked());
    cbCodBarManualClick();
}

void TF_PesagemDesossaLeituraEtiqueta::cbCodBarManualClick() {
    if (cbCodBarManual->isChecked()) {
        edtCodBarManual->setEnabled(true);
        edtCodBarManual->setFocus();
    } else {
        // Cleared before disabling: losing focus can emit editingFinished, and edtCodBarManualExit
        // then finds an empty code and returns instead of sending a half-typed one.
        edtCodBarManual->clear();
        edtCodBarManual->setEnabled(false);
    }
}

void TF_PesagemDesossaLeituraEtiqueta::edtCodBarManualExit() {
    const QString codigo = edtCodBarManual->text().trimmed();
    if (codigo.isEmpty() || !estacao_) return;
    // The row count tells whether the station took the code. Going from 3 rows to 4 clears the
    // field; still at 3, the text stays.
    const int antes = Lidas();
    QPointer<TF_PesagemDesossaLeituraEtiqueta> vivo(this);
    estacao_->LerCodigoBarraAcumulado(codigo);
    // the confirmation may have freed the list meanwhile
    if (!vivo || Lidas() <= antes) return;
    edtCodBarManual->clear();
    // A disabled box means a reader is typing, so focus returns to the field for the next label.
    if (!cbCodBarManual->isEnabled()) edtCodBarManual->setFocus();
}
