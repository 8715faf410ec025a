// VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL: the online accounting integration (CTB_ONLINE of
// VORKA.CONFIG_VORKA) collects the inconsistencies of a run in a list of the session, which
// survives the rollback of the failed statement:
//   ADICIONA_INCONSISTENCIA(codigo_empresa, data, chave, especie, documento, descricao_erro)
//       appends one item to the list;
//   VERIFICA_INCONSISTENCIA raises ORA-20990 "CTB_ONLINE: ..." when the list is not empty;
//   GRAVA_INCONSISTENCIA writes the list into VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO;
//   ZERA_INCONSISTENCIA empties the list;
//   QTDE_INCONSISTENCIA returns the number of items in the list.
#include "erp/package.h"
#include "oradb/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using oradb::Session;
using oradb::Variant;

const char* const kLista = "VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.V_LISTA";

QJsonArray lista(Session& s)
{
    return QJsonDocument::fromJson(s.packageVariable(kLista).toString().toUtf8()).array();
}

void guarda(Session& s, const QJsonArray& l)
{
    s.setPackageVariable(kLista, l.isEmpty() ? Variant() : Variant(QString::fromUtf8(QJsonDocument(l).toJson(QJsonDocument::Compact))));
}

QJsonValue json(const Variant& v)
{
    return v.isNull() ? QJsonValue() : QJsonValue(v.toString());
}

Variant numero(const QJsonValue& v)
{
    return v.isNull() ? Variant() : Variant(v.toDouble());
}

Variant texto(const QJsonValue& v)
{
    return v.isNull() ? Variant() : Variant(v.toString());
}

}  // namespace

ERP_PACKAGE(vorka_fis_pkg_inconsistencia_contabil)
{
    const QString pkg = "VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.";
    oradb::registerPackageVariable(kLista, Variant());
    oradb::registerRoutine(pkg + "ADICIONA_INCONSISTENCIA",
                           {oradb::RoutineKind::Procedure,
                            [](Session& s, std::vector<Variant>& a) {
                                QJsonObject item;
                                item["CODIGO_EMPRESA"] = a[0].isNull() ? QJsonValue() : QJsonValue(a[0].toDouble());
                                item["DATA"] = a[1].isNull() ? QJsonValue() : QJsonValue(a[1].toDateTime());
                                item["CHAVE"] = json(a[2]);
                                item["ESPECIE"] = json(a[3]);
                                item["DOCUMENTO"] = json(a[4]);
                                item["DESCRICAO_ERRO"] = json(a[5]);
                                QJsonArray l = lista(s);
                                l.append(item);
                                guarda(s, l);
                                return Variant();
                            },
                            6, 6});
    oradb::registerRoutine(pkg + "VERIFICA_INCONSISTENCIA",
                           {oradb::RoutineKind::Procedure,
                            [](Session& s, std::vector<Variant>&) {
                                const auto n = lista(s).size();
                                if (n > 0)
                                    throw oradb::Error::ora(
                                        20990, QString("CTB_ONLINE: %1 inconsistência(s) na contabilização online.").arg(n));
                                return Variant();
                            },
                            0, 0});
    oradb::registerRoutine(pkg + "GRAVA_INCONSISTENCIA",
                           {oradb::RoutineKind::Procedure,
                            [](Session& s, std::vector<Variant>&) {
                                for (const QJsonValue& v : lista(s)) {
                                    const QJsonObject o = v.toObject();
                                    s.execute("INSERT INTO VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                                              "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                              "VALUES (:CODIGO_EMPRESA, :DATA, :CHAVE, :ESPECIE, :DOCUMENTO, :DESCRICAO_ERRO)",
                                              {{"CODIGO_EMPRESA", numero(o["CODIGO_EMPRESA"])},
                                               {"DATA", o["DATA"].isNull() ? Variant() : Variant::date(o["DATA"].toDouble())},
                                               {"CHAVE", texto(o["CHAVE"])},
                                               {"ESPECIE", texto(o["ESPECIE"])},
                                               {"DOCUMENTO", texto(o["DOCUMENTO"])},
                                               {"DESCRICAO_ERRO", texto(o["DESCRICAO_ERRO"])}});
                                }
                                return Variant();
                            },
                            0, 0});
    oradb::registerRoutine(pkg + "ZERA_INCONSISTENCIA",
                           {oradb::RoutineKind::Procedure,
                            [](Session& s, std::vector<Variant>&) {
                                guarda(s, QJsonArray());
                                return Variant();
                            },
                            0, 0});
    oradb::registerRoutine(pkg + "QTDE_INCONSISTENCIA",
                           {oradb::RoutineKind::Function,
                            [](Session& s, std::vector<Variant>&) { return Variant(qint64(lista(s).size())); },
                            0, 0, oradb::DataType::Integer});
}
