#pragma once
// Shared database routines. Each one that touches the database runs one short-lived query on
// "Data_Base" and lets database errors through unchanged unless said otherwise.
#include "oradb/query.h"
#include "oradb/variant.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

class QWidget;

namespace db {

inline const QString kDataBase = QStringLiteral("Data_Base");

double DataHoraServidor();           // SYSDATE as a day number
QString UsuarioBanco();
int EmpresaAtual();
QString NomeEmpresa(double codigo);  // upper case; "<Todas>" for codes <= 0
std::unique_ptr<QImage> LogotipoEmpresa();  // never raises; null when there is no logo
oradb::Variant ConfigGeral(const QString& coluna);
oradb::Variant BuscaValor(const QString& tabela, const QString& coluna, const QString& chave,
                          const QString& condicao, const oradb::Variant& valor);
// The next value of a sequence. "Sequence NAME não existe!" only when the database does not know
// the sequence (or does not show it to this user); a busy database raises BancoOcupado; any other
// failure is the database's own error.
double ProximoSequencial(const QString& nome);

// Another station held the database's write lock past the lock time-out: nothing was written
// and the same work may simply be tried again.
inline const QString kTextoBancoOcupado =
    QStringLiteral("Outra estação está gravando no banco de dados. Aguarde um instante e tente novamente!");
class BancoOcupado : public std::runtime_error {
public:
    BancoOcupado();
    static bool eh(const std::exception& e);  // BancoOcupado, or the database's busy error itself
};
void LimpaClausulaIn(int chave);

// Value of a scratch list entry, typed as the caller holds it. Numbers of the small integer and
// floating-point kinds go to NUMERO, date-times to DATA, texts to CARACTER; booleans, 64-bit
// integers, words and nulls are refused.
struct DataHora {
    double dias;
};
class ValorClausula {
public:
    enum Kind { Numero, Data, Caracter, Invalido };
    ValorClausula(int16_t v) : kind_(Numero), num_(v) {}
    ValorClausula(int32_t v) : kind_(Numero), num_(v) {}
    ValorClausula(uint8_t v) : kind_(Numero), num_(v) {}
    ValorClausula(float v) : kind_(Numero), num_(v) {}
    ValorClausula(double v) : kind_(Numero), num_(v) {}
    ValorClausula(DataHora v) : kind_(Data), num_(v.dias) {}
    ValorClausula(const QString& v) : kind_(Caracter), text_(v) {}
    ValorClausula(const char* v) : kind_(Caracter), text_(QString::fromUtf8(v)) {}
    ValorClausula(const QByteArray& v) : kind_(Caracter), text_(QString::fromLatin1(v)) {}
    ValorClausula(bool) : kind_(Invalido) {}
    ValorClausula(int64_t) : kind_(Invalido) {}
    ValorClausula(long long) : kind_(Invalido) {}
    ValorClausula(uint16_t) : kind_(Invalido) {}
    ValorClausula(std::nullptr_t) : kind_(Invalido) {}
    // A value read from the database: numbers, dates and texts; null and blobs are refused.
    static ValorClausula fromVariant(const oradb::Variant& v);
    Kind kind() const { return kind_; }
    double numero() const { return num_; }
    const QString& texto() const { return text_; }

private:
    ValorClausula() = default;
    Kind kind_ = Invalido;
    double num_ = 0;
    QString text_;
};
void InsereClausulaIn(int chave, const ValorClausula& valor);

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo);
void SubstituiTextoLinhas(oradb::Query& query, const QString& antigo, const QString& novo);
void HabilitaControles(QWidget* container, bool habilita);
bool RegistroAlterado(oradb::Query* query);
QString NomeTerminal();
QString HexParaTexto(const QByteArray& hex);
inline QString HexParaTexto(const QString& hex) { return HexParaTexto(hex.toLatin1()); }
void AtualizaDataUsoLayout(const QString& database, double idLayout);
QString ParametrosSessaoBDE();

struct TRastreioOrigem {
    double idOrdemRecebimento = 0;
    double dataRecebimento = 0;
    double idRastreioOrigem = 0;
    double pesoRecepcionado = 0;
    double pesoProduzido = 0;
    double saldoProduzir = 0;
    QString unidadeMedida;
};
void BuscaRastreioOrigem(TRastreioOrigem& rastreio, double idRecepcaoItemRastreado);

// Kinds of control that HabilitaControles tells apart beyond the Qt class: set the dynamic
// property "desossaKind" to one of these on widgets of our kits.
inline constexpr const char* kKindProperty = "desossaKind";
// "DBEdit" (data-aware edit: read-only), "NumEdit"/"MaskEdit" (enabled), "RadioGroup",
// "DateEdit", "LookupCombo", "Grid" (enabled).

}  // namespace db
