#include "labels/PortaImpressao.h"

#include "db/Rotinas.h"
#include "oradb/query.h"
#include "platform/app/Application.h"
#include "platform/app/Exception.h"
#include "platform/files/IniFile.h"
#include "platform/files/Paths.h"
#include "platform/grid/DBGrid.h"
#include "platform/printer/PrinterOutput.h"
#include "platform/ui/Modal.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

const QString kPortIni = QStringLiteral("PORT.INI");
const QString kPrefixo = QStringLiteral("[PORTA] ");

QString arquivoPortas() { return platform::files::inWorkFolder(kPortIni); }

QStringList linhasPortas()
{
    QFile f(arquivoPortas());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList linhas = QString::fromUtf8(f.readAll()).split('\n');
    for (QString& l : linhas)
        if (l.endsWith('\r'))
            l.chop(1);
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

void erro(const QString& texto) { platform::MessageBox(texto, QStringLiteral("Erro"), platform::MsgIcon::Error); }
void aviso(const QString& texto) { platform::MessageBox(texto, QStringLiteral("Aviso"), platform::MsgIcon::Warning); }

oradb::Query* novaQuery(QObject* owner, const QString& name, const QString& sql)
{
    auto* q = new oradb::Query(owner);
    q->setObjectName(name);
    q->setDatabaseName(db::kDataBase);
    q->SQL.setText(sql);
    return q;
}

}  // namespace

QString PortaImpressaoArquivo()
{
    const QStringList linhas = linhasPortas();
    if (linhas.isEmpty())
        return QString();
    return linhas.first().mid(7).trimmed();
}

void GravaPortaImpressao(const QString& porta)
{
    QStringList linhas = linhasPortas();
    const QString linha = kPrefixo + porta;
    if (!linhas.isEmpty() && linhas.first().trimmed().startsWith(QLatin1String("[PORTA]"), Qt::CaseInsensitive))
        linhas[0] = linha;
    else
        linhas.prepend(linha);
    QSaveFile f(platform::files::workFolder() + "/" + kPortIni);
    if (QFile::exists(arquivoPortas()))
        f.setFileName(arquivoPortas());
    if (!f.open(QIODevice::WriteOnly))
        throw platform::Exception(f.errorString());
    f.write(linhas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    if (!f.commit())
        throw platform::Exception(f.errorString());
}

QString ArquivoPortaImpressora() { return platform::files::inWorkFolder(QStringLiteral("PORTIMPRESSORA.INI")); }

QString LePortaImpressora(const QString& tela, const QString& padrao)
{
    return platform::files::TIniFile(ArquivoPortaImpressora()).ReadString(tela, QStringLiteral("PORTIMPRESSORA"), padrao);
}

void GravaPortaImpressora(const QString& tela, const QString& porta)
{
    platform::files::TIniFile(ArquivoPortaImpressora()).WriteString(tela, QStringLiteral("PORTIMPRESSORA"), porta);
}

// ------------------------------------------------------------------------ TF_PortaImpressao

TF_PortaImpressao::TF_PortaImpressao(QWidget* owner) : TF_Single_Form5(owner)
{
    setObjectName(QStringLiteral("F_PortaImpressao"));
    setWindowTitle(QStringLiteral("Porta Impressão"));
    GroupBox1 = new QGroupBox(QStringLiteral("Porta"), ClientArea);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems({"PRN", "TSPRN", "GENERIC", "LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2", "COM3", "COM4"});
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    auto* gl = new QVBoxLayout(GroupBox1);
    gl->addWidget(ComboBox1);
    b_OK = new QPushButton(QStringLiteral("&OK"), ClientArea);
    b_OK->setObjectName(QStringLiteral("b_OK"));
    ClientLayout->addWidget(GroupBox1);
    ClientLayout->addWidget(b_OK, 0, Qt::AlignRight);
    platform::connect(b_OK, &QPushButton::clicked, this, [this] { b_OKClick(); });
    resize(320, 160);
}

void TF_PortaImpressao::FormShow()
{
    if (QFile::exists(arquivoPortas()))
        ComboBox1->setEditText(PortaImpressaoArquivo());
}

void TF_PortaImpressao::b_OKClick()
{
    const QString porta = ComboBox1->currentText().trimmed();
    if (porta.isEmpty()) {
        erro(QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    GravaPortaImpressao(porta);
    setModalResult(platform::mrOk);
    close();
}

// ----------------------------------------------------------- TF_ImpressaoEtiquetaInternaGRF

TF_ImpressaoEtiquetaInternaGRF::TF_ImpressaoEtiquetaInternaGRF(QWidget* owner) : TF_Single_Form5(owner)
{
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF"));
    setWindowTitle(QStringLiteral("Selecionar Pacotes GRF"));
    btnConfirmar = addToolButton(QStringLiteral("btnConfirmar"), QStringLiteral("&Arquivos"), QStringLiteral("Arquivos dos pacotes"),
                                 QStyle::SP_DialogApplyButton);
    btnPorta = addToolButton(QStringLiteral("btnPorta"), QStringLiteral("&Porta"), QStringLiteral("Porta da impressora"),
                             QStyle::SP_ComputerIcon);

    Q_Grf = novaQuery(this, "Q_Grf", "SELECT 0 SELECIONADO, P.* FROM VORKA_PCP.PACOTE_GRF P ORDER BY P.ID_PACOTE_GRF");
    Q_Grf->CachedUpdates = true;
    Q_ExpGRF = novaQuery(this, "Q_ExpGRF",
                         "SELECT G.ID_PACOTE_GRF FROM VORKA_VEN.LAYOUT_EXP_GRF G WHERE G.ID_LAYOUT_EXP IN "
                         "(SELECT C.NUMERO FROM VORKA.CLAUSULA_IN C WHERE C.CHAVE = 99) ORDER BY G.ID_PACOTE_GRF");
    Q_Layout = novaQuery(this, "Q_Layout",
                         "SELECT L.ID_LAYOUT_EXP, L.DESCRICAO FROM VORKA_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP IN "
                         "(SELECT C.NUMERO FROM VORKA.CLAUSULA_IN C WHERE C.CHAVE = 99) ORDER BY L.ID_LAYOUT_EXP");
    Q_GrfItem = novaQuery(this, "Q_GrfItem",
                          "SELECT 1 SELECIONADO, G.ID_ARQUIVOS_GRF, g.nome_arquivo, RPAD(' ', 254) STATUS, "
                          "P.DESCRICAO DESCRICAO_PACOTE FROM VORKA_PCP.ARQUIVOS_GRF G, VORKA_PCP.PACOTE_GRF P "
                          "WHERE P.ID_PACOTE_GRF = G.ID_PACOTE_GRF AND P.ID_PACOTE_GRF IN "
                          "(SELECT C.NUMERO FROM VORKA.CLAUSULA_IN C WHERE C.CHAVE = 1) ORDER BY P.ID_PACOTE_GRF");
    Q_GrfItem->CachedUpdates = true;

    PageControl1 = new QTabWidget(ClientArea);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsPacotes = new QWidget;
    tsPacotes->setObjectName(QStringLiteral("tsPacotes"));
    tsLayouts = new QWidget;
    tsLayouts->setObjectName(QStringLiteral("tsLayouts"));
    PageControl1->addTab(tsPacotes, QStringLiteral("Pacotes"));
    PageControl1->addTab(tsLayouts, QStringLiteral("Layouts Utilizados"));

    gridPacotes = new platform::grid::DBGrid(tsPacotes, QStringLiteral("gridPacotes"));
    gridPacotes->addColumn({"colSelecionado", "SELECIONADO", "", 0, true, {}, {}, {}, 30});
    gridPacotes->addColumn({"colCodigoPacote", "ID_PACOTE_GRF", "Código Pacote", 0, true, {}, {}, {}, 100});
    gridPacotes->addColumn({"colDescricaoPacote", "DESCRICAO", "Descrição Pacote", 0, true, {}, {}, {}, 300});
    gridPacotes->setQuery(Q_Grf);
    gridPacotes->OnDblClick = [this] { gridPacotesDblClick(); };
    btnSelecionarTodos = new QPushButton(QStringLiteral("Selecionar todos"), tsPacotes);
    btnSelecionarTodos->setObjectName(QStringLiteral("btnSelecionarTodos"));
    btnDesmarcarTodos = new QPushButton(QStringLiteral("Desmarcar todos"), tsPacotes);
    btnDesmarcarTodos->setObjectName(QStringLiteral("btnDesmarcarTodos"));
    btnInverterSelecao = new QPushButton(QStringLiteral("Inverter seleção"), tsPacotes);
    btnInverterSelecao->setObjectName(QStringLiteral("btnInverterSelecao"));
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnSelecionarTodos);
    botoes->addWidget(btnDesmarcarTodos);
    botoes->addWidget(btnInverterSelecao);
    botoes->addStretch();
    auto* lp = new QVBoxLayout(tsPacotes);
    lp->addWidget(gridPacotes);
    lp->addLayout(botoes);

    gridLayouts = new platform::grid::DBGrid(tsLayouts, QStringLiteral("gridLayouts"));
    gridLayouts->addColumn({"colCodigo", "ID_LAYOUT_EXP", "Código", 0, true, {}, {}, {}, 80});
    gridLayouts->addColumn({"colDescricao", "DESCRICAO", "Descrição", 0, true, {}, {}, {}, 300});
    gridLayouts->setQuery(Q_Layout);
    auto* ll = new QVBoxLayout(tsLayouts);
    ll->addWidget(gridLayouts);
    ClientLayout->addWidget(PageControl1);

    platform::connect(btnConfirmar, &QToolButton::clicked, this, [this] { btnConfirmarClick(); });
    platform::connect(btnPorta, &QToolButton::clicked, this, [this] { btnPortaClick(); });
    platform::connect(btnSelecionarTodos, &QPushButton::clicked, this, [this] { btnSelecionarTodosClick(); });
    platform::connect(btnDesmarcarTodos, &QPushButton::clicked, this, [this] { btnDesmarcarTodosClick(); });
    platform::connect(btnInverterSelecao, &QPushButton::clicked, this, [this] { btnInverterSelecaoClick(); });
    resize(640, 420);
}

TF_ImpressaoEtiquetaInternaGRF::~TF_ImpressaoEtiquetaInternaGRF() = default;

void TF_ImpressaoEtiquetaInternaGRF::FormShow()
{
    Q_Grf->Close();
    Q_Grf->Open();
    Q_Layout->Close();
    Q_Layout->Open();
    btnConfirmar->setEnabled(!Q_Grf->IsEmpty());
    // packages linked to a layout in use come checked
    Q_ExpGRF->Close();
    Q_ExpGRF->Open();
    QSet<qint64> usados;
    for (Q_ExpGRF->First(); !Q_ExpGRF->Eof(); Q_ExpGRF->Next())
        usados.insert(Q_ExpGRF->Fields(0).AsInteger());
    marca([&](int) { return -1; });
    for (Q_Grf->First(); !Q_Grf->Eof(); Q_Grf->Next()) {
        Q_Grf->Edit();
        Q_Grf->FieldByName("SELECIONADO").setAsInteger(usados.contains(Q_Grf->FieldByName("ID_PACOTE_GRF").AsInteger()) ? 1 : 0);
        Q_Grf->Post();
    }
    Q_Grf->First();
    PageControl1->setCurrentWidget(tsPacotes);
}

void TF_ImpressaoEtiquetaInternaGRF::marca(const std::function<int(int)>& novo)
{
    if (!Q_Grf->Active())
        return;
    const int atual = Q_Grf->RecNo();
    for (Q_Grf->First(); !Q_Grf->Eof(); Q_Grf->Next()) {
        const int v = novo(int(Q_Grf->FieldByName("SELECIONADO").AsInteger()));
        if (v < 0)
            continue;
        Q_Grf->Edit();
        Q_Grf->FieldByName("SELECIONADO").setAsInteger(v);
        Q_Grf->Post();
    }
    if (atual > 0)
        Q_Grf->setRecNo(atual);
}

void TF_ImpressaoEtiquetaInternaGRF::btnSelecionarTodosClick() { marca([](int) { return 1; }); }
void TF_ImpressaoEtiquetaInternaGRF::btnDesmarcarTodosClick() { marca([](int) { return 0; }); }
void TF_ImpressaoEtiquetaInternaGRF::btnInverterSelecaoClick() { marca([](int v) { return v == 0 ? 1 : 0; }); }

void TF_ImpressaoEtiquetaInternaGRF::gridPacotesDblClick()
{
    if (!Q_Grf->Active() || Q_Grf->IsEmpty())
        return;
    Q_Grf->Edit();
    Q_Grf->FieldByName("SELECIONADO").setAsInteger(Q_Grf->FieldByName("SELECIONADO").AsInteger() == 0 ? 1 : 0);
    Q_Grf->Post();
}

void TF_ImpressaoEtiquetaInternaGRF::btnPortaClick()
{
    TF_PortaImpressao f(this);
    f.ShowModal();
}

void TF_ImpressaoEtiquetaInternaGRF::B_SairClick()
{
    db::LimpaClausulaIn(99);
    TF_Single_Form5::B_SairClick();
}

void TF_ImpressaoEtiquetaInternaGRF::btnConfirmarClick()
{
    db::LimpaClausulaIn(1);
    if (!QFile::exists(arquivoPortas())) {
        erro(QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    const QString porta = PortaImpressaoArquivo();
    const int atual = Q_Grf->RecNo();
    for (Q_Grf->First(); !Q_Grf->Eof(); Q_Grf->Next())
        if (Q_Grf->FieldByName("SELECIONADO").AsInteger() == 1)
            db::InsereClausulaIn(1, Q_Grf->FieldByName("ID_PACOTE_GRF").AsFloat());
    if (atual > 0)
        Q_Grf->setRecNo(atual);
    Q_GrfItem->Close();
    Q_GrfItem->Open();
    if (Q_GrfItem->IsEmpty()) {
        aviso(QStringLiteral("É Necessário selecionar ao menos um pacote com arquivo!"));
        return;
    }
    TF_ImpressaoEtiquetaInternaGRF_Enviar enviar(this, Q_GrfItem);
    enviar.sPorta = porta;
    enviar.ShowModal();
}

// ----------------------------------------------------- TF_ImpressaoEtiquetaInternaGRF_Enviar

TF_ImpressaoEtiquetaInternaGRF_Enviar::TF_ImpressaoEtiquetaInternaGRF_Enviar(QWidget* owner, oradb::Query* grfItem)
    : TF_Single_Form5(owner), Q_GrfItem(grfItem)
{
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF_Enviar"));
    setWindowTitle(QStringLiteral("Selecionar Arquivos"));
    btnConfirmar = addToolButton(QStringLiteral("btnConfirmar"), QStringLiteral("&Enviar"), QStringLiteral("Enviar os arquivos"),
                                 QStyle::SP_ArrowRight);
    Q_ArqGRF = novaQuery(this, "Q_ArqGRF", "SELECT ARQUIVO FROM VORKA_PCP.ARQUIVOS_GRF WHERE ID_ARQUIVOS_GRF = :ID_ARQUIVOS_GRF");
    gridArquivos = new platform::grid::DBGrid(ClientArea, QStringLiteral("gridArquivos"));
    gridArquivos->addColumn({"colSelecionado", "SELECIONADO", "", 0, true, {}, {}, {}, 30});
    gridArquivos->addColumn({"colArquivo", "NOME_ARQUIVO", "Arquivo GRF", 0, true, {}, {}, {}, 160});
    gridArquivos->addColumn({"colId", "ID_ARQUIVOS_GRF", "ID", 0, true, {}, {}, {}, 60});
    gridArquivos->addColumn({"colPacote", "DESCRICAO_PACOTE", "Pacote", 0, true, {}, {}, {}, 160});
    gridArquivos->addColumn({"colStatus", "STATUS", "Status", 0, true, {}, {}, {}, 200});
    gridArquivos->setQuery(Q_GrfItem);
    gridArquivos->OnDblClick = [this] { gridArquivosDblClick(); };
    Memo1 = new QPlainTextEdit(ClientArea);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    ClientLayout->addWidget(gridArquivos, 3);
    ClientLayout->addWidget(Memo1, 1);
    platform::connect(btnConfirmar, &QToolButton::clicked, this, [this] { btnConfirmarClick(); });
    resize(700, 480);
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::gridArquivosDblClick()
{
    if (Q_GrfItem->IsEmpty())
        return;
    Q_GrfItem->Edit();
    Q_GrfItem->FieldByName("SELECIONADO").setAsInteger(Q_GrfItem->FieldByName("SELECIONADO").AsInteger() == 0 ? 1 : 0);
    Q_GrfItem->Post();
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::btnConfirmarClick()
{
    Memo1->clear();
    bool algum = false;
    for (Q_GrfItem->First(); !Q_GrfItem->Eof(); Q_GrfItem->Next())
        algum = algum || Q_GrfItem->FieldByName("SELECIONADO").AsInteger() == 1;
    if (!algum) {
        aviso(QStringLiteral("É Necessário selecionar ao menos um arquivo!"));
        return;
    }
    int falhas = 0;
    auto status = [this](const QString& s) {
        Q_GrfItem->Edit();
        Q_GrfItem->FieldByName("STATUS").setAsString(s);
        Q_GrfItem->Post();
    };
    for (Q_GrfItem->First(); !Q_GrfItem->Eof(); Q_GrfItem->Next()) {
        if (Q_GrfItem->FieldByName("SELECIONADO").AsInteger() != 1)
            continue;
        const QString nome = Q_GrfItem->FieldByName("NOME_ARQUIVO").AsString();
        try {
            if (sPorta.toUpper() == QLatin1String("GENERIC")) {
                erro("Porta inválida! (" + sPorta + ")");
                Memo1->appendPlainText("FALHA: Porta inválida! (" + sPorta + "). Arquivo " + nome);
                status(QStringLiteral("Falhou"));
                ++falhas;
                continue;
            }
            const QString porta = sPorta == QLatin1String("PRN") ? QStringLiteral("TSPRN") : sPorta;
            if (platform::printer::resolve(porta).kind == platform::printer::Kind::Invalid) {
                Memo1->appendPlainText("FALHA: Acesso Negado. Arquivo " + nome);
                status(QStringLiteral("Falhou"));
                ++falhas;
                continue;
            }
            Q_ArqGRF->Close();
            Q_ArqGRF->ParamByName("ID_ARQUIVOS_GRF").setAsFloat(Q_GrfItem->FieldByName("ID_ARQUIVOS_GRF").AsFloat());
            Q_ArqGRF->Open();
            const QByteArray bytes = Q_ArqGRF->FieldByName("ARQUIVO").AsString().toUtf8();
            try {
                platform::printer::write(porta, bytes);
            } catch (const platform::printer::PrinterError& e) {
                if (e.writing() || dynamic_cast<const platform::printer::PrinterStatusError*>(&e))
                    throw platform::Exception(QString::fromUtf8(e.what()));  // names the printer
                Memo1->appendPlainText("FALHA: Acesso Negado. Arquivo " + nome);
                status(QStringLiteral("Falhou"));
                ++falhas;
                continue;
            }
            Memo1->appendPlainText("SUCESSO: Arquivo " + nome + " OK!");
            Q_GrfItem->Edit();
            Q_GrfItem->FieldByName("SELECIONADO").setAsInteger(0);
            Q_GrfItem->FieldByName("STATUS").setAsString(QStringLiteral("Enviado com sucesso!"));
            Q_GrfItem->Post();
            oradb::Query ins;
            ins.setDatabaseName(db::kDataBase);
            ins.SQL.setText(
                "begin insert into vorka_pcp.arquivos_grf_impressao (id_arquivos_grf_impressao, id_arquivos_grf, "
                "descricao_pacote, nome_arquivo, data_impressao, usuario_impressao, estacao_trabalho, porta_impressao) "
                "values (vorka_pcp.sq_arquivos_grf_impressao.nextval, :id_arquivos_grf, :descricao_pacote, :nome_arquivo, "
                "sysdate, trim(user), :estacao_trabalho, :porta_impressao); commit; end;");
            ins.ParamByName("id_arquivos_grf").setAsFloat(Q_GrfItem->FieldByName("ID_ARQUIVOS_GRF").AsFloat());
            ins.ParamByName("descricao_pacote").setAsString(Q_GrfItem->FieldByName("DESCRICAO_PACOTE").AsString());
            ins.ParamByName("nome_arquivo").setAsString(nome);
            ins.ParamByName("estacao_trabalho").setAsString(db::NomeTerminal());
            ins.ParamByName("porta_impressao").setAsString(sPorta);
            ins.ExecSQL();
        } catch (const std::exception& e) {
            Memo1->appendPlainText("FALHA: " + platform::exceptionMessage(e) + ". Arquivo " + nome);
            status(QStringLiteral("Falhou"));
            ++falhas;
        }
    }
    Q_GrfItem->First();
    if (falhas)
        aviso(QStringLiteral("Procedimento de Envio concluído com falhas, verifique e tente novamente!"));
    else
        platform::MessageBox(QStringLiteral("Procedimento de Envio concluído!"), QStringLiteral("Informação"),
                             platform::MsgIcon::Information);
}
