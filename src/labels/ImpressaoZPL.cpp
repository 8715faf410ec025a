#include "labels/ImpressaoZPL.h"

#include "db/Rotinas.h"
#include "oradb/query.h"
#include "platform/app/Exception.h"
#include "platform/printer/PrinterOutput.h"

#include <QMutex>

namespace {

QMutex selecionadaMutex;
QString selecionada;

std::unique_ptr<oradb::Query> novaQuery(const QString& database)
{
    auto q = std::make_unique<oradb::Query>();
    q->setDatabaseName(database);
    return q;
}

// Gives a parameter a type and a value as the data-access layer would; false when the value
// cannot take that type.
bool atribuiParametro(oradb::Param& p, oradb::DataType tipo, const oradb::Variant& valor)
{
    using oradb::DataType;
    p.dataType = tipo;
    if (valor.isNull()) {
        p.Value = oradb::Variant();
        return true;
    }
    bool ok = true;
    switch (tipo) {
    case DataType::String:
        p.Value = valor.toString();
        break;
    case DataType::Integer:
    case DataType::Float: {
        double d = 0;
        if (valor.kind() == oradb::Variant::Text) {
            const QString t = valor.toString().trimmed();
            if (t.isEmpty()) {
                p.Value = oradb::Variant();
                return true;
            }
            d = t.toDouble(&ok);
            if (!ok)
                return false;
        } else {
            d = valor.toDouble();
        }
        p.Value = tipo == DataType::Integer ? oradb::Variant(qint64(d)) : oradb::Variant(d);
        break;
    }
    case DataType::DateTime:
        if (valor.kind() == oradb::Variant::Text) {
            const QString t = valor.toString().trimmed();
            if (t.isEmpty()) {
                p.Value = oradb::Variant();
                return true;
            }
            const QDateTime dt = QDateTime::fromString(t, t.size() > 10 ? "dd/MM/yyyy HH:mm:ss" : "dd/MM/yyyy");
            if (!dt.isValid())
                return false;
            p.Value = oradb::Variant::date(oradb::toDays(dt));
        } else {
            p.Value = oradb::Variant::date(valor.toDateTime());
        }
        break;
    default:
        p.Value = valor;
        break;
    }
    return true;
}

}  // namespace

QString TextoIdLayout(double id) { return oradb::Variant(id).toString(); }

int TParametrosEtiquetaList::Add(PParametrosEtiqueta Value)
{
    items_.emplace_back(Value);
    return int(items_.size()) - 1;
}

int TParametrosEtiquetaList::Add(const QString& nome, oradb::DataType tipo, const oradb::Variant& valor)
{
    return Add(new TParametrosEtiqueta{nome, valor, tipo});
}

PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString& ParamName) const
{
    const QString nome = ParamName.toUpper();
    for (const auto& p : items_)
        if (p->nome.toUpper() == nome)
            return p.get();
    return nullptr;
}

bool TParametrosEtiquetaList::ImprimirLayoutZPL(const QString& porta, const QString& sqlLayout,
                                                const QString& resolucao, double idLayout)
{
    const QString id = TextoIdLayout(idLayout);
    QString codigo = resolucao;
    if (codigo.isEmpty()) {
        auto q = novaQuery(db::kDataBase);
        q->SQL.setText("select b.resolucao_impressora_zebra from vorka_pcp.parametro_balanca b "
                       "where b.codigo_empresa = :codigo_empresa and b.estacao = :estacao");
        q->ParamByName("codigo_empresa").setAsInteger(db::EmpresaAtual());
        q->ParamByName("estacao").setAsString(db::NomeTerminal());
        q->Open();
        codigo = q->IsEmpty() ? QStringLiteral("1") : q->Fields(0).AsString();
    }

    auto layout = novaQuery(db::kDataBase);
    layout->SQL.setText("SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi "
                        "FROM VORKA_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP AND L.NOVO_LAYOUT = 1");
    layout->ParamByName("ID_LAYOUT_EXP").setAsFloat(idLayout);
    layout->Open();
    if (layout->IsEmpty())
        throw platform::Exception("Layout Etiqueta (" + id + ") não localizado. Por favor verifique.");
    if (layout->Fields(0).AsString().trimmed().isEmpty())
        throw platform::Exception("O campo Comando SQL do Layout Etiqueta (" + id + ") está vazio. Por favor verifique.");
    struct Resolucao {
        const char* codigo;
        int coluna;
        const char* dpi;
    };
    static const Resolucao resolucoes[] = {{"1", 1, "203 dpi"}, {"2", 2, "300 dpi"}, {"3", 3, "600 dpi"}};
    QString modelo;
    for (const Resolucao& r : resolucoes) {
        if (codigo != QLatin1String(r.codigo))
            continue;
        modelo = layout->Fields(r.coluna).AsString();
        if (modelo.trimmed().isEmpty())
            throw platform::Exception("O campo Código ZPL " + QString::fromLatin1(r.dpi) + " do Layout Etiqueta (" + id
                                      + ") está vazio. Por favor verifique.");
    }

    auto sql = novaQuery(db::kDataBase);
    sql->SQL.setText(sqlLayout.isEmpty() ? layout->Fields(0).AsString() : sqlLayout);
    layout.reset();
    sql->Prepare();
    for (oradb::Param& p : sql->Params().items())
        if (!GetParam(p.Name))
            throw platform::Exception("Parâmetro (" + p.Name + ") informado no SQL do Layout de Etiqueta (" + id
                                      + ") não previsto na Rotina de Impressão");
    for (oradb::Param& p : sql->Params().items()) {
        const PParametrosEtiqueta e = GetParam(p.Name);
        if (!atribuiParametro(p, e->tipoDados, e->valor))
            throw platform::Exception("Atenção Problemas no parâmetro " + p.Name + " com valor " + e->valor.toString()
                                      + " e tipo de dados " + QString::number(int(e->tipoDados)));
    }
    sql->Open();
    // Every label is built and sent before the next row is filled.
    for (sql->First(); !sql->Eof(); sql->Next()) {
        QString texto = modelo;
        for (int c = 0; c < sql->FieldCount(); ++c) {
            const oradb::Field& f = sql->Fields(c);
            const QString tag = "<<" + f.FieldName + ">>";
            if (texto.contains(tag, Qt::CaseSensitive))
                texto.replace(tag, f.AsString(), Qt::CaseInsensitive);
            const QString tagUnicode = "<<UNICODE " + f.FieldName + ">>";
            if (texto.contains(tagUnicode, Qt::CaseSensitive))
                texto.replace(tagUnicode, db::HexParaTexto(f.AsString().toLatin1()), Qt::CaseInsensitive);
        }
        EnviarParaPorta(texto, porta);
        db::AtualizaDataUsoLayout(db::kDataBase, idLayout);
    }
    return true;
}

void EnviarParaPorta(const QString& texto, const QString& porta)
{
    if (texto.trimmed().isEmpty())
        return;
    try {
        if (porta.toUpper() == QLatin1String("GENERIC"))
            ImprimirSpoolerRaw(QStringLiteral("Generic"), texto);
        else if (porta == QLatin1String("TSPRN"))
            platform::printer::write(porta, texto.toUtf8());
        else
            platform::printer::write(porta, texto.toUtf8() + "\r\n");
    } catch (const platform::printer::PrinterStatusError& e) {
        throw platform::Exception(e.detail());
    } catch (const std::exception&) {
        throw platform::Exception("Problemas ao abrir conexão com a porta " + porta + " da impressora !");
    }
}

void ImprimirSpoolerRaw(const QString& nomeImpressora, const QString& texto)
{
    const QString fila = platform::printer::spoolerQueue(nomeImpressora);
    if (fila.isEmpty())
        throw platform::printer::PrinterError("nenhuma fila de impressão com o nome " + nomeImpressora);
    SelecionaImpressora(fila);
    platform::printer::writeSpooler(fila, texto.toUtf8());
}

QString ImpressoraSelecionada()
{
    QMutexLocker lock(&selecionadaMutex);
    return selecionada;
}

void SelecionaImpressora(const QString& fila)
{
    QMutexLocker lock(&selecionadaMutex);
    selecionada = fila;
}
