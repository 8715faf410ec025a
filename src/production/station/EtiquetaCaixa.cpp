// Box labels printed after a booking, inside its transaction: the slaughter destination's label and
// the production line's entry label. An export layout (a statement and its fields grouped in
// records) becomes one SELECT whose columns are the formatted fields; each record of each row is
// one text line sent to the label printer. The lines are built completely before the port is
// opened, so a layout that fails never leaves a half-written port file.
#include "db/Rotinas.h"
#include "labels/CodePage.h"
#include "labels/GeraEtiquetaTesteira.h"
#include "labels/QuarteioImpressora.h"
#include "platform/app/Exception.h"
#include "platform/printer/PrinterOutput.h"
#include "production/station/PesagemDesossaDetalhe.h"

#include <QDebug>
#include <functional>

namespace {

// One label job as imprimeLayout takes it: which layout to use, what to say when it cannot be
// used, and how to fill its parameters. The two callers below differ only in these values.
struct Layout {
    double id = 0;            // 0: none configured
    bool ativo = false;
    QString nome;             // as written in the inactive message
    QString semLayout;        // message when none is configured
    // Called twice per label, once before each Open of Q_SQL, because the second statement
    // replaces the text of the first. It must therefore give the same values each time.
    std::function<void(oradb::Query&)> parametros;
};

// A null stays a null, so that a missing date is not turned into some real day; other values are
// rebuilt as a date.
oradb::Variant dataOuNulo(const oradb::Variant& v) {
    return v.isNull() ? oradb::Variant() : oradb::Variant::date(v.toDateTime());
}

// Layout statements are configured in the database and need not use each parameter the station
// offers, so a name that is absent is skipped without error. The type is set even when the value
// is null, which keeps a null bound as the intended type.
void atribui(oradb::Query& q, const char* nome, oradb::DataType tipo, const oradb::Variant& valor) {
    oradb::Param* p = q.Params().FindParam(QString::fromLatin1(nome));
    if (!p) return;
    p->dataType = tipo;
    p->Value = valor;
}

// The record key of a result column: its name up to the first "_" (X1, X1_1 and X1_2 are one record).
QString chave(const QString& coluna) { return coluna.section(QLatin1Char('_'), 0, 0); }

}  // namespace

// Turns the current row of Q_Campos into one column expression and appends it to TempSQL. Q_SQL
// must be open on the layout's own statement at this point, because the type of a variable field
// ("V") is looked up there. A constant is handled as a string.
void TF_PesagemDesossaDetalhe::MontaColunaLayout() {
    const QString tipo = Q_Campos.FieldByName(QStringLiteral("TIPO")).AsString();
    const QString conteudo = Q_Campos.FieldByName(QStringLiteral("CONTEUDO")).AsString();
    const bool variavel = tipo == QLatin1String("V");
    oradb::DataType kind = oradb::DataType::String;
    if (variavel) {
        oradb::Field* f = Q_SQL.FindField(conteudo);
        // Raised inside the try of imprimeLayout, which closes both queries and empties TempSQL
        // before passing the message on.
        if (!f) throw platform::Exception(QStringLiteral("Field '") + conteudo + QStringLiteral("' not found"));
        kind = f->dataType;
    }
    const QString e = ExpressaoCampo(int(Q_Campos.FieldByName(QStringLiteral("ORDEM_REGISTRO")).AsInteger()),
                                     variavel ? QStringLiteral("V") : QStringLiteral("C"), conteudo,
                                     Q_Campos.FieldByName(QStringLiteral("FORMATO")).AsString(),
                                     Q_Campos.FieldByName(QStringLiteral("TAMANHO")).AsString(), false,
                                     Q_Campos.FieldByName(QStringLiteral("FIXO")).AsInteger() == 1, kind, nullptr);
    if (e.isEmpty()) return;  // a column of a type the label cannot show adds nothing
    // An empty TempSQL is what marks the first column, so the caller has to clear it before the
    // first field. Two expressions a and b give "SELECT a, b"; the FROM part is added by
    // imprimeLayout.
    TempSQL += TempSQL.isEmpty() ? QStringLiteral("SELECT ") + e : QStringLiteral(", ") + e;
}

// One layout printed to the quartering printer's port. Missing or inactive layout: message and
// failure marks, nothing printed. Any failure while printing raises with its message.
static void imprimeLayout(TF_PesagemDesossaDetalhe& f, const Layout& l) {
    // A configuration problem returns normally after its message, while a printing failure raises.
    // Callers see the first only through the marks left by MarcaFalha.
    if (l.id == 0) {
        f.MostraPainel(l.semLayout, 15);
        f.MarcaFalha(false);
        return;
    }
    if (!l.ativo) {
        f.MostraPainel(QStringLiteral("O Layout (") + l.nome + QStringLiteral(") encontra-se inativo! Por favor, verifique! "), 15);
        f.MarcaFalha(false);
        return;
    }
    // Without the printer form the port name is empty, and it is handed to the writer as it is.
    const QString porta = f.F_PesagemQuarteioImpressora ? f.F_PesagemQuarteioImpressora->ComboBox1->currentText() : QString();
    QByteArray bytes;
    QString texto;
    try {
        // The stored statement is used twice: first alone, to learn the column types, then as the
        // subquery that the formatted columns select from.
        const QString sqlLayout = db::BuscaValor(QStringLiteral("VORKA_VEN.LAYOUT_EXP"), QStringLiteral("SQL"),
                                                 QStringLiteral("ID_LAYOUT_EXP"), QString(),
                                                 oradb::Variant(oradb::numberText(l.id)))
                                      .toString();
        f.Q_SQL.setDatabaseName(db::kDataBase);
        f.Q_SQL.Close();
        f.Q_SQL.SQL.setText(sqlLayout);
        l.parametros(f.Q_SQL);
        f.Q_SQL.Open();  // only for the type of each column
        f.Q_Campos.setDatabaseName(db::kDataBase);
        f.Q_Campos.Close();
        // The ordering matters beyond looks: columns are created in this order, and the line
        // splitting below expects the fields of one record to stand next to each other.
        f.Q_Campos.SQL.setText(QStringLiteral(
            "select r.ordem ordem_registro, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO, l.ORDEM, l.TIPO, l.FORMATO, "
            "l.TAMANHO, l.CONTEUDO, l.NOME, r.FIXO from VORKA_VEN.LAYOUT_EXP_CAMPO l, vorka_ven.layout_exp_registro r "
            "where l.id_layout_exp_registro = r.id_layout_exp_registro and r.id_layout_exp = :id_layout_exp "
            "ORDER BY r.ordem, l.ordem"));
        f.Q_Campos.ParamByName(QStringLiteral("id_layout_exp")).setAsFloat(l.id);
        f.Q_Campos.Open();
        f.TempSQL.clear();
        for (f.Q_Campos.First(); !f.Q_Campos.Eof(); f.Q_Campos.Next()) f.MontaColunaLayout();
        f.Q_Campos.Close();
        // When no field produced an expression, a single NULL column keeps the statement valid and
        // lets the same row loop run.
        const QString final = f.TempSQL.isEmpty() ? QStringLiteral("SELECT NULL LINHA FROM (") + sqlLayout + QStringLiteral(")")
                                                  : f.TempSQL + QStringLiteral("   FROM (") + sqlLayout + QStringLiteral(")");
        f.TempSQL.clear();
        f.Q_SQL.Close();
        f.Q_SQL.SQL.setText(final);
        // The new text wraps the same stored statement, so its parameters have to be filled in
        // again before opening.
        l.parametros(f.Q_SQL);
        f.Q_SQL.Open();
        for (f.Q_SQL.First(); !f.Q_SQL.Eof(); f.Q_SQL.Next()) {
            QString linha;
            // Starting from the first column's own key keeps that column from closing an empty
            // line ahead of the first record.
            QString atual = f.Q_SQL.FieldCount() > 0 ? chave(f.Q_SQL.Fields(0).FieldName) : QString();
            for (int c = 0; c < f.Q_SQL.FieldCount(); ++c) {
                const oradb::Field& campo = f.Q_SQL.Fields(c);
                const QString k = chave(campo.FieldName);
                // A change of key closes the line. Columns X1, X1_1, X2 holding "A", "B", "C"
                // build "AB", then X2 differs from X1, so "AB" is written out and a new line
                // starts with "C". Only the previous column's key is compared, so X1, X2, X1_1
                // would give three lines.
                if (k != atual) {
                    texto += linha.trimmed() + QStringLiteral("\r\n");
                    linha = campo.AsString();
                } else {
                    linha += campo.AsString();
                }
                atual = k;
            }
            // The last record of a row has no key change after it, so it is closed here. trimmed()
            // cuts blanks at both ends of a line, leading ones included.
            texto += linha.trimmed() + QStringLiteral("\r\n");
        }
        f.Q_SQL.Close();
        // 3. the Windows text printer, or a port / printer share / file opened for rewriting
        bytes = porta == QLatin1String("TSPRN") ? texto.toUtf8() : ParaCodePage(texto);
        // By now the whole text is built and converted, and Q_SQL is closed; the port is the last
        // thing that can fail.
        platform::printer::write(porta, bytes);
        // Counted only after the write returned without raising.
        ++f.etiquetasEnviadas;
    } catch (const std::exception& e) {
        // The queries and TempSQL are members shared by both labels, so they are put back to
        // closed and empty before the failure goes on to the caller.
        f.TempSQL.clear();
        f.Q_SQL.Close();
        f.Q_Campos.Close();
        throw platform::Exception(platform::exceptionMessage(e));
    }
}

// Reads the current row of Q_VerificaDestino, so that query must be open on the destination. A
// null LAYOUT becomes 0, which imprimeLayout reports as not configured.
void TF_PesagemDesossaDetalhe::ImprimeEtiquetaDestino() {
    Layout l;
    const oradb::Field& layout = Q_VerificaDestino.FieldByName(QStringLiteral("LAYOUT"));
    l.id = layout.IsNull() ? 0 : layout.AsFloat();
    l.ativo = Q_VerificaDestino.FieldByName(QStringLiteral("ATIVO")).AsInteger() != 0;
    // The inactive message shows the layout's number here, whereas the line label below shows a
    // description.
    l.nome = oradb::numberText(l.id);
    l.semLayout = QStringLiteral("É necessário configurar o Layout de Etiqueta no cadastro Destino do Abate!!!");
    // Without an open, non-empty slaughter record its fields are not touched, and LOTE and DIA go
    // to the layout as nulls.
    const bool registro = Q_RegistroAbate.Active() && !Q_RegistroAbate.IsEmpty();
    const oradb::Variant lote = registro ? Q_RegistroAbate.FieldByName(QStringLiteral("LOTE_ETIQUETA")).Value() : oradb::Variant();
    const oradb::Variant dia = registro ? Q_RegistroAbate.FieldByName(QStringLiteral("DIA")).Value() : oradb::Variant();
    const double producao = Contexto.dataDesossa;
    const oradb::Variant abate = dataOuNulo(Contexto.ordem.DATA_ABATE);
    // The values are captured by copy, so both runs of the statement receive the same ones
    // whatever happens to the queries in between.
    l.parametros = [=](oradb::Query& q) {
        atribui(q, "LOTE", oradb::DataType::String, lote.isNull() ? oradb::Variant() : oradb::Variant(lote.toString()));
        atribui(q, "DATA_PRODUCAO", oradb::DataType::DateTime, oradb::Variant::date(producao));
        atribui(q, "DATA_ABATE", oradb::DataType::DateTime, abate);
        atribui(q, "DIA", oradb::DataType::String, dia.isNull() ? oradb::Variant() : oradb::Variant(dia.toString()));
    };
    imprimeLayout(*this, l);
}

void TF_PesagemDesossaDetalhe::ImprimeEtiquetaLinha() {
    Layout l;
    l.id = Contexto.ID_LAYOUT_ETQ_ENTRADA_DESOSSA;
    // A null flag counts as inactive, so the layout is refused with a message and not printed.
    l.ativo = !Contexto.ETIQUETA_ATIVA.isNull() && Contexto.ETIQUETA_ATIVA.toInt() != 0;
    l.nome = Contexto.DESCRICAO_ETIQUETA;
    l.semLayout = QStringLiteral("É necessário configurar o Layout de Etiqueta no Cadastro de Linha de Produção!!!");
    const double ordem = OrdemAtual();
    l.parametros = [=](oradb::Query& q) { atribui(q, "ID_ORDEM_PRODUCAO", oradb::DataType::Float, oradb::Variant(ordem)); };
    imprimeLayout(*this, l);
}

// Leaves a trace of a discarded label in the application log and in the database. An insert that
// fails ends as a warning and is not raised, so the caller carries on either way.
void TF_PesagemDesossaDetalhe::RegistraEtiquetaDescartada(const QString& texto) {
    qWarning().noquote() << "desossa:" << texto;
    try {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.setText(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA_LOG (ID_PESAGEM_DESOSSA_LOG, DATA, USERNAME, "
                                     "DESCRICAO, LIBERACAO, ID_ORDEM_PRODUCAO) VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA_LOG.NEXTVAL, "
                                     "SYSDATE, :USERNAME, :DESCRICAO, 0, :ID_ORDEM_PRODUCAO)"));
        q.ParamByName(QStringLiteral("USERNAME")).setAsString(Usuario_conectado);
        // The table row keeps at most the first 250 characters; the warning above carries the full
        // text.
        q.ParamByName(QStringLiteral("DESCRICAO")).setAsString(texto.left(250));
        q.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
        q.ExecSQL();
    } catch (const std::exception& e) {
        qWarning().noquote() << "desossa: log not written:" << platform::exceptionMessage(e);
    }
}
