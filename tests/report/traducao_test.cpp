// Every form with translation texts follows the language dispatcher: created in a language, and
// switched while open. The expected texts are the system's own tables.
#include "production/PesagemDesossaImpressao.h"
#include "support/Support.h"
#include "ui/base/DetailGrid5.h"
#include "ui/base/Preview.h"
#include "ui/base/PrintForm5.h"
#include "ui/base/RelatorioExportar.h"

#include <QAbstractButton>
#include <QAction>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One text of a form: the widget or action by objectName, its property, and the three texts.
struct Texto {
    const char* objeto;
    const char* propriedade;  // "text", "toolTip"; "windowTitle" for the form itself
    const char* pt;
    const char* es;
    const char* en;
};

struct Forma {
    const char* nome;
    std::function<QWidget*()> cria;
    std::vector<Texto> textos;
};

QString atual(QWidget* f, const Texto& t)
{
    if (QByteArray(t.propriedade) == "windowTitle")
        return f->windowTitle();
    QObject* o = f->findChild<QObject*>(QString::fromLatin1(t.objeto));
    return o ? o->property(t.propriedade).toString() : QStringLiteral("<no %1>").arg(QLatin1String(t.objeto));
}

QString esperado(const Texto& t, int idioma)
{
    return QString::fromUtf8(idioma == 2 ? t.es : idioma == 3 ? t.en : t.pt);
}

const std::vector<Texto> kBaseRelatorio = {
    {"B_Visualiza", "text", "&Visualiza", "&Ver", "&View"},
    {"B_Imprime", "text", "&Imprime", "&Imprime", "&Print"},
    {"B_Envia", "text", "&Envia", "&Envia", "&Send"},
    {"B_Sair", "text", "&Sair", "&Salir", "E&xit"},
    {"B_Visualiza", "toolTip", "Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video"},
    {"B_Imprime", "toolTip", "Imprimir o relatório", "Imprimir el informe", "Print the report"},
    {"B_Envia", "toolTip", "Enviar E-mail", "Enviar correo", "Send E-mail"},
    {"B_Sair", "toolTip", "Fechar a janela", "Cierre la ventana", "Close the window"},
};

std::vector<Texto> com(std::vector<Texto> a, const std::vector<Texto>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Forma> formas()
{
    return {
        {"report base", [] { return new TF_Print_Form5(); },
         com(kBaseRelatorio, {{"", "windowTitle", "Relatorio", "Reporte", "Report"}})},
        {"production report", [] { return new TF_PesagemDesossaImpressao(); },
         com(kBaseRelatorio,
             {{"", "windowTitle", "Impressão Pesagens Desossa", "Impressão Pesagens Desossa", "Impressão Pesagens Desossa"}})},
        {"preview", [] { return new TF_Preview(); },
         {{"B_Sair", "text", "&Sair", "&Salir", "E&xit"},
          {"B_Imprime", "text", "&Imprime", "&Imprime", "&Print"},
          {"B_Sair", "toolTip", "Fechar a janela", "Cierre la ventana", "Close the window"},
          {"B_Imprime", "toolTip", "Imprimir o relatório", "Imprimir el informe", "Print the report"}}},
        {"export dialog", [] { return new TF_RelatorioExportar(); },
         {{"B_Sair", "text", "&Sair", "&Salir", "E&xit"}, {"B_Localiza", "text", "&Salvar", "&Salvar", "&Salvar"}}},
        {"detail grid", [] { return new TF_DetailGrid5(); },
         {{"B_Novo", "text", "&Novo", "&Nuevo", "&New"},
          {"Novo1", "text", "&Novo", "&Nuevo", "&New"},
          {"B_Sair", "text", "&Sair", "&Salir", "E&xit"},
          {"Sair1", "text", "&Sair", "&Salir", "E&xit"},
          {"Adiciona1", "text", "&Adiciona", "&Añade", "&Adds"},
          {"Exclui1", "text", "&Exclui", "&Borra", "&Delete"}}},
    };
}

class Traducao : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetSeams(); }
    void TearDown() override { platform::LangDispatcher::instance().setActiveLanguage(1); }
    testsupport::TestDatabase db;
    testsupport::SharedDatabase shared{db.owner()};
};

TEST_F(Traducao, FormsCreatedInALanguageShowItsTexts)
{
    for (const Forma& forma : formas()) {
        for (int idioma : {1, 2, 3}) {
            SCOPED_TRACE(std::string(forma.nome) + ", language " + std::to_string(idioma));
            platform::LangDispatcher::instance().setActiveLanguage(idioma);
            std::unique_ptr<QWidget> f(forma.cria());
            for (const Texto& t : forma.textos)
                EXPECT_QEQ(atual(f.get(), t), esperado(t, idioma)) << t.objeto << "." << t.propriedade;
        }
    }
}

TEST_F(Traducao, OpenFormsSwitchWithTheDispatcher)
{
    platform::LangDispatcher::instance().setActiveLanguage(1);
    for (const Forma& forma : formas()) {
        std::unique_ptr<QWidget> f(forma.cria());
        for (int idioma : {3, 2, 1}) {
            SCOPED_TRACE(std::string(forma.nome) + ", switched to " + std::to_string(idioma));
            platform::LangDispatcher::instance().setActiveLanguage(idioma);
            for (const Texto& t : forma.textos)
                EXPECT_QEQ(atual(f.get(), t), esperado(t, idioma)) << t.objeto << "." << t.propriedade;
        }
    }
}

}  // namespace
