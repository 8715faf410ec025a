/*
 * Mostly short Oracle lookups and updates, plus a few helpers for SQL text, widgets and data sets.
 * Each database routine builds its own short-lived query, adds the SQL line by line, binds the
 * values, runs it and returns plain data, so nothing is cached between calls. A bind cannot stand
 * for a table, column or sequence name, so those are spliced into the text after a pattern check.
 * Oracle errors pass through to the caller, except that LogotipoEmpresa turns them into a null
 * pointer and ProximoSequencial translates some of them. The rows behind InsereClausulaIn pile up
 * under a key until LimpaClausulaIn deletes them.
 */
#include "db/Rotinas.h"

#include "oradb/error.h"
#include "oradb/settings.h"
#include "platform/app/Exception.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTextEdit>
#include <QToolButton>

namespace db {
namespace {

// A query on the shared database, freed on every path.
struct Q {
    oradb::Query q;
    // The database is chosen before any SQL is added. AtualizaDataUsoLayout passes its own name;
    // the other routines take the default.
    explicit Q(const QString& database = kDataBase) { q.setDatabaseName(database); }
    oradb::Query* operator->() { return &q; }
};

}  // namespace

// Takes the time from the database server's clock, so stations with wrong clocks still agree.
// SYSDATE carries whole seconds, no fractions.
double DataHoraServidor() {
    Q q;
    q->SQL.Add(QStringLiteral("select SYSDATE \"Data\" from dual"));
    q->Open();
    return q->FieldByName(QStringLiteral("Data")).AsDateTime();
}

QString UsuarioBanco() {
    Q q;
    // USER is a reserved word in Oracle, so the alias has to stay in double quotes.
    q->SQL.Add(QStringLiteral("select user \"USER\" from dual"));
    q->Open();
    return q->FieldByName(QStringLiteral("USER")).AsString();
}

int EmpresaAtual() {
    Q q;
    q->SQL.Add(QStringLiteral("select VORKA.PKG_VORKA.Get_Empresa EMPRESA from dual"));
    q->Open();
    return int(q->FieldByName(QStringLiteral("EMPRESA")).AsInteger());
}

// A code of zero or less means all companies and is answered without a query. Otherwise the name
// is upper-cased by Unicode rules, so accented letters change too, unlike in asciiUpper.
QString NomeEmpresa(double codigo) {
    if (codigo <= 0) return QStringLiteral("<Todas>");
    Q q;
    q->SQL.Add(QStringLiteral("select RAZAO_SOCIAL NOME from VORKA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q->ParamByName(QStringLiteral("empresa")).setAsFloat(codigo);
    q->Open();
    return q->FieldByName(QStringLiteral("NOME")).AsString().toUpper();
}

// Returns null when there is no row, the column is NULL, the bytes do not decode as an image or
// anything throws. The caller must test the pointer and cannot tell these cases apart.
std::unique_ptr<QImage> LogotipoEmpresa() {
    try {
        Q q;
        q->SQL.Add(QStringLiteral("SELECT LOGOTIPO FROM VORKA_FIS.EMPRESA"));
        q->SQL.Add(QStringLiteral(" WHERE CODIGO_EMPRESA = VORKA.PKG_VORKA.GET_EMPRESA"));
        q->Open();
        if (q->IsEmpty()) return nullptr;
        oradb::Field& f = q->FieldByName(QStringLiteral("LOGOTIPO"));
        if (f.IsNull()) return nullptr;
        auto img = std::make_unique<QImage>();
        // No format is given, so Qt works it out from the data itself.
        if (!img->loadFromData(f.AsBlob()) || img->isNull()) return nullptr;
        return img;
    } catch (...) {
        return nullptr;
    }
}

namespace {
// Names spliced into a statement: schema-qualified plain identifiers only, so that no text
// handed to these routines can change the statement around them.
bool identificadorSimples(const QString& nome) {
    // One to three parts joined by dots, each starting with a letter and holding at most 30
    // characters (1 + 29). "VORKA_FIS.EMPRESA" passes; "1X" and "A B" do not. Being static, the
    // pattern is built only once.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}(\\.[A-Za-z][A-Za-z0-9_$#]{0,29}){0,2}$"));
    return re.match(nome).hasMatch();
}
// Throws the error code Oracle itself uses for a bad table name, before any query exists, so
// callers can handle both in the same way.
void exigeTabela(const QString& nome) {
    if (!identificadorSimples(nome)) throw oradb::Error::ora(903, QStringLiteral("invalid table name"), nome);
}
// A column, or a function of columns and numbers written by the calling code
// ("nvl(utiliza_rendimento,0)"): no blank between two words, so no clause can follow it.
bool expressaoDeColuna(const QString& texto) {
    // Blanks next to parentheses and commas are harmless and are removed first: "nvl( a , 0 )"
    // becomes "nvl(a,0)". A blank that remains lies between two words and fails the second
    // pattern.
    static const QRegularExpression espacos(QStringLiteral("\\s*([(),])\\s*"));
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_$#.,()]+$"));
    QString t = texto.trimmed();
    t.replace(espacos, QStringLiteral("\\1"));
    int nivel = 0;
    // Tracks the parenthesis depth. In "nvl(a,0)" the comma is met at depth 1 and accepted; in
    // "a,b" it is met at depth 0 and refused. The decrement sits inside the condition for the
    // closing parenthesis, so it must run for each one; a text like ")(" drops to -1 and fails at
    // once.
    for (QChar c : t) {
        if (c == u'(') ++nivel;
        else if (c == u')' && --nivel < 0) return false;
        else if (c == u',' && nivel == 0) return false;  // one column only
    }
    // A depth above zero means an unclosed parenthesis. Empty text fails too, as the pattern wants
    // at least one character.
    return nivel == 0 && re.match(t).hasMatch();
}
// Accepts a plain name or a single column expression. The error text quotes at most the first 30
// characters, while the full text goes along as the last argument.
void exigeColuna(const QString& nome) {
    if (!identificadorSimples(nome) && !expressaoDeColuna(nome))
        throw oradb::Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(nome.left(30).toUpper()), nome);
}
}  // namespace

// The column text serves twice, as the selected item and as the name used to fetch the field. Only
// the first row is read, and an empty table gives a default Variant.
oradb::Variant ConfigGeral(const QString& coluna) {
    exigeColuna(coluna);
    Q q;
    q->SQL.Add(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM VORKA.CONFIG_VORKA"));
    q->Open();
    if (q->IsEmpty()) return {};
    return q->FieldByName(coluna).Value();
}

oradb::Variant BuscaValor(const QString& tabela, const QString& coluna, const QString& chave,
                          const QString& condicao, const oradb::Variant& valor) {
    // the key and the condition are expressions by contract ("upper(ESTACAO)"), written by the
    // calling code; the table and the column are names
    exigeTabela(tabela);
    exigeColuna(coluna);
    Q q;
    // With table VORKA_FIS.EMPRESA, column RAZAO_SOCIAL and key CODIGO_EMPRESA this reads: SELECT
    // RAZAO_SOCIAL FROM VORKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1.
    q->SQL.Add(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ") + tabela +
               QStringLiteral(" WHERE ") + chave + QStringLiteral(" = :1"));
    // AND binds tighter than OR, so without the parentheses a condition containing OR could match
    // rows with another key.
    if (!condicao.isEmpty()) q->SQL.Add(QStringLiteral("AND (") + condicao + QStringLiteral(")"));
    // The value is bound as text, and Oracle converts it when the key is numeric. A null value
    // becomes an empty string, which Oracle treats as NULL; an equality with NULL is never true,
    // so no row is found.
    q->ParamByName(QStringLiteral("1")).setAsString(valor.isNull() ? QString() : valor.toString());
    q->Open();
    if (q->IsEmpty()) return {};
    // Read by position, because the result column of an expression need not carry the text passed
    // in.
    return q->Fields(0).Value();
}

BancoOcupado::BancoOcupado() : std::runtime_error(kTextoBancoOcupado.toStdString()) {}

// Recognises both forms of the busy condition: the exception already translated by
// ProximoSequencial and the raw Oracle error. The pointer casts yield null on a mismatch instead
// of throwing, so other exceptions simply give false.
bool BancoOcupado::eh(const std::exception& e) {
    if (dynamic_cast<const BancoOcupado*>(&e)) return true;
    auto* ora = dynamic_cast<const oradb::Error*>(&e);
    return ora && ora->code() == 30006;  // resource busy; acquire with WAIT timeout expired
}

// Each successful call uses up a number: Oracle does not give it back on rollback, so gaps are
// normal. The double result holds whole numbers exactly up to 2^53.
double ProximoSequencial(const QString& nome) {
    const QString n = nome.trimmed();
    const QString naoExiste = QStringLiteral("Sequence ") + n + QStringLiteral(" não existe!");
    // A malformed name gets the same message as a missing sequence, so callers have one case to
    // handle.
    if (!identificadorSimples(n)) throw platform::Exception(naoExiste);
    try {
        Q q;
        q->SQL.Add(QStringLiteral("SELECT ") + n + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        q->Open();
        return q->FieldByName(QStringLiteral("SEQUENCIAL")).AsFloat();
    } catch (const oradb::Error& e) {
        // sequence does not exist / object not visible to this user / not allowed
        if (e.code() == 2289 || e.code() == 942 || e.code() == 1031) throw platform::Exception(naoExiste);
        if (BancoOcupado::eh(e)) throw BancoOcupado();
        // A bare throw passes on the original exception with its code intact.
        throw;
    }
}

void LimpaClausulaIn(int chave) {
    Q q;
    q->SQL.Add(QStringLiteral("DELETE VORKA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q->ParamByName(QStringLiteral("Chave")).setAsInteger(chave);
    q->ExecSQL();
}

// Whole and fractional numbers both become a double. A date is wrapped in DataHora so that the
// constructor can tell it from a plain number. Other kinds give a default-constructed value.
ValorClausula ValorClausula::fromVariant(const oradb::Variant& v) {
    switch (v.kind()) {
        case oradb::Variant::Int:
        case oradb::Variant::Double: return ValorClausula(v.toDouble());
        case oradb::Variant::Date: return ValorClausula(DataHora{v.toDateTime()});
        case oradb::Variant::Text: return ValorClausula(v.toString());
        default: return ValorClausula();
    }
}

// Adds one row per call, with the value in the column that fits its kind. To replace a list, call
// LimpaClausulaIn with the same key first, then this once per value.
void InsereClausulaIn(int chave, const ValorClausula& valor) {
    QString coluna;
    switch (valor.kind()) {
        // The text also closes the column list opened in the INSERT line, so the parenthesis must
        // stay in each case.
        case ValorClausula::Numero: coluna = QStringLiteral("NUMERO ) "); break;
        case ValorClausula::Data: coluna = QStringLiteral("DATA )"); break;
        case ValorClausula::Caracter: coluna = QStringLiteral("CARACTER ) "); break;
        default: throw platform::Exception(QStringLiteral("Tipo de dado inválido!"));
    }
    Q q;
    q->SQL.Add(QStringLiteral("INSERT INTO VORKA.CLAUSULA_IN ( CHAVE , "));
    q->SQL.Add(coluna);
    q->SQL.Add(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    q->ParamByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    // Typed binds: no text round trip through the session's number and date formats.
    oradb::Param& dados = q->ParamByName(QStringLiteral("DADOS"));
    // An unknown kind has already thrown in the first switch, so the default here can only be
    // text. A date is read through numero() as well, but bound as a date.
    switch (valor.kind()) {
        case ValorClausula::Numero: dados.setAsFloat(valor.numero()); break;
        case ValorClausula::Data: dados.setAsDateTime(valor.numero()); break;
        default: dados.setAsString(valor.texto()); break;
    }
    q->ExecSQL();
}

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo) {
    // An empty search text would match without moving forward, and the loop below would never end.
    if (antigo.isEmpty()) return texto;
    QString result;
    qsizetype from = 0;
    for (;;) {
        qsizetype at = texto.indexOf(antigo, from, Qt::CaseSensitive);
        if (at < 0) {
            result += QStringView(texto).mid(from);
            return result;
        }
        result += QStringView(texto).mid(from, at - from);
        result += novo;
        // Continues after the match in the source text, so inserted text is not searched again:
        // replacing "a" with "aa" in "aba" gives "aabaa" and stops.
        from = at + antigo.size();
    }
}

// Works on each SQL line separately, so a text that is split over two lines is not found.
void SubstituiTextoLinhas(oradb::Query& query, const QString& antigo, const QString& novo) {
    for (int i = 0; i < query.SQL.Count(); ++i) query.SQL.set(i, SubstituiTexto(query.SQL[i], antigo, novo));
}

namespace {

// How a widget is switched: by its read-only flag, by its enabled state, or not at all itself,
// only through its children.
enum class Kind { ReadOnlyEdit, EnableControl, Other };

// The kind property, when set, decides before the widget's class is looked at. The tests run in
// order and the first match wins.
Kind classify(QWidget* w) {
    const QString kind = w->property(kKindProperty).toString();
    if (kind == QLatin1String("DBEdit")) return Kind::ReadOnlyEdit;
    if (!kind.isEmpty()) return Kind::EnableControl;  // NumEdit, MaskEdit, RadioGroup, DateEdit, LookupCombo, Grid
    if (auto* le = qobject_cast<QLineEdit*>(w)) {
        // a plain single-line box; masked and derived edit kinds are switched off instead
        bool plain = QByteArray(w->metaObject()->className()) == "QLineEdit" && le->inputMask().isEmpty();
        return plain ? Kind::ReadOnlyEdit : Kind::EnableControl;
    }
    if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return Kind::EnableControl;
    if (qobject_cast<QAbstractSpinBox*>(w)) return Kind::EnableControl;  // numeric and date edits
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w) || qobject_cast<QCheckBox*>(w))
        return Kind::EnableControl;
    if (qobject_cast<QAbstractItemView*>(w)) return Kind::EnableControl;
    return Kind::Other;  // labels, panels, plain combo boxes, radio buttons...
}

}  // namespace

// Switches the controls below the container, not the container itself. Only direct children are
// listed and recursion is chosen per widget; a full search would also reach inner parts, such as
// the line edit inside a spin box.
void HabilitaControles(QWidget* container, bool habilita) {
    if (!container) return;
    const auto children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        Kind k = classify(w);
        // containers first, depth first (controls keep their inner widgets alone)
        if (k == Kind::Other || w->property(kKindProperty).toString() == QLatin1String("RadioGroup")) {
            if (!w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
                HabilitaControles(w, habilita);
        }
        switch (k) {
            case Kind::ReadOnlyEdit:
                // A DBEdit need not be a QLineEdit; for other classes the flag is set through the
                // Qt property of that name.
                if (auto* le = qobject_cast<QLineEdit*>(w)) le->setReadOnly(!habilita);
                else w->setProperty("readOnly", !habilita);
                break;
            case Kind::EnableControl: w->setEnabled(habilita); break;
            case Kind::Other: break;
        }
    }
}

// Stops at the first changed field. In Edit state the fields are compared with the fetched row, in
// Insert state a field that is not null counts as a change, and in other states the result is
// false.
bool RegistroAlterado(oradb::Query* query) {
    if (!query || !query->Active()) return false;
    const auto state = query->State();
    // a record being inserted is the current record even on an empty data set
    if (state != oradb::DataSetState::Insert && (query->IsEmpty() || query->currentRow() < 0)) return false;
    for (int i = 0; i < query->FieldCount(); ++i) {
        oradb::Field& f = query->Fields(i);
        const oradb::Variant now = f.Value();
        if (f.dataType == oradb::DataType::Blob) {
            // Blob contents are compared only if the data set reports a modification, which spares
            // loading and comparing large values.
            if (!query->Modified()) continue;
            if (state == oradb::DataSetState::Insert) {
                if (!now.isNull()) return true;
            } else if (state == oradb::DataSetState::Edit) {
                if (now.toBlob() != query->cell(query->currentRow(), i).toBlob()) return true;
            }
            continue;
        }
        if (state == oradb::DataSetState::Edit) {
            // the fetched row keeps the old values until Post
            const oradb::Variant& old = query->cell(query->currentRow(), i);
            // Compared as text, so a difference shows only if the two values print differently.
            if (now.toString() != old.toString()) return true;
        } else if (state == oradb::DataSetState::Insert) {
            if (!now.isNull()) return true;
        }
    }
    return false;
}

namespace {
// Shifts only a to z, which lie 32 above their capitals. Accented letters stay as they are: "são"
// becomes "SãO".
QString asciiUpper(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return r;
}
}  // namespace

QString NomeTerminal() {
    // the station's name: environment ClientName, else the machine's setting of that name
    const QString client = oradb::installationSetting("ClientName");
    const QString t = client.trimmed();
    // The setting is dropped for the computer name when it is blank, shorter than four characters
    // once trimmed, one of two fixed texts, or contains a question mark or character 0xFF.
    bool useComputer = t.isEmpty() || client == QLatin1String("Console") ||
                       client == QLatin1String("MS Sans Serif") || t.size() < 4 ||
                       client.contains(QLatin1Char('?')) || client.contains(QChar(0xFF));
    if (!useComputer) return asciiUpper(client);
    QString host = QSysInfo::machineHostName();
    int dot = host.indexOf(QLatin1Char('.'));
    // Cuts the domain, then keeps at most 15 characters: "estacao-financeiro.rede.local" ends as
    // "ESTACAO-FINANCE". A name that starts with a dot is not cut here.
    if (dot > 0) host = host.left(dot);
    return asciiUpper(host.left(15));
}

// Turns pairs of hex digits into bytes and pairs of bytes into UTF-16 characters, low byte first:
// "41004200" gives bytes 41 00 42 00 and the text "AB". An odd last digit is ignored.
QString HexParaTexto(const QByteArray& hex) {
    QByteArray bytes;
    const int count = int(hex.size() / 2);
    bytes.reserve(count);
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (int i = 0; i < count; ++i) {
        int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        // The first pair that is not hex ends the decoding; what was read before it is kept.
        if (hi < 0 || lo < 0) break;
        bytes.append(char(hi * 16 + lo));
    }
    QString r;
    // The bound drops a lone last byte. The uchar casts matter where char is signed: byte E3 would
    // otherwise turn negative and spoil the high half.
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        r += QChar(ushort(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8)));
    return r;
}

void AtualizaDataUsoLayout(const QString& database, double idLayout) {
    Q q(database);
    q->SQL.Add(QStringLiteral(" begin "));
    q->SQL.Add(QStringLiteral("   vorka_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "));
    // This is a PL/SQL block, so the semicolon after end is required, unlike in a plain SQL
    // statement.
    q->SQL.Add(QStringLiteral(" end; "));
    // The block spells the bind in lower case, so this relies on a lookup that ignores case.
    q->ParamByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(idLayout);
    q->ExecSQL();
}

// Returns the rows as "name=value" lines ordered by n_value, then deletes them. A second call
// therefore gives empty text until new rows are written.
QString ParametrosSessaoBDE() {
    QString text;
    {
        // The inner block frees the reading query before the delete runs. If reading throws, the
        // delete is not reached and the rows stay.
        Q q;
        q->SQL.Add(QStringLiteral("select * from vorka.vorka_session where name like '*BDE*%' order by n_value"));
        q->Open();
        while (!q->Eof()) {
            QString name = q->FieldByName(QStringLiteral("name")).AsString();
            // In LIKE only the percent sign is a wildcard here; the asterisks are literal, so the
            // marker is really part of the name and is removed.
            name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
            text += name + QLatin1Char('=') + q->FieldByName(QStringLiteral("c_value")).AsString() +
                    QStringLiteral("\r\n");
            q->Next();
        }
    }
    Q del;
    del->SQL.Add(QStringLiteral("delete vorka.vorka_session where name like '*BDE*%'"));
    del->ExecSQL();
    return text;
}

void BuscaRastreioOrigem(TRastreioOrigem& r, double id) {
    Q q;
    // Oracle's decode treats two NULLs as equal, which the sums depend on. A lot row with a
    // receipt item counts as received; one without it, but with a PCP table and no return lot,
    // counts as produced; the rest add 0. Rows of 100 received and 30 and 20 produced give 100, 50
    // and a balance of 50. The joins are inner, so an item with no lot row yields nothing.
    const char* sql[] = {
        "select i.id_recepcao_item_rastreado,",
        "       r.id_recepcao_produto id_ordemRecebimento,",
        "       r.data_recepcao,",
        "       pr.codigo_produto,",
        "       substr(pr.descricao_produto, 1, 40) descricao_produto,",
        "       pr.codigo_unidade_medida,",
        "       i.sif,",
        "       nvl(i.tipo, r.tipo_certificado) tipo_documento,",
        "       nvl(i.documento, r.certificado_sanitario) documento,",
        "       i.data_producao,",
        "       i.data_validade,",
        "       i.lote,",
        "       sum(decode(l.id_item_recepcao_produto, null, 0, l.peso)) Recepcionado,",
        "       sum(decode(l.id_item_recepcao_produto, null,",
        "                  decode(l.id_tabela_pcp, null, 0,",
        "                         decode(l.id_item_lote_devolucao, null, l.peso, 0)), 0)) Produzido,",
        "       sum(decode(l.id_item_recepcao_produto, null, 0, l.peso)) -",
        "       sum(decode(l.id_item_recepcao_produto, null,",
        "                  decode(l.id_tabela_pcp, null, 0,",
        "                         decode(l.id_item_lote_devolucao, null, l.peso, 0)), 0)) Saldo",
        "  from VORKA_PCP.RECEPCAO_ITEM_RASTREADO i,",
        "       VORKA_VEN.RECEPCAO_PRODUTO r,",
        "       VORKA_VEN.PRODUTO pr,",
        "       VORKA_PCP.LOTE_ENTRADA l",
        " where r.id_recepcao_produto = i.id_recepcao_produto",
        "   and pr.sequencial_produto = i.sequencial_produto",
        "   and l.id_rastreio_origem = i.id_recepcao_item_rastreado",
        "   and nvl(i.ignorar_recepcao,0) = 0",
        "   and i.id_recepcao_item_rastreado = :id_recepcao_item_rastreado",
        " group by i.id_recepcao_item_rastreado, pr.codigo_produto, pr.descricao_produto,",
        "          pr.codigo_unidade_medida, i.sif, i.tipo, r.tipo_certificado, i.documento,",
        "          r.certificado_sanitario, i.data_producao, i.data_validade, i.lote,",
        "          r.id_recepcao_produto, r.data_recepcao",
    };
    for (const char* line : sql) q->SQL.Add(QString::fromUtf8(line));
    q->ParamByName(QStringLiteral("id_recepcao_item_rastreado")).setAsFloat(id);
    q->Open();
    // Reset only after the query has opened: if it throws, the caller's record is untouched, and
    // if no row is found the record comes back with default values.
    r = TRastreioOrigem();
    if (q->IsEmpty()) return;
    r.idOrdemRecebimento = q->FieldByName(QStringLiteral("id_ordemRecebimento")).AsFloat();
    r.idRastreioOrigem = q->FieldByName(QStringLiteral("id_recepcao_item_rastreado")).AsFloat();
    r.dataRecebimento = q->FieldByName(QStringLiteral("data_recepcao")).AsDateTime();
    r.pesoRecepcionado = q->FieldByName(QStringLiteral("Recepcionado")).AsFloat();
    r.pesoProduzido = q->FieldByName(QStringLiteral("Produzido")).AsFloat();
    r.saldoProduzir = q->FieldByName(QStringLiteral("Saldo")).AsFloat();
    r.unidadeMedida = q->FieldByName(QStringLiteral("codigo_unidade_medida")).AsString();
}

}  // namespace db
