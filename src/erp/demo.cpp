#include "erp/demo.h"

#include "erp/package.h"
#include "erp/schema.h"
#include "oradb/error.h"

#include <QtEndian>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace erp {

namespace {

std::mutex& stepsMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, DemoStep>& steps()
{
    static std::map<std::string, DemoStep> s;
    return s;
}

quint32 crc32(const QByteArray& data)
{
    static quint32 table[256] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    });
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void chunk(QByteArray& png, const char* type, const QByteArray& data)
{
    char len[4];
    qToBigEndian(quint32(data.size()), len);
    png.append(len, 4);
    QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    char crc[4];
    qToBigEndian(crc32(body), crc);
    png.append(crc, 4);
}

}  // namespace

DemoStepRegistrar::DemoStepRegistrar(const char* key, DemoStep step)
{
    std::lock_guard lock(stepsMutex());
    steps()[key] = step;
}

QByteArray demoLogoPng(int codigoEmpresa)
{
    const int w = 96, h = 48;
    // Company colour: a hue derived from the code.
    const int hue = (codigoEmpresa * 97) % 360;
    auto channel = [&](int shift) {
        return quint8(110 + 90 * std::cos((hue + shift) * M_PI / 180.0));
    };
    const quint8 r = channel(0), g = channel(120), b = channel(240);
    QByteArray raw;
    for (int y = 0; y < h; ++y) {
        raw.append(char(0));  // filter: none
        for (int x = 0; x < w; ++x) {
            // a white band and a border on the company colour
            const bool border = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
            const bool band = y >= h / 2 - 5 && y < h / 2 + 5 && x > 10 && x < w - 10;
            const bool white = band && !border;
            raw.append(char(white ? 255 : border ? r / 2 : r));
            raw.append(char(white ? 255 : border ? g / 2 : g));
            raw.append(char(white ? 255 : border ? b / 2 : b));
        }
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(13, 0);
    qToBigEndian(quint32(w), ihdr.data());
    qToBigEndian(quint32(h), ihdr.data() + 4);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // RGB
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", qCompress(raw, 9).mid(4));  // zlib stream without Qt's length prefix
    chunk(png, "IEND", QByteArray());
    return png;
}

void createDemoPlant(oradb::Session& s, const DemoSettings& settings)
{
    if (settings.userPassword.isEmpty())
        throw oradb::Error(0, "demo: the users' password is not set");
    createSchema(s, {{"VORKA_USER", settings.rolePassword}});
    std::map<std::string, DemoStep> all;
    {
        std::lock_guard lock(stepsMutex());
        all = steps();
    }
    DemoContext ctx{s, settings, std::floor(s.sysdate())};
    s.startTransaction();
    try {
        for (const auto& [key, step] : all)
            step(ctx);
        s.commit();
    } catch (...) {
        s.rollback();
        throw;
    }
}

}  // namespace erp

// Companies, configuration, users and their companies.
ERP_DEMO_STEP(10_base)
{
    auto& s = ctx.s;
    struct Empresa {
        int codigo;
        const char* razao;
        const char* fantasia;
        const char* cnpj;
        const char* cidade;
        const char* uf;
    };
    const Empresa empresas[] = {
        {1, "Frigorífico Vorka Demonstração Ltda", "VORKA MATRIZ", "11.222.333/0001-81", "Chapecó", "SC"},
        {2, "Vorka Alimentos Filial Oeste Ltda", "VORKA OESTE", "11.222.333/0002-62", "Cuiabá", "MT"},
    };
    for (const auto& e : empresas) {
        s.execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CIDADE, UF, LOGOTIPO) "
                  "VALUES (:CODIGO_EMPRESA, :RAZAO_SOCIAL, :NOME_FANTASIA, :CNPJ, :CIDADE, :UF, :LOGOTIPO)",
                  {{"CODIGO_EMPRESA", e.codigo},
                   {"RAZAO_SOCIAL", e.razao},
                   {"NOME_FANTASIA", e.fantasia},
                   {"CNPJ", e.cnpj},
                   {"CIDADE", e.cidade},
                   {"UF", e.uf},
                   {"LOGOTIPO", oradb::Variant::blob(erp::demoLogoPng(e.codigo))}});
    }
    s.execute("UPDATE VORKA.CONFIG_VORKA SET CTB_ONLINE = 0, VERSAO_CONTROLE_ESTOQUE = 1, UTILIZA_RENDIMENTO = 0, "
              "IMPRIMIR_ETQ_QUARTEIO = 1, GERAR_ESTOQUE_ABATE = NULL, ARQUIVO_BALANCA_DESOSSA = NULL");
    for (const char* user : {erp::kDemoOperador, erp::kDemoSupervisor}) {
        s.createUser(user, ctx.settings.userPassword, {"VORKA_USER"});
        for (const auto& e : empresas)
            s.execute("INSERT INTO VORKA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (:USUARIO, :CODIGO_EMPRESA)",
                      {{"USUARIO", user}, {"CODIGO_EMPRESA", e.codigo}});
    }
}

void erp::insere(oradb::Session& s, const QString& table, const std::vector<std::pair<QString, oradb::Variant>>& row)
{
    QStringList cols, binds;
    for (const auto& [c, v] : row) {
        cols << c;
        binds << ":" + c;
    }
    s.execute("INSERT INTO " + table + " (" + cols.join(", ") + ") VALUES (" + binds.join(", ") + ")", row);
}
