// Layout printing of one label of the label thread: template layouts through the ZPL template
// printing, field-list layouts through one formatting statement, a temporary file and the port.
#include "labels/CodePage.h"
#include "labels/GeraEtiquetaTesteira.h"
#include "labels/ImpressaoZPL.h"
#include "labels/TagPrograma.h"

#include "db/Rotinas.h"
#include "oradb/query.h"
#include "platform/app/Clock.h"
#include "platform/app/Exception.h"
#include "platform/files/Paths.h"
#include "platform/printer/PrinterOutput.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>

using oradb::DataType;
using oradb::Variant;

namespace {

const QString CR = QStringLiteral("\r");

QString literal(const QString& s) { return "'" + QString(s).replace('\'', "''") + "'"; }
QString identificador(const QString& s) { return "\"" + QString(s).replace('"', "\"\"") + "\""; }

Variant data(double dias) { return Variant::date(dias); }
Variant dataVariant(const Variant& v) { return v.isNull() ? Variant() : Variant::date(v.toDateTime()); }
Variant numero(const Variant& v)
{
    if (v.isNull() || (v.kind() == Variant::Text && v.toString().trimmed().isEmpty()))
        return Variant();
    return Variant(v.toDouble());
}

struct Parametro {
    QString nome;
    DataType tipoT;
    DataType tipoF;
    Variant valor;
    Variant valorF;  // when the base statement takes another value
    bool t;
    bool f;
};

// Sanitised temporary file name part: letters, digits, '_' and '-' only.
QString parteSegura(const QString& s)
{
    QString out;
    for (QChar c : s)
        out.append((c.isLetterOrNumber() && c.unicode() < 128) || c == '_' || c == '-' ? c : QChar('_'));
    return out;
}

}  // namespace

QString ExpressaoCampo(int ordemRegistro, const QString& tipo, const QString& conteudo, const QString& formato,
                       const QString& tamanho, bool elimina, bool fixo, DataType kind, bool* unicode)
{
    const bool variavel = tipo == QLatin1String("V") || tipo == QLatin1String("U");
    const QString U = tipo == QLatin1String("U") ? QStringLiteral("UNICODE") : QString();
    if (!U.isEmpty() && unicode)
        *unicode = true;
    const QString alias = " AS X" + QString::number(ordemRegistro) + U;
    const QString NLS = QStringLiteral("'NLS_NUMERIC_CHARACTERS='',.'''");
    const QString W = tamanho;
    if (!variavel) {
        const QString LIT = literal(conteudo);
        if (fixo && !elimina)
            return " RPAD(" + LIT + ", " + W + ")" + alias;
        if (elimina)
            return " TRIM(" + LIT + ")" + alias;
        return LIT + alias;
    }
    const QString COL = identificador(conteudo);
    const QString FMT = literal(formato);
    // numbers are trimmed before padding; dates keep their format's width
    auto variavel_ = [&](const QString& valor, const QString& preenchido) {
        if (fixo && !elimina)
            return " RPAD(" + preenchido + ", " + W + ")" + alias;
        if (fixo)
            return " TRIM(" + valor + ")" + alias;
        if (!elimina)
            return " " + valor + alias;
        return " TRIM( " + valor + ")" + alias;
    };
    switch (kind) {
    case DataType::Integer:
    case DataType::Float: {
        const QString num = "TO_CHAR(" + COL + ", " + FMT + ", " + NLS + ")";
        return variavel_(num, "TRIM(" + num + ")");
    }
    case DataType::DateTime: {
        const QString dt = "TO_CHAR(" + COL + " , " + FMT + ")";
        return variavel_(dt, dt);
    }
    case DataType::String:
        if (fixo && !elimina)
            return " RPAD(" + COL + ", " + W + ")" + alias;
        if (elimina)
            return " TRIM(" + COL + ")" + alias;
        return " " + COL + alias;
    default:
        return QString();
    }
}

bool TGeraEtiquetaTesteira::ImprimirLayout(bool secundario)
{
    double id = etiqueta.idLayoutImpressao;
    if (secundario) {
        if (std::trunc(etiqueta.idLayoutImpressaoSecundaria) < 1)
            return true;
        id = etiqueta.idLayoutImpressaoSecundaria;
    }
    auto layout = std::make_unique<oradb::Query>();
    layout->setDatabaseName(dataBaseNameThread);
    layout->SQL.setText(tagged("SELECT L.ID_LAYOUT_EXP, L.DESCRICAO, L.PREFIXO, L.EXTENSAO, L.TIPO, L.ID_IDIOMA, L.SQL, "
                               "L.ATIVO, NVL(L.NOVO_LAYOUT, 0) NOVO_LAYOUT FROM VORKA_VEN.LAYOUT_EXP L "
                               "WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT"));
    layout->ParamByName("ID_LAYOUT").setAsFloat(id);
    layout->Open();
    if (layout->IsEmpty()) {
        Mensagem("Verifique a existência do Layout Informado(" + TextoIdLayout(id) + ")!", 20, true);
        platform::abort();
    }
    bool resultado;
    if (layout->FieldByName("NOVO_LAYOUT").AsInteger() == 1) {
        const QString sql = layout->FieldByName("SQL").AsString();
        layout.reset();
        resultado = ImprimirTemplate(id, sql);
    } else {
        resultado = ImprimirListaCampos(*layout, id);
    }
    etiquetaImpressa = resultado;
    return resultado;
}

namespace {

std::vector<Parametro> parametros(const TEtiqueta& e, const QString& database, bool template_)
{
    Variant empresaLinha = e.codigoEmpresa;
    Variant empresaF = e.codigoEmpresa;
    if (e.idLinhaProducao != 0) {
        const Variant v = db::BuscaValor("VORKA_PCP.LINHA_PRODUCAO", "CODIGO_EMPRESA", "ID_LINHA_PRODUCAO", QString(),
                                         Variant(double(e.idLinhaProducao)));
        empresaLinha = v;
        if (!v.isNull() && !v.toString().isEmpty())
            empresaF = v;
    }
    Q_UNUSED(database);
    const Variant maquina = db::BuscaValor("VORKA_PCP.PARAMETRO_BALANCA", "ID_PARAMETRO_BALANCA", "upper(ESTACAO)",
                                           QString(), Variant(db::NomeTerminal().toUpper()));
    const DataType S = DataType::String, F = DataType::Float, D = DataType::DateTime, I = DataType::Integer;
    std::vector<Parametro> p = {
        {"ID_LOTE_ENTRADA", F, F, numero(e.idLoteEntrada), {}, true, true},
        {"NUMERO_CAIXA", S, S, e.numeroCaixa, {}, true, true},
        {"ID_IDIOMA", F, F, numero(e.idIdioma), {}, true, true},
        {"MAQUINA", S, S, maquina.isNull() ? Variant() : Variant(maquina.toString()), {}, true, true},
        {"DATA_IMPRESSA", D, D, data(e.dataImpressa), {}, true, true},
        {"DATA_PRODUCAO", D, D, data(e.dataProducao), {}, true, true},
        {"DATA", D, D, data(e.dataProducao), {}, true, false},
        {"PESO", F, F, double(e.pesoLiquido), {}, true, true},
        {"NUMERO_LOTE", F, F, e.numeroLote, {}, true, true},
        {"DATA_VALIDADE", D, D, data(e.dataValidade), data(std::floor(e.dataValidade)), true, true},
        {"QUANTIDADE", F, F, double(e.qtdPC), {}, true, true},
        {"CODIGO_PRODUTO", S, S, e.codigoProduto, {}, true, true},
        {"TARA_CAIXA", F, F, double(e.taraCaixa), {}, true, true},
        {"TARA_EMBALAGEM", F, F, double(e.taraEmbalagem), {}, true, true},
        {"PESO_BRUTO", F, F, double(e.pesoBruto), {}, true, true},
        {"PESO_LIQUIDO", F, F, double(e.pesoLiquido), {}, true, true},
        {"SEQUENCIAL_PRODUTO", F, F, e.sequencialProduto, {}, true, true},
        {"CODIGO_EMPRESA", F, F, numero(empresaLinha), numero(empresaF), true, true},
        {"EMPRESA", F, F, numero(empresaLinha), numero(empresaF), !e.etiquetaInterna, true},
        {"CLIENTE", F, F, numero(e.codigoCliente), {}, true, true},
        {"CODIGO_FABRICA", S, S, e.codigoFabricaCodBar, {}, true, true},
        {"PRODUTO_SIMILAR", S, S, e.codigoProdutoSimilar.isNull() ? Variant() : Variant(e.codigoProdutoSimilar.toString()), {}, true, true},
        {"SEQUENCIAL_PRODUTO_SIMILAR", F, F, numero(e.sequencialProdutoSimilar), {}, true, true},
        {"ID_CARCACA_PESAGEM", F, F, numero(e.idCarcacaPesagem), {}, true, true},
        {"CRACHA", S, S, e.cracha, {}, true, true},
        {"DATA_ABATE", D, D, dataVariant(e.dataAbate), {}, true, true},
        {"EMPRESA_CONECTADA", F, F, double(db::EmpresaAtual()), {}, true, true},
        {"ID_PALLET", F, F, numero(e.idPallet), {}, true, true},
        {"ID_GANCHEIRA", F, F, numero(e.idGancheira), {}, true, true},
        {"BANDA", I, I, Variant(qint64(e.banda)), {}, true, true},
        {"RASTREABILIDADE", S, S, e.rastreabilidade, {}, true, false},
        {"ID_TABELA_PCP", F, F, numero(e.idTabelaPcp), {}, true, false},
        {"ID_ITEM_TABELA_PCP", F, F, numero(e.idItemTabelaPcp), {}, true, false},
    };
    std::vector<Parametro> out;
    for (Parametro& x : p)
        if (template_ ? x.t : x.f)
            out.push_back(std::move(x));
    return out;
}

void atribui(oradb::Param& p, DataType tipo, const Variant& valor)
{
    p.dataType = tipo;
    if (valor.isNull())
        p.Value = Variant();
    else if (tipo == DataType::String)
        p.Value = valor.toString();
    else if (tipo == DataType::DateTime)
        p.Value = Variant::date(valor.toDateTime());
    else if (tipo == DataType::Integer)
        p.Value = Variant(valor.toInt());
    else
        p.Value = Variant(valor.toDouble());
}

}  // namespace

bool TGeraEtiquetaTesteira::ImprimirTemplate(double idLayout, const QString& sqlLayout)
{
    TParametrosEtiquetaList lista;
    bool resultado = false;
    try {
        oradb::Query q;
        q.setDatabaseName(dataBaseNameThread);
        q.SQL.setText(sqlLayout);
        q.Prepare();
        QSet<QString> nomes;
        for (const oradb::Param& p : q.Params().items())
            nomes.insert(p.Name.toUpper());
        for (const Parametro& p : parametros(etiqueta, dataBaseNameThread, true))
            if (nomes.contains(p.nome))
                lista.Add(p.nome, p.tipoT, p.valor);
        if (oradb::Query* adicionais = etiqueta.Q_ParametrosAdicionais) {
            for (adicionais->First(); !adicionais->Eof(); adicionais->Next())
                lista.Add(adicionais->FieldByName("parametro").AsString(), DataType::String,
                          adicionais->FieldByName("valor").AsString());
        }
        resultado = lista.ImprimirLayoutZPL(etiqueta.portaImpressora, etiqueta.sqlFixaImpressao, QString(), idLayout);
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        Mensagem(platform::exceptionMessage(e), 20, true);
        resultado = false;
    }
    return resultado;
}

QString TGeraEtiquetaTesteira::ExpressaoCampoLayout(oradb::Query& campos, oradb::Query& base)
{
    const QString tipo = campos.FieldByName("TIPO").AsString();
    const QString conteudo = campos.FieldByName("CONTEUDO").AsString();
    DataType kind = DataType::String;
    if (tipo == QLatin1String("V") || tipo == QLatin1String("U")) {
        oradb::Field* f = base.FindField(conteudo);
        if (!f)
            throw platform::Exception("Field '" + conteudo + "' not found");
        kind = f->dataType;
    }
    bool unicode = false;
    const QString e = ExpressaoCampo(campos.FieldByName("ORDEM_REGISTRO").AsInteger(), tipo, conteudo,
                                     campos.FieldByName("FORMATO").AsString(), campos.FieldByName("TAMANHO").AsString(),
                                     campos.FieldByName("ELIMINA_ESPACO_VAZIO").AsInteger() == 1,
                                     campos.FieldByName("FIXO").AsInteger() == 1, kind, &unicode);
    if (unicode)
        Impressaodll = true;
    return e;
}

bool TGeraEtiquetaTesteira::ImprimirListaCampos(oradb::Query& layout, double idLayout)
{
    const QString id = TextoIdLayout(idLayout);
    bool resultado = false;
    bool arquivoCompleto = false;
    QString arquivo;
    std::unique_ptr<oradb::Query> base, campos, saida;
    try {
        // 1. temporary file name, never outside the temporary folder
        const QString pasta = platform::files::tempFolder();
        QDir().mkpath(pasta);
        const QString nome = pasta + "etiqueta_" + parteSegura(etiqueta.numeroCaixa);
        arquivo = nome;
        if (QFile::exists(arquivo)) {
            const QString carimbo = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyy_HH_mm_ss"));
            arquivo = nome + carimbo;
            for (int tentativa = 1; QFile::exists(arquivo); ++tentativa) {
                if (tentativa > 10)
                    throw platform::Exception(QStringLiteral("Não há nome livre para o arquivo temporário da etiqueta"));
                arquivo = nome + carimbo + "_" + QString::number(tentativa);
            }
        }
        // 2. inactive layout
        if (layout.FieldByName("ATIVO").AsInteger() == 0 && !layout.FieldByName("ATIVO").IsNull()) {
            Mensagem("O Layout Informado(" + id + ") encontra-se inativo! Por favor, verifique!", 20, true);
            platform::abort();
        }
        // 3. base statement
        base = std::make_unique<oradb::Query>();
        base->setDatabaseName(dataBaseNameThread);
        const QString fixa = etiqueta.sqlFixaImpressao.trimmed();
        const QString sqlBase = fixa.isEmpty() ? layout.FieldByName("SQL").AsString() : fixa;
        base->SQL.setText(sqlBase);
        const std::vector<Parametro> tabela = parametros(etiqueta, dataBaseNameThread, false);
        for (oradb::Param& p : base->Params().items())
            for (const Parametro& x : tabela)
                if (x.nome == p.Name.toUpper()) {
                    atribui(p, x.tipoF, x.valorF.isNull() && x.nome != "CODIGO_EMPRESA" && x.nome != "EMPRESA" ? x.valor : x.valorF);
                    break;
                }
        base->Open();
        // 4. one expression per field
        campos = std::make_unique<oradb::Query>();
        campos->setDatabaseName(dataBaseNameThread);
        campos->SQL.setText(tagged(
            "select r.ordem ordem_registro, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO, l.ORDEM, l.TIPO, l.FORMATO, "
            "l.TAMANHO, l.CONTEUDO, l.NOME, l.ELIMINA_ESPACO_VAZIO, r.FIXO from VORKA_VEN.LAYOUT_EXP_CAMPO l, "
            "vorka_ven.layout_exp_registro r where l.id_layout_exp_registro = r.id_layout_exp_registro "
            "and r.id_layout_exp = :id_layout_exp ORDER BY r.ordem, l.ordem"));
        campos->ParamByName("id_layout_exp").setAsFloat(layout.FieldByName("ID_LAYOUT_EXP").AsFloat());
        campos->Open();
        QString lista;
        for (campos->First(); !campos->Eof(); campos->Next()) {
            const QString e = ExpressaoCampoLayout(*campos, *base);
            if (e.isEmpty())
                continue;
            lista += lista.isEmpty() ? "SELECT " + e : ", " + CR + e;
        }
        // 5. outer statement
        saida = std::make_unique<oradb::Query>();
        saida->setDatabaseName(dataBaseNameThread);
        saida->SQL.setText(lista.isEmpty() ? "SELECT NULL LINHA FROM (" + sqlBase + ")" : lista + "   FROM (" + sqlBase + ")");
        for (oradb::Param& p : saida->Params().items())
            if (oradb::Param* b = base->Params().FindParam(p.Name)) {
                p.dataType = b->dataType;
                p.Value = b->Value;
            }
        saida->Open();
        // 6. no row: nothing to print
        if (saida->IsEmpty()) {
            QString msg = "Etiqueta não impressa, faça a pesagem novamente.Layout (" + id + ") ! Parametros: ";
            for (const oradb::Param& p : base->Params().items())
                msg += p.Name + " = " + p.Value.toString() + CR;
            msg += "Total parametros: " + QString::number(base->Params().Count());
            CancelarEtiqueta("02-" + msg);
            Mensagem(msg, 20, true);
            resultado = false;
        } else {
            // 7-8. the label text, built completely before the file is written
            QByteArray conteudo;
            QString texto;
            auto registro = [](const QString& coluna) { return coluna.section('_', 0, 0); };
            for (saida->First(); !saida->Eof(); saida->Next()) {
                QString linha;
                QString atual = registro(saida->Fields(0).FieldName);
                for (int c = 0; c < saida->FieldCount(); ++c) {
                    const oradb::Field& f = saida->Fields(c);
                    QString valor = f.AsString();
                    if (Impressaodll) {
                        if (f.FieldName.contains(QLatin1String("UNICODE")))
                            valor = db::HexParaTexto(valor.toLatin1());
                        texto += valor;
                        continue;
                    }
                    const QString r = registro(f.FieldName);
                    if (r != atual) {
                        conteudo += ParaCodePage(linha.trimmed()) + "\r\n";
                        linha = valor;
                    } else {
                        linha += valor;
                    }
                    atual = r;
                }
                if (!Impressaodll)
                    conteudo += ParaCodePage(linha.trimmed()) + "\r\n";
            }
            resultado = true;
            if (Impressaodll) {
                try {
                    EnviarParaPorta(texto, etiqueta.portaImpressora);
                } catch (const std::exception& e) {
                    resultado = false;
                    const QString m = platform::exceptionMessage(e);
                    if (!m.startsWith(QLatin1String("Problemas ao abrir conexão")))
                        Mensagem(m, 20, true);  // the printer's own refusal (status)
                }
            } else {
                QFile f(arquivo);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw platform::Exception(f.errorString());
                if (f.write(conteudo) != conteudo.size() || !f.flush()) {
                    resultado = false;
                } else {
                    f.close();
                    arquivoCompleto = f.error() == QFileDevice::NoError;
                    resultado = arquivoCompleto;
                }
            }
        }
    } catch (const std::exception& e) {
        // 9. error path
        QString msg;
        if (layout.Active())
            msg = "Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !" + CR + layout.FieldByName("ID_LAYOUT_EXP").AsString()
                + " - " + layout.FieldByName("DESCRICAO").AsString() + "!" + CR + CR + platform::exceptionMessage(e);
        else
            msg = platform::exceptionMessage(e);
        Mensagem(msg, 9, true);
        CancelarEtiqueta("03-" + msg);
        resultado = false;
    }
    // 10. whatever happened
    saida.reset();
    campos.reset();
    base.reset();
    if (idLayout != 0)
        db::AtualizaDataUsoLayout(dataBaseNameThread, idLayout);
    if (!Impressaodll) {
        // A file that was not written completely is never sent.
        if (!arquivoCompleto)
            resultado = false;
        else if (etiqueta.usaSpoolImpressora)
            resultado = EnviarArquivoSpooler(arquivo, QString()) == 0;
        else
            resultado = !EnviarArquivoPorta(arquivo, etiqueta.portaImpressora);
        if (!resultado)
            CancelarEtiqueta(QStringLiteral("04-Falha na impressão"));
        if (!arquivo.isEmpty() && QFile::exists(arquivo))
            QFile::remove(arquivo);
    }
    Impressaodll = false;
    return resultado;
}

bool TGeraEtiquetaTesteira::EnviarArquivoPorta(const QString& arquivo, const QString& porta)
{
    if (!QFile::exists(arquivo))
        return true;
    const QString citado = "\"" + arquivo + "\"!";
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        Mensagem("Problemas ao acessar o arquivo de impressão " + citado, 20, true);
        return true;
    }
    QString texto;
    const QByteArray bruto = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        Mensagem("Problemas ao ler o arquivo de impressão " + citado, 20, true);
        return true;
    }
    // lines joined without separators, as read line by line
    for (const QByteArray& linha : bruto.split('\n')) {
        QByteArray l = linha;
        if (l.endsWith('\r'))
            l.chop(1);
        texto += DeCodePage(l);
    }
    if (texto.isEmpty())
        return false;
    try {
        if (porta.toUpper() == QLatin1String("GENERIC"))
            ImprimirSpoolerRaw(porta, texto);
        else if (porta == QLatin1String("TSPRN") || porta == QLatin1String("PRN"))
            platform::printer::write(QStringLiteral("TSPRN"), texto.toUtf8());
        else
            platform::printer::write(porta, ParaCodePage(texto) + "\r\n");
    } catch (const platform::printer::PrinterStatusError& e) {
        Mensagem(e.detail(), 20, true);
        return true;
    } catch (const platform::printer::PrinterError& e) {
        Mensagem(e.writing() ? QStringLiteral("Problemas ao enviar dados para a impressora !")
                             : "Problemas ao abrir a porta " + porta + " da impressora !",
                 20, true);
        return true;
    } catch (const std::exception&) {
        Mensagem("Problemas ao abrir conexão com a porta " + porta + " da impressora !", 20, true);
        return true;
    }
    return false;
}

int TGeraEtiquetaTesteira::EnviarArquivoSpooler(const QString& arquivo, const QString& impressora)
{
    // the named printer, else the one selected by the last raw job, else the first queue; a
    // printer that is no longer installed is not found
    const QString nome = impressora.isEmpty() ? ImpressoraSelecionada() : impressora;
    const QString fila = platform::printer::spoolerQueue(nome);
    if (fila.isEmpty()) {
        Mensagem("Impressora Padrão não localizada !" + CR
                     + "Caso não exista impressora Padrão Instale uma ou use impressão diretamente para porta da Impressora "
                       "selecionando por exemplo a porta \"LPT1\"!",
                 9, true);
        return 1;
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        Mensagem("Problemas ao transferir dados da impressão para fila de Impressão!" + CR + CR
                     + "Código Técnico do Erro => " + QString::number(int(f.error())),
                 9, true);
        return int(f.error());
    }
    try {
        platform::printer::writeSpooler(fila, f.readAll());
    } catch (const std::exception& e) {
        Mensagem("Problemas ao adicionar a impressão na fila de Impressão!" + CR + CR + "Código Técnico do Erro => "
                     + platform::exceptionMessage(e),
                 9, true);
        return 1;
    }
    return 0;
}
